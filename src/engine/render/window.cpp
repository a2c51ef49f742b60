// The SDL2 window: GL context, event pump (keyboard, mouse, touch, gamepad -> Input and the
// UI's pointer events), the frame's rendering, screenshots, and the developer overlay (F3).
//
// Sections: state | key and button maps | systems | Window
#include "platform/window.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include <SDL.h>
#include <epoxy/gl.h>
#include <imgui.h>
#include <stb_image_write.h>

#include "engine/audio/sdl_audio.h"
#include "engine/render/gl/gl_renderer.h"
#include "engine/render/window_testing.h"
#include "engine/ui/ui_painter.h"
#include "imgui_impl_opengl3.h"
#include "imgui_impl_sdl.h"
#include "platform/engine.h"
#include "platform/render.h"
#include "platform/time.h"
#include "platform/ui.h"

namespace engine {

namespace {

// ---- state -----------------------------------------------------------------------------------------------

struct PointerEvent {
    // pumpEvents queues these and WindowSystem::input replays them in order of arrival, so the UI
    // hears of pointers at the engine's input step and not in the middle of the event pump.
    enum Kind { Down, Move, Up, Cancel, Scroll } kind;
    // Ui::mousePointerId for the mouse, otherwise Finger::id; SDL's own finger id never goes in
    // here.
    int id;
    // Screen pixels from the bottom left. Cancel leaves it zero, since only the id is passed on
    // for that kind.
    Vec2 pos;
    // Wheel steps in x and y, filled for Scroll alone; a flipped wheel has already been turned
    // back by pumpEvents.
    Vec2 steps;
};

// One touch, kept from landing until its Ended has been reported. SDL events change pos and ended
// as they arrive; the touch list at the end of pumpEvents reads them once per call and then
// updates fresh and prev.
struct Finger {
    SDL_FingerID sdl;
    int id;               ///< the lowest number free when it landed
    // prev is the position at the last report, so pos - prev is the movement over a whole pump,
    // however many motion events it held.
    Vec2 pos, prev;
    bool fresh = true;    ///< not yet reported (reported as Began)
    bool ended = false;
};

// Ties the window into the engine's loop. It keeps no data of its own; open() registers its
// address and close() removes it, so the object has to outlive that span, which it does as a
// member of the static State.
class WindowSystem final : public System {
public:
    void input() override;
    void render() override;
};

// Everything the window owns, reached through st(). The window, context, pad and accelerometer are
// raw SDL handles that close() releases by hand; null means there is none.
struct State {
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
    gl::Renderer renderer;
    detail::SdlAudio audio;
    WindowSystem system;
    // True only once the renderer and the UI backends are up. The frame functions test it before
    // they touch the GL context.
    bool open = false;
    bool quit = false;
    bool overlay = false;
    // Whether SDL text input is switched on, as pumpEvents last left it; comparing with it keeps
    // the start and stop calls to real changes.
    bool textInput = false;
    bool rendered = false;
    std::vector<PointerEvent> queue;
    std::vector<Finger> fingers;
    SDL_GameController* pad = nullptr;
    SDL_Sensor* accelerometer = nullptr;
    // Size of the drawing surface in pixels, which on a high-density display is larger than the
    // window's size in points. updateDrawableSize keeps both at 1 or more.
    int drawW = 1280, drawH = 720;
};

State& st() {
    static State s;
    return s;
}

// ---- key and button maps ----------------------------------------------------------------------------------

Key keyOf(SDL_Scancode sc) {
    // This arithmetic needs the letters to be consecutive in Key as they are in SDL's scancodes: D
    // is three past A on both sides. The digits 1 to 9 and F1 to F12 below rest on the same rule.
    if (sc >= SDL_SCANCODE_A && sc <= SDL_SCANCODE_Z) return Key(int(Key::A) + (sc - SDL_SCANCODE_A));
    if (sc >= SDL_SCANCODE_1 && sc <= SDL_SCANCODE_9) return Key(int(Key::Num1) + (sc - SDL_SCANCODE_1));
    if (sc >= SDL_SCANCODE_F1 && sc <= SDL_SCANCODE_F12) return Key(int(Key::F1) + (sc - SDL_SCANCODE_F1));
    switch (sc) {
        // SDL places 0 after 9, outside the run from 1 to 9, so it needs a case of its own.
        case SDL_SCANCODE_0: return Key::Num0;
        case SDL_SCANCODE_SPACE: return Key::Space;
        case SDL_SCANCODE_RETURN:
        case SDL_SCANCODE_KP_ENTER: return Key::Enter;
        case SDL_SCANCODE_ESCAPE:
        case SDL_SCANCODE_AC_BACK: return Key::Escape;  // a handset's back key
        case SDL_SCANCODE_BACKSPACE: return Key::Backspace;
        case SDL_SCANCODE_TAB: return Key::Tab;
        case SDL_SCANCODE_LEFT: return Key::Left;
        case SDL_SCANCODE_RIGHT: return Key::Right;
        case SDL_SCANCODE_UP: return Key::Up;
        case SDL_SCANCODE_DOWN: return Key::Down;
        case SDL_SCANCODE_DELETE: return Key::Delete;
        case SDL_SCANCODE_HOME: return Key::Home;
        case SDL_SCANCODE_END: return Key::End;
        case SDL_SCANCODE_LSHIFT: return Key::LeftShift;
        case SDL_SCANCODE_RSHIFT: return Key::RightShift;
        case SDL_SCANCODE_LCTRL: return Key::LeftCtrl;
        case SDL_SCANCODE_RCTRL: return Key::RightCtrl;
        case SDL_SCANCODE_LALT: return Key::LeftAlt;
        default: return Key::None;
    }
}

// For a button without a counterpart this returns false and leaves out unset, so the caller must
// test the result before reading it.
bool padButtonOf(Uint8 b, GamepadButton& out) {
    switch (b) {
        case SDL_CONTROLLER_BUTTON_A: out = GamepadButton::A; return true;
        case SDL_CONTROLLER_BUTTON_B: out = GamepadButton::B; return true;
        case SDL_CONTROLLER_BUTTON_X: out = GamepadButton::X; return true;
        case SDL_CONTROLLER_BUTTON_Y: out = GamepadButton::Y; return true;
        case SDL_CONTROLLER_BUTTON_BACK: out = GamepadButton::Back; return true;
        case SDL_CONTROLLER_BUTTON_START: out = GamepadButton::Start; return true;
        case SDL_CONTROLLER_BUTTON_LEFTSHOULDER: out = GamepadButton::LeftShoulder; return true;
        case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER: out = GamepadButton::RightShoulder; return true;
        case SDL_CONTROLLER_BUTTON_DPAD_UP: out = GamepadButton::DPadUp; return true;
        case SDL_CONTROLLER_BUTTON_DPAD_DOWN: out = GamepadButton::DPadDown; return true;
        case SDL_CONTROLLER_BUTTON_DPAD_LEFT: out = GamepadButton::DPadLeft; return true;
        case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: out = GamepadButton::DPadRight; return true;
        default: return false;
    }
}

// Works like padButtonOf: out is written only when the result is true.
bool padAxisOf(Uint8 a, GamepadAxis& out) {
    switch (a) {
        case SDL_CONTROLLER_AXIS_LEFTX: out = GamepadAxis::LeftX; return true;
        case SDL_CONTROLLER_AXIS_LEFTY: out = GamepadAxis::LeftY; return true;
        case SDL_CONTROLLER_AXIS_RIGHTX: out = GamepadAxis::RightX; return true;
        case SDL_CONTROLLER_AXIS_RIGHTY: out = GamepadAxis::RightY; return true;
        case SDL_CONTROLLER_AXIS_TRIGGERLEFT: out = GamepadAxis::LeftTrigger; return true;
        case SDL_CONTROLLER_AXIS_TRIGGERRIGHT: out = GamepadAxis::RightTrigger; return true;
        default: return false;
    }
}

/// Window coordinates (points, origin top left) to screen pixels (origin bottom left).
Vec2 toScreen(float x, float y) {
    // Starting at 1 gives the scale below a usable divisor even if SDL fills nothing in.
    int ww = 1, wh = 1;
    SDL_GetWindowSize(st().window, &ww, &wh);
    // Pixels per point on each axis. For an 800x600 window drawn at 1600x1200 both are 2, and the
    // point (100, 50) becomes (200, 1100) once y is counted from the bottom.
    float sx = float(st().drawW) / float(std::max(ww, 1)), sy = float(st().drawH) / float(std::max(wh, 1));
    return {x * sx, float(st().drawH) - y * sy};
}

// Refreshes the pixel size that toScreen, the finger positions and the render calls share, and
// tells Input. A reported size of 0 is raised to 1 so that later code never gets an empty screen.
void updateDrawableSize() {
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(st().window, &w, &h);
    st().drawW = std::max(w, 1);
    st().drawH = std::max(h, 1);
    Input::setScreenSize({float(st().drawW), float(st().drawH)});
}

// Tries 0, 1, 2 and so on until no finger holds the number; with 0 and 2 down the next one gets 1.
// A lifted finger keeps its number until pumpEvents has reported its end and erased it.
int freeFingerId() {
    for (int id = 0;; ++id) {
        bool used = std::any_of(st().fingers.begin(), st().fingers.end(), [id](const Finger& f) { return f.id == id; });
        if (!used) return id;
    }
}

// Takes a device index, not an instance id. The first controller that opens is kept and others are
// passed over while it is there, so it does no harm that a pad found in open() may be announced
// again by SDL's added event.
void openPad(int index) {
    if (st().pad || !SDL_IsGameController(index)) return;
    st().pad = SDL_GameControllerOpen(index);
    if (st().pad) Input::setGamepad(true);
}

/// The player's own controller mappings (SDL's game controller database format) in the config
/// directory; SDL reads SDL_GAMECONTROLLERCONFIG from the environment by itself.
void addControllerMappings() {
    const std::string file = Paths::join(Paths::configDir(), "gamecontrollerdb.txt");
    std::error_code ec;
    // The error_code form does not throw, so a missing file or directory simply means that the
    // player has no mappings.
    if (!std::filesystem::is_regular_file(file, ec)) return;
    const int added = SDL_GameControllerAddMappingsFromFile(file.c_str());
    if (added < 0) Log::error("window: " + file + " is no controller database: " + SDL_GetError());
    else Log::info("window: " + std::to_string(added) + " controller mappings from " + file);
}

/// The first accelerometer, when the device has one (phones, tablets).
void openAccelerometer() {
    // A device without sensor support is no failure of the window: accelerometer stays null and
    // pumpEvents then skips sensor readings.
    if (SDL_InitSubSystem(SDL_INIT_SENSOR) != 0) return;
    for (int i = 0; i < SDL_NumSensors(); ++i)
        if (SDL_SensorGetDeviceType(i) == SDL_SENSOR_ACCEL) {
            st().accelerometer = SDL_SensorOpen(i);
            if (st().accelerometer) Log::info("window: accelerometer steers in tilt mode");
            return;
        }
}

/// A sensor reading (device axes, its natural orientation) turned to the screen's axes.
Vec3 toScreenAxes(const float* v) {
    // Landscape is a quarter turn about the screen's normal, so x and y swap with one sign changed
    // and z stays. A reading of (9.8, 0, 0) on a device with its right side up becomes (0, 9.8,
    // 0), along the screen's up axis. Portrait and an unknown orientation pass unchanged.
    switch (SDL_GetDisplayOrientation(0)) {
        case SDL_ORIENTATION_LANDSCAPE: return {-v[1], v[0], v[2]};         // the device's right side up
        case SDL_ORIENTATION_LANDSCAPE_FLIPPED: return {v[1], -v[0], v[2]};
        case SDL_ORIENTATION_PORTRAIT_FLIPPED: return {-v[0], -v[1], v[2]};
        default: return {v[0], v[1], v[2]};
    }
}

void rumbleOnRequest() {
    float strength = 0, seconds = 0;
    // The request is taken before the pad is tested, so takeRumble runs on each call whether or
    // not a controller is connected.
    if (!Input::takeRumble(strength, seconds) || !st().pad) return;
    // SDL wants motor strengths as 0 to 65535 and the time in milliseconds. A strength of 0.5
    // gives 32767 for the low-frequency motor and, at six tenths of that, 19660 for the high one.
    const auto low = static_cast<Uint16>(strength * 65535.0f);
    const auto high = static_cast<Uint16>(strength * 0.6f * 65535.0f);
    SDL_GameControllerRumble(st().pad, low, high, static_cast<Uint32>(seconds * 1000.0f));
}

void releaseEverything() {
    // Keys and buttons held when the window loses focus would otherwise stay down.
    for (int k = 1; k < int(Key::Count); ++k) Input::setKey(Key(k), false);
    for (int b = 0; b < 3; ++b) Input::setMouseButton(b, false);
    // Queued instead of sent at once, so that it follows a press from the same pump that is still
    // waiting. Sent directly, it would reach the UI before that press, which would then stay held.
    st().queue.push_back({PointerEvent::Cancel, Ui::mousePointerId, {}, {}});
}

void drawOverlay() {
    const gl::FrameStats& s = st().renderer.stats();
    // Applies only when ImGui has no stored position, so the panel stays where the user drags it.
    ImGui::SetNextWindowPos(ImVec2(12, 12), ImGuiCond_FirstUseEver);
    ImGui::SetNextWindowBgAlpha(0.8f);
    if (ImGui::Begin("Vantori (F3)", nullptr, ImGuiWindowFlags_AlwaysAutoResize)) {
        float dt = Time::unscaledDeltaTime();
        // A zero time step shows 0 fps instead of dividing by zero; 0.02 s shows 50 fps and 20.00
        // ms.
        ImGui::Text("%.0f fps  %.2f ms", dt > 0 ? 1.0 / dt : 0.0, double(dt) * 1000.0);
        ImGui::Text("draws %d  triangles %d  shadow casters %d", s.drawCalls, s.triangles, s.shadowCasters);
        ImGui::Text("particles %d  blob shadows %d  scene %dx%d", s.particles, s.blobShadows, s.sceneWidth, s.sceneHeight);
        int q = QualitySettings::qualityLevel();
        auto names = QualitySettings::names();
        if (ImGui::BeginCombo("quality", names[size_t(q)].c_str())) {
            for (int i = 0; i < QualitySettings::levelCount; ++i)
                if (ImGui::Selectable(names[size_t(i)].c_str(), i == q)) QualitySettings::setQualityLevel(i);
            ImGui::EndCombo();
        }
        float h = RenderSettings::timeOfDay();
        if (ImGui::SliderFloat("time of day", &h, 0.0f, 24.0f, "%.1f h")) RenderSettings::setTimeOfDay(h);
    }
    // ImGui wants End after every Begin, even when Begin returned false for a collapsed window.
    // EndCombo above is the opposite: it goes only with a BeginCombo that returned true.
    ImGui::End();
}

// ---- systems ----------------------------------------------------------------------------------------------

void WindowSystem::input() {
    // Taken into a local first, so a UI callback that causes new pointer events cannot change the
    // vector being walked. The clear below gives the moved-from queue a known empty state.
    auto events = std::move(st().queue);
    st().queue.clear();
    for (const PointerEvent& e : events) {
        switch (e.kind) {
            case PointerEvent::Down: Ui::pointerDown(e.id, e.pos); break;
            case PointerEvent::Move: Ui::pointerMove(e.id, e.pos); break;
            case PointerEvent::Up: Ui::pointerUp(e.id, e.pos); break;
            case PointerEvent::Cancel: Ui::pointerCancel(e.id); break;
            case PointerEvent::Scroll: Ui::scroll(e.pos, e.steps); break;
        }
    }
}

void WindowSystem::render() {
    State& s = st();
    if (!s.open) return;
    s.renderer.renderScene(s.drawW, s.drawH);
    auto& painter = detail::UiPainter::get();
    // The ImGui backends act on whichever context is current, so the painter's has to be selected
    // before their calls.
    ImGui::SetCurrentContext(painter.context());
    ImGui_ImplOpenGL3_NewFrame();
    // This backend feeds mouse and keys to ImGui, which only the overlay needs; the canvases get
    // their input through Ui. pumpEvents passes SDL events to it under the same condition.
    if (s.overlay) ImGui_ImplSDL2_NewFrame();
    painter.beginFrame({float(s.drawW), float(s.drawH)}, Time::unscaledDeltaTime());
    painter.paintCanvases();
    // Inside the painter's frame and after the canvases, so the panel lands in the same draw data
    // and on top of them.
    if (s.overlay) drawOverlay();
    ImDrawData* data = painter.endFrame();
    s.renderer.renderUi(data, painter.frameTextures());
    // From now on saveScreenshot has a frame to read.
    s.rendered = true;
}

}  // namespace

// ---- Window -------------------------------------------------------------------------------------------------

bool Window::displayAvailable() {
    if (st().open) return true;
    const char* x = std::getenv("DISPLAY");
    const char* w = std::getenv("WAYLAND_DISPLAY");
    // With both variables unset or empty there is neither an X11 nor a Wayland display, and the
    // answer comes without starting SDL.
    if ((!x || !*x) && (!w || !*w)) return false;
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
    // SDL counts how often a subsystem is started, so this undoes just the probe above and leaves
    // any earlier start in place.
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return true;
}

// Brings things up in order of need: SDL, window, GL context, renderer, UI backends, then the
// engine's system list. A failure up to the context is unwound on the spot, a later one through
// close(). When a window is already open it returns true and the new settings are ignored.
bool Window::open(const WindowSettings& settings) {
    State& s = st();
    if (s.open) return true;
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");  // the engine makes the first touch the mouse
    // The other direction is off as well: a mouse press that SDL also turned into a finger would
    // reach the UI as two pointers.
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    // SDL otherwise asks an X11 compositor to step aside for its window; 0 leaves the compositor
    // running.
    SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_GAMECONTROLLER) != 0) {
        Log::error(std::string("window: SDL video does not start: ") + SDL_GetError());
        return false;
    }
    // Has to follow the start of the controller subsystem and precede openPad, since
    // SDL_IsGameController and the opening of a pad look the mappings up.
    addControllerMappings();
    openAccelerometer();
    // These attributes affect only windows and contexts created afterwards, so they come before
    // SDL_CreateWindow.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (settings.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    s.window = SDL_CreateWindow(settings.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                std::max(settings.width, 64), std::max(settings.height, 64), flags);
    if (!s.window) {
        Log::error(std::string("window: cannot be created: ") + SDL_GetError());
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_GAMECONTROLLER);
        return false;
    }
    s.context = SDL_GL_CreateContext(s.window);
    // SDL makes a new context current, which the version query needs. Epoxy reports 3.3 as 33, so
    // a 3.2 context gives 32 and is turned down.
    if (!s.context || epoxy_gl_version() < 33) {
        Log::error(std::string("window: no OpenGL 3.3 core context (") + (s.context ? "version too old" : SDL_GetError()) +
                   "); try LIBGL_ALWAYS_SOFTWARE=1 or run with --headless");
        if (s.context) SDL_GL_DeleteContext(s.context);
        SDL_DestroyWindow(s.window);
        s.window = nullptr;
        s.context = nullptr;
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_GAMECONTROLLER);
        return false;
    }
    SDL_GL_MakeCurrent(s.window, s.context);
    SDL_GL_SetSwapInterval(settings.vsync ? 1 : 0);
    if (!s.renderer.init()) {
        Log::error("window: the renderer does not start (see the lines above)");
        // close() tests each handle, so it can take down this half-open state: the ImGui backends
        // have not been started for this window, but the context, the window and perhaps an
        // accelerometer exist.
        close();
        return false;
    }
    auto& painter = detail::UiPainter::get();
    // The backends below store their data in the current ImGui context, so it must exist and be
    // selected before they start.
    painter.ensureContext();
    ImGui::SetCurrentContext(painter.context());
    ImGui_ImplSDL2_InitForOpenGL(s.window, s.context);
    ImGui_ImplOpenGL3_Init("#version 330 core");
    // The outcome is not looked at here, so opening the window does not depend on a sound device.
    s.audio.open();
    for (int i = 0; i < SDL_NumJoysticks(); ++i) openPad(i);
    // Needed before the first pump, since the log line below and any early render call use the
    // real pixel size.
    updateDrawableSize();
    s.open = true;
    s.quit = false;
    // Registered only now that the renderer and painter it uses are ready.
    Engine::addSystem(&s.system, SystemOrder::Window);
    Ui::install();
    const char* rendererName = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    // A std::string must not be built from a null pointer, which glGetString may return.
    const std::string renderer = rendererName ? rendererName : "";
    QualitySettings::setSoftwareRendered(detail::isSoftwareRenderer(renderer));
    Log::info(std::string("window: ") + std::to_string(s.drawW) + "x" + std::to_string(s.drawH) + ", " + renderer +
              ", " + reinterpret_cast<const char*>(glGetString(GL_VERSION)) +
              (QualitySettings::softwareRendered() ? " (a software renderer)" : ""));
    return true;
}

