// The user interface: retained UI objects under canvases, and the pointer, touch, keyboard and
// gamepad events that reach them.
//
// Sections:
//   UiEvent              listener lists of controls (run-time and scene-set listeners)
//   RectTransform        anchors, pivot, size, position; Canvas, CanvasGroup, RectMask
//   Graphic              Text (rich-text size tag), Image (sprite, fill), RawImage
//   Selectable           Button, Toggle/ToggleGroup, Slider, InputField
//   Joystick, ScrollRect, LayoutGroup
//   Ui                   hit testing, pointer events, focus and navigation
//   UiFactory            ready-made controls for content built in code
//
// Coordinates. Screen pixels, origin at the bottom left (as input.h). A root canvas sits at
// the centre of the screen with its transform scaled by the canvas scale factor, so the world
// position of any element under it is in screen pixels, and sizes and positions of elements
// (RectTransform) are in canvas units (pixels / scale factor).
//
// Pointer events. Ui::pointerDown/Move/Up hit-test the canvases and hand the press to
// engine::Pointer (input.h), which delivers pointer down, up, click and drag to the handlers
// from the hit element up through its parents. Pointer ids: a touch's fingerId (0, 1, ...:
// the lowest free number when the finger lands; the touch list is in fingerId order, so a
// touch's pointer id is its index while fingers lift in reverse order of landing, and the
// first finger is always touch 0), Ui::mousePointerId (-1) for the mouse,
// Ui::submitPointerId (-2) for the gamepad or keyboard pressing the focused control.
//
// "The selected control" of a pointer event (PointerEventData::selectedObject) is the pressed
// control when it is an interactable Selectable (active and enabled, not blocked by a
// CanvasGroup), else empty: a press on a non-interactable button registers no selected
// control, and a stale selection of an earlier press is never reported.
//
// Hit testing visits root canvases from the highest sortingOrder down, and within a canvas the
// elements in reverse drawing order (later siblings and children are on top). An element is
// hit when it is an enabled Graphic with raycastTarget on an object active in the hierarchy,
// the point lies inside its (possibly rotated or scaled) rectangle and inside every RectMask
// above it, no CanvasGroup above it blocks raycasts, and every ICanvasRaycastFilter on it and
// on its parents accepts the point.
//
// Focus and navigation. The gamepad's d-pad and the Tab key move the focus between
// interactable controls (nearest in the direction); the gamepad's A button or Enter presses
// the focused control through Pointer, exactly as a finger would (so name registries that
// listen to pointer events see it); left/right on a focused slider steps its value. Pointer
// presses never move the navigation focus, except that a click on an input field starts its
// editing and a press anywhere else ends it.
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/event.h"
#include "platform/input.h"
#include "platform/math.h"
#include "platform/object.h"
#include "platform/render.h"

namespace engine {

class Canvas;
class Graphic;
class Text;
class Selectable;

namespace detail {
class UiPainter;
}

// ---- UiEvent ----------------------------------------------------------------------------------------

/// The listeners of a control's event. Scene-set listeners (addPersistentListener, what a
/// scene binds to a button in its build) survive removeAllListeners, which removes only the
/// run-time listeners; invoke runs the scene-set ones first, then the run-time ones, each in
/// the order added.
template <class... Args>
class UiEvent {
public:
    using Listener = std::function<void(Args...)>;
    Subscription addListener(Listener fn) { return runtime_.subscribe(std::move(fn)); }
    /// The listener lives as long as `owner` does.
    Subscription addListener(const Object& owner, Listener fn) { return runtime_.subscribe(owner, std::move(fn)); }
    bool removeListener(Subscription s) { return runtime_.unsubscribe(s); }
    void removeAllListeners() { runtime_.clear(); }
    Subscription addPersistentListener(Listener fn) { return persistent_.subscribe(std::move(fn)); }
    int listenerCount() const { return runtime_.subscriberCount(); }
    int persistentListenerCount() const { return persistent_.subscriberCount(); }
    void invoke(Args... args) {
        persistent_.invoke(args...);
        runtime_.invoke(args...);
    }

private:
    Event<Args...> persistent_;
    Event<Args...> runtime_;
};

// ---- RectTransform, Canvas, CanvasGroup, RectMask ---------------------------------------------------------

/// The rectangle of a UI element relative to its parent's rectangle.
///
/// The anchors (fractions of the parent's rectangle) give a reference area; sizeDelta is how
/// much larger than that area the element is; the pivot (fractions of the element) is the
/// point placed at the anchor reference point plus anchoredPosition. All in canvas units.
/// The transform's local position follows the layout; writing the local position directly
/// moves anchoredPosition by the same amount.
class RectTransform : public Component {
public:
    enum class Axis { Horizontal, Vertical };

