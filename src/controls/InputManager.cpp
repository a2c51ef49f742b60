/*
 * Keeps the presses in one process-wide map and offers small operations over it. The registering
 * overloads all end in the one that takes a key. Held readers look and leave the entry, while
 * one-shot readers erase it, so the first of them to ask consumes the press.
 */
#include "controls/InputManager.h"

#include "platform/engine.h"
#include "platform/process_wide.h"

std::map<std::string, InputManager::ClickInfo>& InputManager::touches() {
    static engine::ProcessWide<std::map<std::string, ClickInfo>> map;
    return map;
}

void InputManager::registerTouch(const std::string& name) {
    if (name.empty()) return;
    ClickInfo info;
    info.gameObjectName = name;
    registerTouch(info);
}

void InputManager::registerTouch(const ClickInfo& info) { registerTouch(info.gameObjectName, info); }

// The key and info.gameObjectName are independent here. Lookups go by the key, whatever name the
// record carries.
void InputManager::registerTouch(const std::string& startsWith, const ClickInfo& info) {
    if (startsWith.empty()) return;
    touches()[startsWith] = info;
}

bool InputManager::unRegisterTouch(const std::string& gameObjectName) { return touches().erase(gameObjectName) > 0; }

bool InputManager::getTouchBool(const std::string& name) { return !name.empty() && touches().count(name) > 0; }

bool InputManager::getSingleTouchBool(const std::string& name) { return !name.empty() && unRegisterTouch(name); }

InputManager::ClickInfo* InputManager::getTouchData(const std::string& name) {
    auto& map = touches();
    auto it = map.find(name);
    return it == map.end() ? nullptr : &it->second;
}

std::optional<InputManager::ClickInfo> InputManager::getSingleTouchData(const std::string& name) {
    auto& map = touches();
    auto it = map.find(name);
    if (it == map.end()) return std::nullopt;
    // The record is moved out before the erase, which destroys the map's entry and invalidates the
    // iterator.
    ClickInfo info = std::move(it->second);
    map.erase(it);
    return info;
}
