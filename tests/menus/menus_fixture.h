// A headless engine with the menus' press registry: press(name) is one touch of a control.
#pragma once

#include <string>

#include "controls/InputManager.h"
#include "platform/engine.h"
#include "support/engine_fixture.h"

namespace menus_test {

class MenusTest : public testing_support::EngineTest {
protected:
    /// One touch of the control `name`, read by the screens on the next frame.
    static void press(const std::string& name) {
        InputManager::registerTouch(name);
        frames(1);
        InputManager::unRegisterTouch(name);
        frames(1);
    }
};

}  // namespace menus_test