    Vec2 anchorMin() const { return anchorMin_; }
    Vec2 anchorMax() const { return anchorMax_; }
    Vec2 pivot() const { return pivot_; }
    Vec2 anchoredPosition() const;
    Vec2 sizeDelta() const { return sizeDelta_; }
    void setAnchorMin(Vec2 v) { anchorMin_ = v; }
    void setAnchorMax(Vec2 v) { anchorMax_ = v; }
    void setAnchors(Vec2 min, Vec2 max) { anchorMin_ = min; anchorMax_ = max; }
    void setPivot(Vec2 v) { pivot_ = v; }
    void setAnchoredPosition(Vec2 v);
    void setSizeDelta(Vec2 v) { sizeDelta_ = v; }
    /// One call for a whole placement.
    void place(Vec2 anchorMin, Vec2 anchorMax, Vec2 pivot, Vec2 anchoredPosition, Vec2 sizeDelta);
    /// Anchors and pivot at one point (e.g. {0, 1} for the top left), then position and size.
    void placeAt(Vec2 anchorAndPivot, Vec2 anchoredPosition, Vec2 size);
    /// Fills the parent, inset by `inset` canvas units on every side.
    void stretch(float inset = 0.0f);

    /// The element's rectangle in its own units, relative to its pivot.
    Rect rect() const;
    float width() const { return rect().width; }
    float height() const { return rect().height; }
    /// Changes sizeDelta so the element is `size` wide (or high) with its current anchors.
    void setSizeWithCurrentAnchors(Axis axis, float size);

    /// The four corners in screen pixels: bottom left, top left, top right, bottom right.
    std::array<Vec2, 4> worldCorners() const;
    /// The bounding screen rectangle of worldCorners().
    Rect screenRect() const;
    /// Whether a screen point is inside the (possibly rotated or scaled) rectangle.
    bool containsScreenPoint(Vec2 screen) const;
    /// The root canvas above (or on) this element, or nullptr.
    Canvas* canvas() const;

    /// Writes this element's layout into its transform's local position now.
    void applyLayout();

private:
    friend class Ui;
    friend class LayoutGroup;
    Vec2 anchorMin_{0.5f, 0.5f}, anchorMax_{0.5f, 0.5f}, pivot_{0.5f, 0.5f};
    mutable Vec2 anchoredPosition_{};
    Vec2 sizeDelta_{100, 100};
    mutable Vec2 written_{};      ///< local position last written by the layout
    mutable bool hasWritten_ = false;
    void syncFromTransform() const;
    Vec2 referencePoint() const;  ///< anchor reference point in the parent's pivot space
};

/// A screen-space canvas: the root of a tree of UI elements. Needs a RectTransform on the
/// same object (UiFactory::canvas makes both).
class Canvas : public Component {
public:
    enum class ScaleMode {
        ConstantPixelSize,    ///< scale factor as set
        ScaleWithScreenSize,  ///< scale factor from the screen against referenceResolution
    };
    /// Canvases with higher sortingOrder draw over and are hit before lower ones.
    int sortingOrder = 0;
    ScaleMode scaleMode = ScaleMode::ScaleWithScreenSize;
    Vec2 referenceResolution{1280, 720};
    /// 0 scales with the width, 1 with the height, between: a geometric blend.
    float matchWidthOrHeight = 0.5f;

    /// Screen pixels per canvas unit.
    float scaleFactor() const;
    /// Sets ConstantPixelSize with this factor.
    void setScaleFactor(float f);
    /// Whether this canvas is the root of its tree (no canvas above it).
    bool isRootCanvas() const;
    /// Size of the canvas in canvas units.
    Vec2 size() const;

