// The bridge to the device's own dialogs and sharing.
#pragma once

#include <string>

#include "platform/object.h"
#include "platform/ui.h"

class NativeFunctions {
public:
    /// Tells the player something short: a message at the bottom of the screen that fades
    /// after a few seconds (over every screen, ads included), and a log line. A new alert
    /// replaces the one on the screen.
    static void showAlert(const std::string& title, const std::string& text);
    /// Sharing a screenshot: nothing to share to on this platform.
    static void shareScreenshotToSocialFeed(const std::string& caption, const std::string& message);
    static void shareScreenshot(const std::string& caption, const std::string& message);

    /// Names of the alert's objects.
    static constexpr const char* alertName = "NativeAlert";
    static constexpr const char* alertTitleName = "NativeAlert_Title";
    static constexpr const char* alertTextName = "NativeAlert_Text";
};

/// Fades an alert in, holds it and fades it out, in real time, then removes it.
class NativeAlertFade : public engine::Component {
public:
    engine::Ref<engine::CanvasGroup> group;
    float fadeInSeconds = 0.25f;
    float holdSeconds = 3.0f;
    float fadeOutSeconds = 0.75f;
    void start() override;
    void update() override;

private:
    double began_ = 0;
};