bool Window::isOpen() { return st().open; }

// Call once per frame. It drains SDL's queue, writes keys, mouse and pad straight to Input, queues
// pointer events for WindowSystem::input, then publishes the touches. It returns false without an
// open window and, once a quit has come in, on each call until the window is opened anew.
bool Window::pumpEvents() {
    State& s = st();
    if (!s.open) return false;
    // Done before any event is read, so positions are converted with the current size even when
    // the matching resize event is still waiting in the queue.
    updateDrawableSize();
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        // ImGui only listens in: the event goes on to the game's handling below as well.
        if (s.overlay) ImGui_ImplSDL2_ProcessEvent(&e);
        switch (e.type) {
            case SDL_QUIT: s.quit = true; break;
            case SDL_WINDOWEVENT:
                if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) updateDrawableSize();
                else if (e.window.event == SDL_WINDOWEVENT_MINIMIZED) Engine::setApplicationPaused(true);
                else if (e.window.event == SDL_WINDOWEVENT_RESTORED) Engine::setApplicationPaused(false);
                else if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) releaseEverything();
                break;
            case SDL_KEYDOWN:
            case SDL_KEYUP: {
                Key k = keyOf(e.key.keysym.scancode);
                bool down = e.type == SDL_KEYDOWN;
                // A held key is one press for Input. Its repeats go to the UI only, and just for
                // the four keys that edit or move within text; repeated characters arrive as
                // SDL_TEXTINPUT.
                if (down && e.key.repeat) {
                    if (k == Key::Backspace || k == Key::Delete || k == Key::Left || k == Key::Right) Ui::keyRepeat(k);
                    break;
                }
                // Tested before Bindings::translate, so rebinding keys does not move the overlay's
                // toggle. The key still reaches Input afterwards.
                if (down && k == Key::F3) s.overlay = !s.overlay;
                Input::setKey(Bindings::translate(k), down);
                break;
            }
            case SDL_TEXTINPUT: Input::addTextInput(e.text.text); break;
            case SDL_MOUSEMOTION:
                if (e.motion.which == SDL_TOUCH_MOUSEID) break;
                {
                    Vec2 p = toScreen(float(e.motion.x), float(e.motion.y));
                    // While a finger is down the first touch acts as the mouse, so a real mouse
                    // must not pull the position away. The UI still gets the movement under the
                    // mouse's own id.
                    if (s.fingers.empty()) Input::setMousePosition(p);
                    s.queue.push_back({PointerEvent::Move, Ui::mousePointerId, p, {}});
                }
                break;
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP: {
                if (e.button.which == SDL_TOUCH_MOUSEID) break;
                // Turns SDL's button numbers into the engine's 0 left, 1 right, 2 middle; further
                // buttons become -1 and are dropped.
                int b = e.button.button == SDL_BUTTON_LEFT ? 0 : e.button.button == SDL_BUTTON_RIGHT ? 1
                      : e.button.button == SDL_BUTTON_MIDDLE ? 2 : -1;
                if (b < 0) break;
                bool down = e.type == SDL_MOUSEBUTTONDOWN;
                Vec2 p = toScreen(float(e.button.x), float(e.button.y));
                // The position is set before the button, so a click is read where it happened and
                // not where the last motion event ended.
                Input::setMousePosition(p);
                Input::setMouseButton(b, down);
                // Only the left button acts as a UI pointer; right and middle stop at Input.
                if (b == 0) s.queue.push_back({down ? PointerEvent::Down : PointerEvent::Up, Ui::mousePointerId, p, {}});
                break;
            }
            case SDL_MOUSEWHEEL: {
                if (e.wheel.which == SDL_TOUCH_MOUSEID) break;
                int mx = 0, my = 0;
                // The place comes from SDL's mouse state and not from the event, which is why
                // pushMouseWheel moves the mouse before it sends a wheel step.
                SDL_GetMouseState(&mx, &my);
                float dir = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.0f : 1.0f;
                s.queue.push_back({PointerEvent::Scroll, Ui::mousePointerId, toScreen(float(mx), float(my)),
                                   {float(e.wheel.x) * dir, float(e.wheel.y) * dir}});
                break;
            }
            case SDL_FINGERDOWN: {
                Finger f;
                f.sdl = e.tfinger.fingerId;
                f.id = freeFingerId();
                // SDL gives fingers as fractions from the top left. On a 1280x720 surface (0.5,
                // 0.25) becomes (640, 540) from the bottom left. Setting prev too makes the first
                // reported delta zero.
                f.pos = f.prev = {e.tfinger.x * float(s.drawW), (1.0f - e.tfinger.y) * float(s.drawH)};
                s.fingers.push_back(f);
                // Keeps the touch list ordered by id: when finger 0 lifts and a new one takes over
                // its number, that one comes first again, ahead of finger 1.
                std::sort(s.fingers.begin(), s.fingers.end(), [](const Finger& a, const Finger& b) { return a.id < b.id; });
                s.queue.push_back({PointerEvent::Down, f.id, f.pos, {}});
                break;
            }
            case SDL_FINGERMOTION:
            case SDL_FINGERUP:
                for (Finger& f : s.fingers)
                    if (f.sdl == e.tfinger.fingerId && !f.ended) {
                        f.pos = {e.tfinger.x * float(s.drawW), (1.0f - e.tfinger.y) * float(s.drawH)};
                        bool up = e.type == SDL_FINGERUP;
                        // Only marked, because the touch list below has yet to report the end. A
                        // marked finger ignores later events, so if SDL uses the same id again
                        // they go to the newer entry.
                        if (up) f.ended = true;
                        s.queue.push_back({up ? PointerEvent::Up : PointerEvent::Move, f.id, f.pos, {}});
                    }
                break;
            case SDL_CONTROLLERDEVICEADDED: openPad(e.cdevice.which); break;
            case SDL_SENSORUPDATE:
                // The event names the sensor by instance id, not by the index it was opened with,
                // so the open handle is asked for its own.
                if (s.accelerometer && e.sensor.which == SDL_SensorGetInstanceID(s.accelerometer))
                    Input::setAccelerometer(toScreenAxes(e.sensor.data));
                break;
            case SDL_CONTROLLERDEVICEREMOVED:
                // For a removal, which is an instance id, while the added event above carries a
                // device index; hence the detour through the joystick. Losing some other
                // controller changes nothing.
                if (s.pad && SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(s.pad)) == e.cdevice.which) {
                    SDL_GameControllerClose(s.pad);
                    s.pad = nullptr;
                    Input::setGamepad(false);
                    // No releases come from a pad that is gone, so whatever was held or tilted is
                    // set back here, or it would stay so.
                    for (int b = 0; b < int(GamepadButton::Count); ++b) Input::setGamepadButton(GamepadButton(b), false);
                    for (int a = 0; a < int(GamepadAxis::Count); ++a) Input::setGamepadAxis(GamepadAxis(a), 0);
                }
                break;
            case SDL_CONTROLLERBUTTONDOWN:
            case SDL_CONTROLLERBUTTONUP: {
                GamepadButton b;
                bool down = e.type == SDL_CONTROLLERBUTTONDOWN;
                if (padButtonOf(e.cbutton.button, b)) Input::setGamepadButton(Bindings::translate(b), down);
                // Back doubles as Escape. The raw button is tested, so this holds whatever
                // Bindings makes of it.
                if (e.cbutton.button == SDL_CONTROLLER_BUTTON_BACK) Input::setKey(Key::Escape, down);
                break;
            }
            case SDL_CONTROLLERAXISMOTION: {
                GamepadAxis a;
                // Scales SDL's 16-bit value so that full positive travel, 32767, gives 1; a
                // trigger runs from 0 to 1 and a stick to both sides of 0.
                if (padAxisOf(e.caxis.axis, a)) Input::setGamepadAxis(a, float(e.caxis.value) / 32767.0f);
                break;
            }
            default: break;
        }
    }
    // This frame's touch list: new fingers report Began (and end on a later frame even when
    // they lifted already), lifted ones report Ended once and then go.
    std::vector<Touch> touches;
    for (Finger& f : s.fingers) {
        Touch t;
        t.fingerId = f.id;
        t.position = f.pos;
        t.deltaPosition = f.pos - f.prev;
        if (f.fresh) t.phase = TouchPhase::Began;
        else if (f.ended) t.phase = TouchPhase::Ended;
        else t.phase = t.deltaPosition == Vec2{} ? TouchPhase::Stationary : TouchPhase::Moved;
        touches.push_back(t);
    }
    Input::setTouches(touches);
    for (Finger& f : s.fingers) {
        // A finger that landed and lifted in this same pump is still fresh, so it keeps its id,
        // was reported as Began and comes back as Ended in the next pump. Without the test a quick
        // tap would never report its end.
        if (!f.fresh && f.ended) f.id = -1;  // reported Ended: remove below
        f.fresh = false;
        f.prev = f.pos;
    }
    // Removal waits until the loop is over so that the walk stays valid; freeFingerId never hands
    // out a negative number, so -1 can serve as the mark.
    std::erase_if(s.fingers, [](const Finger& f) { return f.id < 0; });

    // Text input runs only while a field is being edited, since on a handset it also brings up the
    // on-screen keyboard.
    bool wantText = Ui::editingField() != nullptr;
    if (wantText != s.textInput) {
        s.textInput = wantText;
        if (wantText) SDL_StartTextInput();
        else SDL_StopTextInput();
    }
    return !s.quit;
}