    void onEnable() override;
    void onDisable() override;
    /// Enabled root and nested canvases on active objects, in the order they were enabled.
    static const std::vector<Canvas*>& all();

private:
    float constantScale_ = 1.0f;
};

/// Fades and locks a whole subtree.
class CanvasGroup : public Component {
public:
    float alpha = 1.0f;           ///< multiplies the subtree's colours
    bool interactable = true;     ///< false: no control below is interactable
    bool blocksRaycasts = true;   ///< false: nothing below is hit
    bool ignoreParentGroups = false;
};

/// Clips the drawing and the hit testing of everything below to this element's rectangle
/// (axis-aligned on screen).
class RectMask : public Component {};

/// Lets an element refuse hits. Put a component implementing it on the element or a parent.
class ICanvasRaycastFilter {
public:
    virtual ~ICanvasRaycastFilter() = default;
    /// Whether a hit at `screenPoint` on this element counts; `eventCamera` is nullptr for
    /// screen-space canvases.
    virtual bool isRaycastLocationValid(Vec2 screenPoint, const Camera* eventCamera) const = 0;
};

// ---- Graphic, Text, Image, RawImage ---------------------------------------------------------------------------

/// Something drawn in a UI element's rectangle. Needs a RectTransform on its object.
class Graphic : public Component {
public:
    Color color = Color::white();
    /// Whether this graphic can be hit by pointer events.
    bool raycastTarget = true;

    RectTransform* rectTransform() const;
    /// The colour after the controlling Selectable's tint (pressed, highlighted, disabled).
    Color drawColor() const { return {color.r * tint_.r, color.g * tint_.g, color.b * tint_.b, color.a * tint_.a}; }
    /// Whether the point is on this graphic (its rectangle by default).
    virtual bool raycast(Vec2 screen) const;
    /// Draws the graphic (engine side).
    virtual void paint(detail::UiPainter& painter, float alpha) const = 0;

private:
    friend class Selectable;
    Color tint_ = Color::white();
};

enum class TextAnchor { UpperLeft, UpperCenter, UpperRight, MiddleLeft, MiddleCenter, MiddleRight, LowerLeft, LowerCenter, LowerRight };
enum class FontStyle { Normal, Bold };
enum class TextOverflow { Wrap, Overflow, Truncate };

/// Text in DejaVu Sans. Rich text (on by default) understands <size=N>...</size> (font size
/// N), <color=#RRGGBB[AA]> or <color=name>...</color>, <b>...</b> and <i>...</i> (shown
/// upright); a tag it does not understand, or a closing tag without its opening, shows as
/// written.
class Text : public Graphic, public ITextDisplay {
public:
    int fontSize = 14;        ///< canvas units (an em)
    FontStyle fontStyle = FontStyle::Normal;
    TextAnchor alignment = TextAnchor::UpperLeft;
    bool richText = true;
    float lineSpacing = 1.0f;
    TextOverflow horizontalOverflow = TextOverflow::Wrap;      ///< Wrap or Overflow
    TextOverflow verticalOverflow = TextOverflow::Overflow;    ///< Overflow or Truncate
    /// Shrinks the font (down to minSize) until the text fits its rectangle.
    bool bestFit = false;
    int minSize = 8;
    /// Drop shadow: offset in canvas units (zero: none) and colour.
    Vec2 shadowOffset{0, 0};
    Color shadowColor{0, 0, 0, 0.5f};
    /// Outline: width in canvas units (zero: none) and colour.
    float outlineWidth = 0.0f;
    Color outlineColor{0, 0, 0, 0.8f};

    const std::string& text() const { return text_; }
    void setText(std::string t) { text_ = std::move(t); }
    /// The text a player reads: without rich-text tags when richText is on.
    std::string displayedText() const override;

    void paint(detail::UiPainter& painter, float alpha) const override;

private:
    std::string text_;
};

/// A sprite (or a plain colour when there is none) in the element's rectangle.
class Image : public Graphic {
public:
    enum class Type { Simple, Filled };
    enum class FillMethod { Horizontal, Vertical, Radial360 };
    std::shared_ptr<Sprite> sprite;
    Type type = Type::Simple;
    FillMethod fillMethod = FillMethod::Horizontal;
    /// Horizontal: 0 left, 1 right; Vertical: 0 bottom, 1 top; Radial360: 0 bottom, 1 right,
    /// 2 top, 3 left.
    int fillOrigin = 0;
    bool fillClockwise = true;
    bool preserveAspect = false;
    /// Rounded corners, canvas units (plain colour images only).
    float cornerRadius = 0.0f;
    /// Colour factor at the bottom edge, for a vertical gradient (white: none).
    Color bottomTint = Color::white();
    float outlineWidth = 0.0f;   ///< canvas units; zero: none
    Color outlineColor{1, 1, 1, 0.35f};

