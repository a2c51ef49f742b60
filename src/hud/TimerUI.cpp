#include "hud/TimerUI.h"

#include <cmath>
#include <cstdio>

#include "platform/engine.h"
#include "platform/ui.h"

using namespace engine;

void TimerUI::startTimer() {
    timer = 0;
    isActive = true;
    show();
}

float TimerUI::finishTimer() {
    isActive = false;
    return timer;
}

void TimerUI::format(float seconds, std::string& mm, std::string& ss, std::string& ms) {
    if (!(seconds > 0)) seconds = 0;
    // A stored record can be any float, infinity included; beyond a long it cannot be shown
    // as minutes anyway, and converting it would be undefined.
    if (!(seconds < 0x1p40f)) seconds = 0x1p40f;
    long whole = static_cast<long>(std::floor(seconds));
    // A thousandth of a hundredth of slack, so 125.37 (stored as 125.36999...) shows 37.
    long hundredths = static_cast<long>(std::floor((seconds - static_cast<float>(whole)) * 100.0f + 1e-3f));
    if (hundredths > 99) hundredths = 99;
    char buf[32];
    std::snprintf(buf, sizeof buf, "%02ld:", whole / 60);
    mm = buf;
    std::snprintf(buf, sizeof buf, "%02ld:", whole % 60);
    ss = buf;
    std::snprintf(buf, sizeof buf, "%02ld", hundredths);
    ms = buf;
}

void TimerUI::update() {
    if (!isActive) return;
    timer += Time::deltaTime();
    show();
}

void TimerUI::show() {
    std::string mm, ss, ms;
    format(timer, mm, ss, ms);
    if (Text* t = mmText.get()) t->setText(mm);
    if (Text* t = ssText.get()) t->setText(ss);
    if (Text* t = msText.get()) t->setText(ms);
}
