// The game window: an SDL2 window with an OpenGL 3.3 renderer, the user interface, and the
// SDL audio device. Headless runs never open it.
#pragma once

#include <memory>
#include <string>

namespace engine {

class Camera;
class Texture2D;

struct WindowSettings {
    int width = 1280;   ///< pixels
    int height = 720;   ///< pixels
    bool fullscreen = false;
    bool vsync = true;
    std::string title = "Vantori";
};

class Window {
public:
    /// Whether a display can be reached (DISPLAY or WAYLAND_DISPLAY set and SDL's video starts).
    static bool displayAvailable();
    /// Opens the window, the renderer, the UI and the audio device, and adds their systems to
    /// the engine. Returns false (with one clear error line) when it cannot.
    static bool open(const WindowSettings& settings);
    static bool isOpen();
    /// Moves the platform's pending events into Input and the UI. Returns false once the
    /// player has closed the window.
    static bool pumpEvents();
    /// Shows the frame the engine just rendered.
    static void present();
    /// Writes the last rendered frame as a PNG; false when it cannot.
    static bool saveScreenshot(const std::string& pngPath);
    /// Renders what `camera` sees (enabled or not) into a picture of `width` x `height` pixels
    /// at once, with the window's renderer, off screen; nullptr without a window.
    static std::shared_ptr<Texture2D> renderPicture(Camera& camera, int width, int height);
    static void close();
};

}  // namespace engine
