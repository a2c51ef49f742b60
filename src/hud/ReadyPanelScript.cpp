/*
 * Plays the start count as one sequence, begun each time the panel is enabled. The sequence first
 * waits on a flag shared by the whole process, which the drive's menu sets, then steps one text
 * through the words on real-time waits.
 */
#include "hud/ReadyPanelScript.h"

#include "hud/GameMenuManager.h"
#include "platform/engine.h"
#include "platform/process_wide.h"
#include "platform/ui.h"
#include "state/SoundEffects.h"
#include "state/TimerUtil.h"

using namespace engine;

namespace {
void show(const Ref<Text>& t, const char* s) {
    if (Text* text = t.get()) text->setText(s);
}
}  // namespace

bool& ReadyPanelScript::canCount() {
    static ProcessWide<bool> flag;
    return flag;
}

void ReadyPanelScript::onEnable() {
    if (GameMenuManager* menu = GameMenuManager::instance()) menu->turnOffUIPanel();
    show(mainText, "");
    startSequence(count());
}

void ReadyPanelScript::onDisable() { canCount() = false; }

Sequence ReadyPanelScript::count() {
    // The flag is polled, not signalled, so setting it before the panel is enabled works too.
    co_await waitUntil([] { return canCount(); });
    // With waitTime at 0.5, "READY?" comes at 0.25 s, "3" at 0.75 s, "GO!" at 2.25 s and the blank
    // at 2.5 s.
    co_await waitRealSeconds(waitTime * 0.5);
    show(mainText, "READY?");
    co_await waitRealSeconds(waitTime);
    show(mainText, "3");
    // Paused meanwhile: the pause menu's continue brings the driving panel back, and showing
    // it now would put its buttons (and keys) under the pause menu.
    if (GameMenuManager* menu = GameMenuManager::instance())
        if (!TimerUtil::paused()) menu->turnOnUIPanel();
    co_await waitRealSeconds(waitTime);
    show(mainText, "2");
    co_await waitRealSeconds(waitTime);
    show(mainText, "1");
    co_await waitRealSeconds(waitTime);
    show(mainText, "GO!");
    if (SoundEffects* s = SoundEffects::instance()) SoundEffects::playSound(s->buttonClick2);
    co_await waitRealSeconds(waitTime * 0.5);
    show(mainText, "");
}
