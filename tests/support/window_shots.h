// The frame loop of the screenshot tools (run under Xvfb): a frame at the fixed 1/60 s step
// drawn into the real window, a run of them, waiting for a condition, and a picture of the
// current frame saved into the output folder.
#pragma once

#include <cstdio>
#include <functional>
#include <string>

#include "platform/engine.h"
#include "platform/window.h"

namespace window_shots {

/// Where shot() writes its pictures.
inline std::string out = ".";
/// Pictures written so far.
inline int taken = 0;
/// Run before every frame (e.g. to move the wall clock along with the frames).
inline std::function<void()> beforeFrame;

inline void frame() {
    if (beforeFrame) beforeFrame();
    engine::Window::pumpEvents();
    engine::Engine::frame(1.0f / 60.0f);
    engine::Window::present();
}

inline void frames(int n) {
    for (int i = 0; i < n; ++i) frame();
}

inline void seconds(float s) { frames(static_cast<int>(s * 60)); }

/// Frames until `done` holds, at most `maxFrames`; whether it held.
inline bool until(const std::function<bool()>& done, int maxFrames) {
    for (int i = 0; i < maxFrames; ++i) {
        if (done()) return true;
        frame();
    }
    return done();
}

/// Saves the current frame as OUT/NAME.png and prints its path; false when it could not.
inline bool shot(const std::string& name) {
    std::string file = out + "/" + name + ".png";
    if (!engine::Window::saveScreenshot(file)) {
        std::fprintf(stderr, "could not write %s\n", file.c_str());
        return false;
    }
    std::printf("%s\n", file.c_str());
    ++taken;
    return true;
}

}  // namespace window_shots
