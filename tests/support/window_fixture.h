// An engine test with one real window for the whole suite (under Xvfb, Mesa), skipped when no
// display is available. Pictures read back from the window are checked through alpha().
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/render.h"
#include "platform/window.h"
#include "support/engine_fixture.h"

namespace testing_support {

class WindowEngineTest : public EngineTest {
protected:
    static inline bool opened = false;
    static void SetUpTestSuite() {
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        if (!engine::Window::displayAvailable()) return;
        engine::WindowSettings s;
        s.vsync = false;
        opened = engine::Window::open(s);
    }
    static void TearDownTestSuite() {
        if (opened) engine::Window::close();
        engine::Engine::reset();
    }
    void SetUp() override {
        if (!opened) GTEST_SKIP() << "no display (run under xvfb-run)";
        EngineTest::SetUp();
    }
    void TearDown() override {
        if (opened) EngineTest::TearDown();
    }
    static int alpha(const engine::Texture2D& t, int x, int y) {
        return t.pixels32()[size_t(y) * size_t(t.width()) + size_t(x)].a;
    }
};

}  // namespace testing_support
