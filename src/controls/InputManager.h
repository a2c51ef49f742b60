// The registry of pressed controls, keyed by control name. Every pressable control
// (ClickableItem) registers its object's name while a finger is down on it; screens ask for
// the names of their own buttons every frame, either taking the press away (one-shot) or
// leaving it (held). Any code may register a name without a finger: the asking screen cannot
// tell it from a real press, so the registry doubles as a command queue.
//
// A name is in the registry from the press until the lift or until a one-shot reader takes
// it, whichever comes first; a press lifted before any reader asked is lost. An empty name is
// never registered and never found. Everything runs on the game thread.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "platform/input.h"
#include "platform/math.h"
#include "platform/object.h"
#include "state/Enums.h"

class InputManager {
public:
    /// The record of one press.
    struct ClickInfo {
        /// Where the pointer is, screen pixels (at the press; a drag area updates it while held).
        engine::Vec2 position;
        /// Where the pointer went down, screen pixels.
        engine::Vec2 pressPosition;
        /// The engine's pointer id of the press (a touch's finger id, -1 the mouse, 0 for a
        /// name registered without a finger).
        std::int32_t pointerId = 0;
        /// The pressed control; empty for a name registered without a finger.
        engine::Ref<engine::GameObject> gameObject;
        /// The pressed control's name: the key of the registry.
        std::string gameObjectName;
        /// The touch of that pointer at the press; an empty record for the mouse, a keyboard
        /// or gamepad press, or a finger the touch list no longer holds.
        engine::Touch touch;
        /// Copied from the control (ClickableItem::Type, which is this type). Carried only.
        Enums::Type type = Enums::Type::SingleClick;
    };

    /// The class-wide map from control name to its press, empty when first used and after
    /// Engine::reset().
    static std::map<std::string, ClickInfo>& touches();

    /// Registers a press of `name` without a finger; an empty name is ignored.
    static void registerTouch(const std::string& name);
    /// Adds the record under info.gameObjectName, replacing one already there; a record
    /// without a name is ignored.
    static void registerTouch(const ClickInfo& info);
    /// Adds or replaces the record under the key `startsWith`; an empty key is ignored.
    static void registerTouch(const std::string& startsWith, const ClickInfo& info);
    /// Removes the record; true if there was one.
    static bool unRegisterTouch(const std::string& gameObjectName);

    /// Whether the name is registered; the press stays (a held press).
    static bool getTouchBool(const std::string& name);
    /// Takes the press away and says whether there was one (a one-shot press); false for an
    /// empty name.
    static bool getSingleTouchBool(const std::string& name);
    /// The record, which stays; nullptr when there is none. Valid until the registry changes.
    static ClickInfo* getTouchData(const std::string& name);
    /// The record, which is taken away; none when there is none.
    static std::optional<ClickInfo> getSingleTouchData(const std::string& name);
};