    float fillAmount() const { return fillAmount_; }
    /// Clamped to 0..1 (NaN reads as 0). Shown only by Filled images.
    void setFillAmount(float f);

    void paint(detail::UiPainter& painter, float alpha) const override;

private:
    float fillAmount_ = 1.0f;
};

/// A picture shown as is (for pictures made in code, such as a colour wheel).
class RawImage : public Graphic {
public:
    std::shared_ptr<Texture2D> texture;
    Rect uvRect{0, 0, 1, 1};
    void paint(detail::UiPainter& painter, float alpha) const override;
};

// ---- Selectable, Button, Toggle, Slider, InputField -------------------------------------------------------------

/// Tints for the states of a control; multiplied with its target graphic's colour.
struct ColorBlock {
    Color normalColor{1, 1, 1, 1};
    Color highlightedColor{0.92f, 0.92f, 0.92f, 1};
    Color pressedColor{0.74f, 0.74f, 0.74f, 1};
    Color selectedColor{0.96f, 0.96f, 0.96f, 1};
    Color disabledColor{0.62f, 0.62f, 0.62f, 0.55f};
    float fadeDuration = 0.08f;  ///< seconds of real time
};

enum class MoveDirection { Left, Right, Up, Down, Next, Previous };

/// Base of the interactable controls.
class Selectable : public Component, public IPointerDownHandler, public IPointerUpHandler {
public:
    /// The graphic tinted by the control's state (usually the control's own background).
    Ref<Graphic> targetGraphic;
    ColorBlock colors;
    /// Whether the gamepad and Tab can move the focus here.
    bool navigable = true;

    RectTransform* rectTransform() const { return gameObject().getComponent<RectTransform>(); }
    bool interactable() const { return interactable_; }
    void setInteractable(bool v);
    /// Interactable, active and enabled, and no CanvasGroup above forbids it.
    bool isInteractableNow() const;
    bool isSelectableControl() const override { return isInteractableNow(); }
    bool isPressed() const { return !pressedBy_.empty(); }
    bool isHighlighted() const { return highlighted_; }
    bool isFocused() const;

    void onPointerDown(PointerEventData& e) override;
    void onPointerUp(PointerEventData& e) override;
    /// A step of the gamepad or arrow keys while focused; true when the control used it.
    virtual bool onMove(MoveDirection) { return false; }

    void awake() override;
    void onEnable() override;
    void onDisable() override;
    void update() override;
    /// Enabled selectables on active objects, in the order they were enabled.
    static const std::vector<Selectable*>& all();

protected:
    /// The tint the state asks for now.
    Color stateTint() const;

private:
    friend class Ui;
    bool interactable_ = true;
    bool highlighted_ = false;
    std::vector<int> pressedBy_;
    Color tint_ = Color::white();
};

class Button : public Selectable, public IPointerClickHandler {
public:
    /// Runs on a click (a press released on the button) while interactable. Clicking by
    /// code is onClick.invoke(): it runs the same listeners, scene-set ones included.
    UiEvent<> onClick;
    void onPointerClick(PointerEventData& e) override;
};

class Toggle;

/// Keeps at most one of its toggles on.
class ToggleGroup : public Component {
public:
    bool allowSwitchOff = false;
    bool anyTogglesOn() const;
    void setAllTogglesOff();

private:
    friend class Toggle;
    std::vector<Ref<Toggle>> toggles_;
    void turnedOn(Toggle& t);
};

class Toggle : public Selectable, public IPointerClickHandler {
public:
    /// Shown (enabled) while the toggle is on: the check mark or the knob.
    Ref<Graphic> graphic;
    /// Optional: the knob that slides to the right while on (switch style).
    Ref<RectTransform> knob;
    UiEvent<bool> onValueChanged;

