/*
 * Shows short alerts as an overlay canvas built in code, and logs their text. showAlert assembles
 * the card and its labels, then attaches a NativeAlertFade, which drives the canvas group's alpha
 * each frame and finally destroys the whole object.
 */
#include "services/NativeFunctions.h"

#include <algorithm>

#include "platform/engine.h"

using namespace engine;

namespace {
constexpr Color kCard{0.04f, 0.09f, 0.16f, 0.94f};
constexpr Color kAmber{1.0f, 0.62f, 0.10f, 1};
constexpr Color kMuted{0.80f, 0.87f, 0.91f, 1};
constexpr int kSortingOrder = 1100;  ///< over the ads
}  // namespace

void NativeFunctions::showAlert(const std::string& title, const std::string& text) {
    Log::info("alert: " + title + " | " + text);
    // The object's name is the only link to an earlier alert, so the lookup relies on alertName.
    if (GameObject* old = GameObject::find(alertName)) old->destroy();

    Canvas& canvas = UiFactory::canvas(alertName, {1280, 720}, kSortingOrder);
    GameObject& root = canvas.gameObject();
    root.dontDestroyOnLoad();
    CanvasGroup& group = root.addComponent<CanvasGroup>();
    // Starts invisible; the fade's update raises it. The group also lets input through, so an
    // alert does not block the screen beneath.
    group.alpha = 0;
    group.blocksRaycasts = false;
    group.interactable = false;

    Image& card = UiFactory::panel(root.transform(), "NativeAlert_Card", kCard);
    card.rectTransform()->placeAt({0.5f, 0}, {0, 200}, {620, 104});
    card.cornerRadius = 18;
    card.outlineWidth = 2;
    card.outlineColor = {kAmber.r, kAmber.g, kAmber.b, 0.8f};
    card.raycastTarget = false;
    Image& stripe = UiFactory::panel(card.transform(), "NativeAlert_Stripe", kAmber);
    stripe.rectTransform()->placeAt({0, 0.5f}, {14, 0}, {6, 64});
    stripe.cornerRadius = 3;
    stripe.raycastTarget = false;

    Text& t = UiFactory::text(card.transform(), alertTitleName, title, 26, TextAnchor::MiddleLeft);
    t.rectTransform()->placeAt({0, 1}, {38, -16}, {560, 36});
    t.fontStyle = FontStyle::Bold;
    t.raycastTarget = false;
    Text& line = UiFactory::text(card.transform(), alertTextName, text, 21, TextAnchor::MiddleLeft);
    line.rectTransform()->placeAt({0, 0}, {38, 16}, {560, 34});
    line.color = kMuted;
    line.raycastTarget = false;

    NativeAlertFade& fade = root.addComponent<NativeAlertFade>();
    fade.group = &group;
}

void NativeFunctions::shareScreenshotToSocialFeed(const std::string&, const std::string&) {}
void NativeFunctions::shareScreenshot(const std::string&, const std::string&) {}

void NativeAlertFade::start() { began_ = Time::realtimeSinceStartup(); }

// With the default times the alert lasts 0.25 + 3 + 0.75 = 4 seconds. At t = 3.625 the fade-out is
// 0.375 / 0.75 done, so alpha is 0.5.
void NativeAlertFade::update() {
    float t = static_cast<float>(Time::realtimeSinceStartup() - began_);
    float alpha = 1.0f;
    if (t < fadeInSeconds) alpha = t / fadeInSeconds;
    else if (t > fadeInSeconds + holdSeconds) alpha = 1.0f - (t - fadeInSeconds - holdSeconds) / fadeOutSeconds;
    // A late frame can push the fade-out below 0, hence the clamp.
    if (CanvasGroup* g = group.get()) g->alpha = std::clamp(alpha, 0.0f, 1.0f);
    if (t >= fadeInSeconds + holdSeconds + fadeOutSeconds) gameObject().destroy();
}
