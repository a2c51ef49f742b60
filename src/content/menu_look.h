// The look of the menu screens: colours, backdrops, titles, buttons, loading screens. Every
// pressable control made here is a Button (hover and press tints) with a ClickableItem, so its
// name reaches the InputManager registry.
#pragma once

#include <string>

#include "platform/math.h"
#include "platform/object.h"
#include "platform/ui.h"

namespace content::look {

// Colours, 0..1.
inline constexpr engine::Color skyTop{0.020f, 0.040f, 0.105f, 1};     ///< backdrop, top: deep navy
inline constexpr engine::Color skyBottom{0.010f, 0.235f, 0.275f, 1};  ///< backdrop, bottom: teal
inline constexpr engine::Color teal{0.16f, 0.84f, 0.80f, 1};         ///< highlights, bars, outlines
inline constexpr engine::Color amber{1.0f, 0.62f, 0.10f, 1};         ///< the one call to action of a screen
inline constexpr engine::Color card{0.04f, 0.09f, 0.16f, 0.86f};     ///< panels and cards
inline constexpr engine::Color mutedText{0.66f, 0.78f, 0.84f, 1};
inline constexpr engine::Color white{1, 1, 1, 1};

/// A screen canvas at the 1280 x 720 reference size.
engine::Canvas& canvas(const std::string& name, int sortingOrder = 0);
/// A full-screen navy-to-teal gradient under everything else of `parent`, never hit.
engine::Image& backdrop(engine::Transform& parent, const std::string& name = "Backdrop");
/// Thin diagonal light streaks across `parent`, never hit.
void speedStreaks(engine::Transform& parent, int count, float alpha);

/// A text placed at `anchor` (fractions of the parent, also the pivot).
engine::Text& text(engine::Transform& parent, const std::string& name, const std::string& content, int fontSize,
                   engine::Vec2 anchor, engine::Vec2 position, engine::Vec2 size,
                   engine::TextAnchor alignment = engine::TextAnchor::MiddleCenter, bool bold = false,
                   engine::Color color = white);
/// A rounded panel placed at `anchor`; not hit unless `hit`.
engine::Image& panel(engine::Transform& parent, const std::string& name, engine::Color color, engine::Vec2 anchor,
                     engine::Vec2 position, engine::Vec2 size, float cornerRadius = 14.0f, bool hit = false);

enum class ButtonStyle {
    Primary,    ///< amber, dark bold label
    Secondary,  ///< dark card with a teal outline, white label
    Round,      ///< a round dark button with a teal outline (arrows)
};
/// A button named `name` (the control name) with a ClickableItem.
engine::Button& button(engine::Transform& parent, const std::string& name, const std::string& label, ButtonStyle style,
                       engine::Vec2 anchor, engine::Vec2 position, engine::Vec2 size, int fontSize = 26);

/// A progress bar (value 0..1) that shows a value and cannot be dragged.
engine::Slider& progressBar(engine::Transform& parent, const std::string& name, engine::Vec2 anchor,
                            engine::Vec2 position, engine::Vec2 size);
/// A ring of dots turned by a Loader component on the returned object.
engine::GameObject& spinner(engine::Transform& parent, const std::string& name, engine::Vec2 anchor,
                            engine::Vec2 position, float diameter);

/// A loading screen: its own canvas over everything, with a backdrop, a title, a spinner, a
/// progress bar and a message line (hidden until something is reported on it).
struct LoadingScreen {
    engine::GameObject* root = nullptr;
    engine::Text* title = nullptr;
    engine::Slider* bar = nullptr;
    engine::Text* message = nullptr;
};
LoadingScreen loadingScreen(const std::string& name, const std::string& title, int sortingOrder = 50);

/// Makes a graphic breathe: its alpha swings between `low` and 1 of its colour's alpha, in
/// real time (so it keeps moving while the game is paused).
class PulseAlpha : public engine::Component {
public:
    engine::Ref<engine::Graphic> target;
    float low = 0.35f;
    float periodSeconds = 1.6f;
    void awake() override;
    void update() override;

private:
    float baseAlpha_ = 1.0f;
};

/// Places its object against its parent's rectangle when it starts and after every frame's
/// updates, so it follows a change of screen size; `place` says where.
class FitToParent : public engine::Component {
public:
    void start() override { apply(); }
    void lateUpdate() override { apply(); }

protected:
    virtual void place(engine::RectTransform& self, const engine::RectTransform& area) = 0;

private:
    void apply();
};

/// The scene's interface sounds (SoundEffects) on an object of their own.
void soundEffects();
/// Plays the button click of the scene's SoundEffects, if there is one.
void click();

}  // namespace content::look