    bool isOn() const { return isOn_; }
    /// Notifies onValueChanged when the value changes (setting the same value notifies
    /// nothing).
    void setIsOn(bool on);
    void setIsOnWithoutNotify(bool on);
    void setGroup(ToggleGroup* g);
    ToggleGroup* group() const { return group_.get(); }

    void onPointerClick(PointerEventData& e) override;
    void awake() override;

private:
    bool isOn_ = true;
    Ref<ToggleGroup> group_;
    void refresh();
};

class Slider : public Selectable, public IDragHandler {
public:
    enum class Direction { LeftToRight, RightToLeft, BottomToTop, TopToBottom };
    Direction direction = Direction::LeftToRight;
    /// Stretched from the start to the value (its anchors are set by the slider).
    Ref<RectTransform> fillRect;
    /// Placed at the value (its anchors are set by the slider).
    Ref<RectTransform> handleRect;
    UiEvent<float> onValueChanged;

    float minValue() const { return min_; }
    float maxValue() const { return max_; }
    bool wholeNumbers() const { return whole_; }
    /// Changing the range or the whole-number mode re-clamps the value (notifying when it
    /// changes).
    void setMinValue(float v);
    void setMaxValue(float v);
    void setWholeNumbers(bool w);
    float value() const { return value_; }
    /// Clamps to [min, max] (to the nearer end when min > max is given: the range is used in
    /// order), rounds half to even in whole-number mode, and notifies onValueChanged only when
    /// the stored value changes. NaN reads as the minimum.
    void setValue(float v);
    void setValueWithoutNotify(float v);
    /// 0..1 along the range.
    float normalizedValue() const;
    void setNormalizedValue(float t);

    void onPointerDown(PointerEventData& e) override;
    void onDrag(PointerEventData& e) override;
    bool onMove(MoveDirection d) override;
    void awake() override;

private:
    float min_ = 0, max_ = 1, value_ = 0;
    bool whole_ = false;
    float clampValue(float v) const;
    void set(float v, bool notify);
    void setFromScreen(Vec2 screen);
    void refresh();
};

/// A one-line text field. A click starts editing (it becomes focused); Enter, a press
/// elsewhere or deactivate() ends it and runs onEndEdit with the text; Escape ends it too but
/// first puts back the text it had when editing began.
class InputField : public Selectable, public IPointerClickHandler, public ITextDisplay {
public:
    enum class ContentType { Standard, Alphanumeric, IntegerNumber, DecimalNumber, Password };
    /// Shows the text (rich text off).
    Ref<Text> textComponent;
    /// Shown while the text is empty and the field is not being edited.
    Ref<Graphic> placeholder;
    ContentType contentType = ContentType::Standard;
    /// Most characters (code points) the text may hold; 0: no limit.
    int characterLimit = 0;
    bool readOnly = false;
    Color caretColor{1, 1, 1, 0.9f};
    UiEvent<const std::string&> onValueChanged;
    UiEvent<const std::string&> onEndEdit;
    /// Runs (before onEndEdit) when Enter ends the edit.
    UiEvent<const std::string&> onSubmit;

    const std::string& text() const { return text_; }
    /// Replaces the text (cut to the limit); notifies onValueChanged when it changes; never
    /// runs onEndEdit.
    void setText(const std::string& t);
    void setTextWithoutNotify(const std::string& t);
    std::string displayedText() const override { return text_; }
    /// Whether the field is being edited.
    bool isFocused() const { return editing_; }
    void activate();
    void deactivate();
    /// Caret position in code points from the start.
    int caretPosition() const { return caret_; }
    void setCaretPosition(int p);

    // What the UI sends while the field is being edited.
    /// Inserts typed text at the caret (characters the content type refuses are dropped).
    void insertText(const std::string& utf8);
    /// Backspace, Left, Right, Enter, Escape.
    void processKey(Key k);