void Window::present() {
    State& s = st();
    if (!s.open) return;
    rumbleOnRequest();
    s.renderer.present(s.drawW, s.drawH);
    SDL_GL_SwapWindow(s.window);
}

bool Window::saveScreenshot(const std::string& pngPath) {
    State& s = st();
    std::vector<unsigned char> px;
    int w = 0, h = 0;
    // The tests run left to right, so readFrame is reached only with a live context and a finished
    // frame.
    if (!s.open || !s.rendered || !s.renderer.readFrame(px, w, h)) {
        Log::error("screenshot: no rendered frame to save");
        return false;
    }
    // Alpha is the fourth byte of each pixel. Setting it to 255 keeps the PNG opaque whatever
    // blending left in the frame's alpha.
    for (size_t i = 3; i < px.size(); i += 4) px[i] = 255;
    std::error_code ec;
    std::filesystem::path p(pngPath);
    // An error here is not reported by itself: if the directory is missing, the write below fails
    // and logs the path.
    if (p.has_parent_path()) std::filesystem::create_directories(p.parent_path(), ec);
    if (!stbi_write_png(pngPath.c_str(), w, h, 4, px.data(), w * 4)) {
        Log::error("screenshot: cannot write " + pngPath);
        return false;
    }
    Log::info("screenshot: " + pngPath);
    return true;
}

