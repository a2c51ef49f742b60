// The window entry points for a build without the window module: there is never a display,
// so the game runs headless.
#include "platform/window.h"

namespace engine {
bool Window::displayAvailable() { return false; }
bool Window::open(const WindowSettings&) { return false; }
bool Window::isOpen() { return false; }
bool Window::pumpEvents() { return false; }
void Window::present() {}
bool Window::saveScreenshot(const std::string&) { return false; }
std::shared_ptr<Texture2D> Window::renderPicture(Camera&, int, int) { return nullptr; }
void Window::close() {}
}  // namespace engine