    void onPointerClick(PointerEventData& e) override;
    void onDisable() override;
    void update() override;
    void awake() override;

private:
    std::string text_;
    std::string original_;
    bool editing_ = false;
    int caret_ = 0;
    void refresh();
    bool accepts(char32_t c, int at) const;
};

// ---- Joystick, ScrollRect, LayoutGroup -------------------------------------------------------------------------

/// An on-screen stick: the handle follows the finger within the background's radius. Its
/// deflection (-1..1 per axis, after the dead zone) feeds Input::setVirtualAxis of the named
/// axes ("Horizontal" and "Vertical" by default; an empty name feeds nothing), and returns to
/// zero on release and when disabled.
class Joystick : public Component, public IPointerDownHandler, public IPointerUpHandler, public IDragHandler {
public:
    enum class AxisOptions { Both, Horizontal, Vertical };
    Ref<RectTransform> handle;
    /// How far the handle travels, as a fraction of the background's half size.
    float handleRange = 1.0f;
    /// Deflections below this fraction read as zero.
    float deadZone = 0.1f;
    AxisOptions axisOptions = AxisOptions::Both;
    std::string horizontalAxisName = "Horizontal";
    std::string verticalAxisName = "Vertical";

    RectTransform* rectTransform() const { return gameObject().getComponent<RectTransform>(); }
    float horizontal() const { return output_.x; }
    float vertical() const { return output_.y; }
    Vec2 direction() const { return output_; }
    bool isHeld() const { return pointer_ != kNone; }

    /// Class-wide listener lists: every joystick's pointer down and up run them.
    static UiEvent<>& pointerDownListeners();
    static UiEvent<>& pointerUpListeners();

    void onPointerDown(PointerEventData& e) override;
    void onPointerUp(PointerEventData& e) override;
    void onDrag(PointerEventData& e) override;
    void onDisable() override;

private:
    static constexpr int kNone = -1000;
    int pointer_ = kNone;
    Vec2 output_;
    void moveTo(Vec2 screen);
    void release();
    void feed();
};

/// Drags its content inside the viewport, with inertia and an elastic edge; the mouse wheel
/// scrolls it too. Presses that turn into a drag of the scroll view click nothing.
class ScrollRect : public Component, public IPointerDownHandler, public IDragHandler {
public:
    enum class MovementType { Unrestricted, Elastic, Clamped };
    Ref<RectTransform> content;
    /// The visible area (this object's rectangle when empty).
    Ref<RectTransform> viewport;
    bool horizontal = false;
    bool vertical = true;
    MovementType movementType = MovementType::Elastic;
    float elasticity = 0.1f;        ///< seconds to spring back
    bool inertia = true;
    float decelerationRate = 0.135f;  ///< speed kept after one second of coasting
    float scrollSensitivity = 30.0f;  ///< canvas units per wheel step
    UiEvent<Vec2> onValueChanged;

    RectTransform* rectTransform() const { return gameObject().getComponent<RectTransform>(); }
    Vec2 velocity() const { return velocity_; }
    /// 0..1 per axis: 0 shows the left/bottom end of the content, 1 the right/top end.
    Vec2 normalizedPosition() const;
    void setNormalizedPosition(Vec2 p);
    /// Wheel steps: positive y scrolls the content towards its top.
    void scroll(Vec2 steps);
    bool isDragging() const { return dragPointer_ != kNone; }

    void onPointerDown(PointerEventData& e) override;
    void onDrag(PointerEventData& e) override;
    void lateUpdate() override;
    void onDisable() override;

private:
    static constexpr int kNone = -1000;
    int dragPointer_ = kNone;
    Vec2 velocity_;
    RectTransform* view() const;
    Vec2 overshoot(Vec2 contentPos) const;
    void moveContent(Vec2 deltaCanvas);
};

/// Places its active children one after another (top to bottom or left to right).
class LayoutGroup : public Component {
public:
    RectTransform::Axis axis = RectTransform::Axis::Vertical;
    float spacing = 0.0f;
    float paddingLeft = 0, paddingRight = 0, paddingTop = 0, paddingBottom = 0;
    /// Stretch children across the group (width for vertical groups, height for horizontal).
    bool controlCrossSize = true;
    /// Grow or shrink this element along the axis to hold all children.
    bool fitContent = false;
    /// Applies the layout now (the UI does this every frame before it draws or hit-tests).
    void arrange();
};

// ---- Ui --------------------------------------------------------------------------------------------------------

class InputField;

class Ui {
public:
    static constexpr int mousePointerId = -1;
    static constexpr int submitPointerId = -2;