std::shared_ptr<Texture2D> Window::renderPicture(Camera& camera, int width, int height) {
    State& s = st();
    std::vector<unsigned char> px;
    if (!s.open || !s.renderer.renderPicture(camera, width, height, px)) return nullptr;
    auto t = std::make_shared<Texture2D>(width, height);
    std::vector<Color32> pixels(size_t(width) * size_t(height));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // The two buffers hold their rows in opposite order: with a height of 4, row 0 of the
            // texture reads row 3 of px. Widening to size_t before multiplying keeps the offset
            // from overflowing int.
            const unsigned char* p = px.data() + (size_t(height - 1 - y) * size_t(width) + size_t(x)) * 4;
            pixels[size_t(y) * size_t(width) + size_t(x)] = {p[0], p[1], p[2], 255};
        }
    t->setPixels32(pixels);
    t->apply();
    return t;
}

// Undoes open() from the outside in: first the engine's and UI's hold on the window, then what
// needs the GL context, then the context, the devices and the window. Each handle is tested, so it
// also works after a partial open.
void Window::close() {
    State& s = st();
    Engine::removeSystem(&s.system);
    Ui::uninstall();
    s.audio.close();
    if (s.context) {
        if (auto* ctx = detail::UiPainter::get().context()) {
            ImGui::SetCurrentContext(ctx);
            // This pointer is null when the backend was never started on the context, as after a
            // failed renderer start, and shutting it down then would trip ImGui's own check.
            if (ImGui::GetIO().BackendRendererUserData) ImGui_ImplOpenGL3_Shutdown();
            if (ImGui::GetIO().BackendPlatformUserData) ImGui_ImplSDL2_Shutdown();
        }
        s.renderer.shutdown();
        SDL_GL_DeleteContext(s.context);
    }
    if (s.pad) SDL_GameControllerClose(s.pad);
    if (s.accelerometer) SDL_SensorClose(s.accelerometer);
    s.accelerometer = nullptr;
    if (s.window) SDL_DestroyWindow(s.window);
    // Read before the handle is cleared. Without a window open() has already stopped SDL or never
    // started it, and stopping it again would upset SDL's start counts.
    bool wasOpen = s.window != nullptr;
    s.window = nullptr;
    s.context = nullptr;
    s.pad = nullptr;
    s.open = false;
    s.rendered = false;
    s.queue.clear();
    s.fingers.clear();
    if (wasOpen) SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_GAMECONTROLLER | SDL_INIT_AUDIO);
}

}  // namespace engine