    /// Adds the UI's frame work to the engine (phase 2: layout, queued device events,
    /// keyboard and gamepad navigation, typing into the edited field). The window does this;
    /// headless tests may too.
    static void install();
    static void uninstall();
    /// One frame of that work (also callable directly).
    static void processInput();

    // Device pointer events, screen pixels.
    static void pointerDown(int pointerId, Vec2 position);
    static void pointerMove(int pointerId, Vec2 position);
    static void pointerUp(int pointerId, Vec2 position);
    /// The press ends without a click (touch cancelled, window lost focus).
    static void pointerCancel(int pointerId);
    /// The mouse is over `position` (highlights controls).
    static void hover(Vec2 position);
    /// Wheel steps over `position`.
    static void scroll(Vec2 position, Vec2 steps);
    /// A key repeated by holding it (Backspace, Left, Right) for the edited field.
    static void keyRepeat(Key k);

    /// Everything hit at a screen point, topmost first.
    static std::vector<GameObject*> raycastAll(Vec2 screen);
    /// The topmost element hit, or nullptr.
    static GameObject* raycast(Vec2 screen);
    /// Whether a press of this pointer id is held and began on the UI.
    static bool isPointerOverUi(int pointerId);

    static Selectable* focused();
    static void setFocused(Selectable* s);
    /// Moves the focus to the nearest interactable control in a direction.
    static void navigate(MoveDirection d);
    static InputField* editingField();

    /// Lays out every canvas now.
    static void layout();
    /// Drag distance (screen pixels) after which a press that a scroll view drags clicks
    /// nothing.
    static float dragThreshold();

    /// Forgets presses, focus and hover (Engine::reset does this).
    static void reset();

private:
    static void processInputOnce();
};

// ---- UiFactory --------------------------------------------------------------------------------------------------

/// The look of ready-made controls.
struct UiTheme {
    Color panel{0.06f, 0.08f, 0.12f, 0.72f};
    Color control{0.16f, 0.19f, 0.26f, 0.95f};
    Color accent{1.0f, 0.62f, 0.10f, 1.0f};
    Color accentDark{0.85f, 0.38f, 0.05f, 1.0f};
    Color text{1, 1, 1, 1};
    Color mutedText{0.72f, 0.76f, 0.84f, 1};
    float cornerRadius = 10.0f;
    int fontSize = 20;
};

/// Builds controls with their child objects; positions and sizes are the caller's to set
/// on the returned component's RectTransform.
class UiFactory {
public:
    static UiTheme& theme();

    /// A root canvas scaled with the screen against `referenceResolution`.
    static Canvas& canvas(const std::string& name, Vec2 referenceResolution = {1280, 720}, int sortingOrder = 0);
    /// An empty element under `parent`, anchored and pivoted at `anchor` (fractions).
    static RectTransform& element(Transform& parent, const std::string& name, Vec2 anchor = {0.5f, 0.5f},
                                  Vec2 position = {}, Vec2 size = {100, 100});
    static Image& panel(Transform& parent, const std::string& name, Color color);
    static Text& text(Transform& parent, const std::string& name, const std::string& content, int fontSize,
                      TextAnchor alignment = TextAnchor::MiddleCenter);
    static Image& image(Transform& parent, const std::string& name, std::shared_ptr<Sprite> sprite,
                        Color color = Color::white());
    /// A button with a label child named "Text".
    static Button& button(Transform& parent, const std::string& name, const std::string& label);
    /// A track, fill and round handle (children "Background", "Fill Area/Fill", "Handle Slide Area/Handle").
    static Slider& slider(Transform& parent, const std::string& name, float min, float max, float value);
    /// A switch: track with a sliding knob, and a label child named "Label".
    static Toggle& toggle(Transform& parent, const std::string& name, const std::string& label, bool isOn);
    /// A field with children "Placeholder" and "Text".
    static InputField& inputField(Transform& parent, const std::string& name, const std::string& placeholder);
    /// A round background with a handle child "Handle".
    static Joystick& joystick(Transform& parent, const std::string& name, float diameter = 180.0f);
    /// A masked viewport "Viewport" with a vertical "Content" holding a LayoutGroup.
    static ScrollRect& scrollView(Transform& parent, const std::string& name);
};

}  // namespace engine