// ---- hooks for tests ---------------------------------------------------------------------------------------

namespace engine::detail {

// The zeroed event has which = 0, so pumpEvents takes it for a real mouse and not for one made
// from a touch. Nothing happens until the next pump reads it.
void pushMouseMotion(int x, int y) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.windowID = st().window ? SDL_GetWindowID(st().window) : 0;
    e.motion.x = x;
    e.motion.y = y;
    SDL_PushEvent(&e);
}

void pushMouseButton(int x, int y, bool down) {
    SDL_Event e{};
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.windowID = st().window ? SDL_GetWindowID(st().window) : 0;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.button.clicks = 1;
    e.button.x = x;
    e.button.y = y;
    SDL_PushEvent(&e);
}

void pushMouseWheel(int x, int y, int steps) {
    pushMouseMotion(x, y);
    // The queued motion does not change what SDL_GetMouseState returns, and pumpEvents takes the
    // wheel's place from there.
    SDL_WarpMouseInWindow(st().window, x, y);
    SDL_Event e{};
    e.type = SDL_MOUSEWHEEL;
    e.wheel.windowID = st().window ? SDL_GetWindowID(st().window) : 0;
    e.wheel.y = steps;
    e.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
    SDL_PushEvent(&e);
}

// Use the same finger number from down to up, since pumpEvents matches events by it. Any kind
// other than 0 and 1 counts as up.
void pushFinger(std::int64_t finger, float x, float y, int kind) {
    SDL_Event e{};
    e.type = kind == 0 ? SDL_FINGERDOWN : kind == 1 ? SDL_FINGERMOTION : SDL_FINGERUP;
    e.tfinger.touchId = 1;
    e.tfinger.fingerId = finger;
    e.tfinger.x = x;
    e.tfinger.y = y;
    e.tfinger.pressure = kind == 2 ? 0.0f : 1.0f;
    SDL_PushEvent(&e);
}

void pushText(const std::string& utf8) {
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    e.text.windowID = st().window ? SDL_GetWindowID(st().window) : 0;
    // The event holds a small fixed array, so longer text is cut to fit with its terminator; send
    // long strings in pieces.
    std::snprintf(e.text.text, sizeof e.text.text, "%s", utf8.c_str());
    SDL_PushEvent(&e);
}

const gl::FrameStats& lastFrameStats() { return st().renderer.stats(); }
gl::Renderer& windowRenderer() { return st().renderer; }
bool isSoftwareRenderer(const std::string& glRenderer) {
    std::string r = glRenderer;
    // Lower case first, so the names below match however the driver spells them. The cast matters
    // because tolower is undefined for negative char values.
    for (char& c : r) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (const char* name : {"llvmpipe", "softpipe", "swrast", "software rasterizer"})
        if (r.find(name) != std::string::npos) return true;
    return false;
}
void finishGpu() {
    // glFinish needs a current context, so without an open window this does nothing.
    if (st().open) glFinish();
}

}  // namespace engine::detail
