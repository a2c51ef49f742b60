// Rect transforms, canvases, canvas groups and layout groups.
#include <algorithm>
#include <cmath>

#include "engine/render/registry.h"
#include "engine/ui/ui_internal.h"

namespace engine {

using detail::parentRect;
using detail::registryOf;

namespace detail {

// Looks at the direct parent only. A parent without a RectTransform gives null, and the layout
// code then measures against the screen.
RectTransform* parentRect(const RectTransform& rt) {
    Transform* p = rt.transform().parent();
    return p ? p->gameObject().getComponent<RectTransform>() : nullptr;
}

// An object counts as its own child here, and null on either side gives false.
bool isSelfOrChildOf(const GameObject* obj, const GameObject* ancestor) {
    if (!obj || !ancestor) return false;
    for (const Transform* t = &obj->transform(); t; t = t->parent())
        if (&t->gameObject() == ancestor) return true;
    return false;
}

// Corners run bottom left, top left, top right, bottom right in the rect's own axes. The
// transforms are used as they stand, so a caller that needs current positions must run
// worldCorners() first.
std::array<Vec2, 4> cornersNoLayout(const RectTransform& rt) {
    Rect r = rt.rect();
    const Transform& t = rt.transform();
    Vec3 c[4] = {t.transformPoint({r.x, r.y, 0}), t.transformPoint({r.x, r.y + r.height, 0}),
                 t.transformPoint({r.x + r.width, r.y + r.height, 0}), t.transformPoint({r.x + r.width, r.y, 0})};
    return {Vec2{c[0].x, c[0].y}, Vec2{c[1].x, c[1].y}, Vec2{c[2].x, c[2].y}, Vec2{c[3].x, c[3].y}};
}

bool containsNoLayout(const RectTransform& rt, Vec2 screen) {
    Rect r = rt.rect();
    if (r.width <= 0 || r.height <= 0) return false;
    // Inside the convex quad of the corners (edges included), whatever the rotation or scale.
    auto c = cornersNoLayout(rt);
    float sign = 0;
    for (int i = 0; i < 4; ++i) {
        Vec2 a = c[size_t(i)], b = c[size_t((i + 1) % 4)];
        // The cross product tells on which side of edge a-b the point lies. For corners (0,0),
        // (0,10), (10,10), (10,0) and the point (5,5) each edge gives -50. Mirrored rects give
        // positive values, so only agreement between the signs counts.
        float cr = (b.x - a.x) * (screen.y - a.y) - (b.y - a.y) * (screen.x - a.x);
        if (cr == 0) continue;
        if (sign == 0) sign = cr;
        else if ((cr > 0) != (sign > 0)) return false;
    }
    // Still zero when all four edges gave zero, as for a quad squashed flat, which contains
    // nothing.
    return sign != 0;
}

// Multiplies the alphas up the tree: 0.5 inside 0.5 gives 0.25. A group with ignoreParentGroups
// still counts itself and then ends the walk; a disabled group is passed over.
float groupAlpha(const GameObject& g) {
    float a = 1;
    for (const Transform* t = &g.transform(); t; t = t->parent()) {
        if (auto* cg = t->gameObject().getComponent<CanvasGroup>(); cg && cg->enabled()) {
            a *= cg->alpha;
            if (cg->ignoreParentGroups) break;
        }
    }
    return a;
}

bool groupsAllowInteraction(const GameObject& g) {
    for (const Transform* t = &g.transform(); t; t = t->parent()) {
        if (auto* cg = t->gameObject().getComponent<CanvasGroup>(); cg && cg->enabled()) {
            // Tested before ignoreParentGroups, so a group that ignores its parents can still
            // block on its own account.
            if (!cg->interactable) return false;
            if (cg->ignoreParentGroups) break;
        }
    }
    return true;
}

bool groupsBlockRaycasts(const GameObject& g) {
    for (const Transform* t = &g.transform(); t; t = t->parent()) {
        if (auto* cg = t->gameObject().getComponent<CanvasGroup>(); cg && cg->enabled()) {
            if (!cg->blocksRaycasts) return false;
            if (cg->ignoreParentGroups) break;
        }
    }
    return true;
}

std::vector<Canvas*> rootCanvasesInDrawOrder() {
    std::vector<Canvas*> v;
    for (Canvas* c : Canvas::all())
        if (c->isRootCanvas()) v.push_back(c);
    // The stable sort keeps canvases with equal sortingOrder in registry order; otherwise they
    // could swap places between calls.
    std::stable_sort(v.begin(), v.end(), [](Canvas* a, Canvas* b) { return a->sortingOrder < b->sortingOrder; });
    return v;
}

// Parents come before their children and earlier siblings before later ones, so whatever is drawn
// on top stands later in out. An inactive object drops its whole subtree.
void collectDrawOrder(GameObject& root, std::vector<GameObject*>& out) {
    if (!root.activeInHierarchy()) return;
    out.push_back(&root);
    for (Transform* ch : root.transform().children()) collectDrawOrder(ch->gameObject(), out);
}

}  // namespace detail

// ---- RectTransform -------------------------------------------------------------------------------------

namespace {
Canvas* rootCanvasOn(const GameObject& g) {
    Canvas* c = g.getComponent<Canvas>();
    return c && c->isRootCanvas() ? c : nullptr;
}
}  // namespace

// Lets code move the Transform directly. written_ holds the local position applyLayout() last set;
// any difference is added to anchoredPosition_. If layout wrote x = 100 and the Transform now says
// 110, the anchored x grows by 10. Before the first layout there is nothing to compare with.
void RectTransform::syncFromTransform() const {
    if (!hasWritten_) return;
    Vec3 lp = transform().localPosition();
    if (lp.x != written_.x || lp.y != written_.y) {
        anchoredPosition_ += Vec2{lp.x - written_.x, lp.y - written_.y};
        written_ = {lp.x, lp.y};
    }
}

Vec2 RectTransform::anchoredPosition() const {
    syncFromTransform();
    return anchoredPosition_;
}

void RectTransform::setAnchoredPosition(Vec2 v) {
    // Absorbs a pending direct move first, so that v replaces it. Otherwise the next sync would
    // add that move on top of v.
    syncFromTransform();
    anchoredPosition_ = v;
}

void RectTransform::place(Vec2 aMin, Vec2 aMax, Vec2 pv, Vec2 pos, Vec2 size) {
    anchorMin_ = aMin;
    anchorMax_ = aMax;
    pivot_ = pv;
    setAnchoredPosition(pos);
    sizeDelta_ = size;
}

// The same point serves as both anchors and the pivot, so {1, 1} pins the rect's top right corner
// to the parent's.
void RectTransform::placeAt(Vec2 a, Vec2 pos, Vec2 size) { place(a, a, a, pos, size); }

// An inset of 10 makes the rect 20 smaller than its parent on each axis, and the central pivot
// splits that into 10 per side.
void RectTransform::stretch(float inset) { place({0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-2 * inset, -2 * inset}); }

Rect RectTransform::rect() const {
    Vec2 size;
    // A root canvas ignores its anchors and takes its size from the screen, centred on its origin.
    if (Canvas* c = rootCanvasOn(gameObject())) {
        size = c->size();
        return {-0.5f * size.x, -0.5f * size.y, size.x, size.y};
    }
    RectTransform* p = parentRect(*this);
    Vec2 ps = p ? p->rect().size() : Input::screenSize();
    // The anchors claim a share of the parent and sizeDelta_ is added to it. Anchors 0..1 in a
    // parent 400 wide with a sizeDelta of -20 give 380; with pivot 0.5 the rect then starts at x =
    // -190, since its origin is the pivot.
    size = Vec2{(anchorMax_.x - anchorMin_.x) * ps.x, (anchorMax_.y - anchorMin_.y) * ps.y} + sizeDelta_;
    return {-pivot_.x * size.x, -pivot_.y * size.y, size.x, size.y};
}

void RectTransform::setSizeWithCurrentAnchors(Axis axis, float size) {
    RectTransform* p = parentRect(*this);
    Vec2 ps = p ? p->rect().size() : Input::screenSize();
    // Solves the formula in rect() for sizeDelta_: to be 300 wide with anchors over all of a 400
    // wide parent, it becomes -100.
    if (axis == Axis::Horizontal) sizeDelta_.x = size - (anchorMax_.x - anchorMin_.x) * ps.x;
    else sizeDelta_.y = size - (anchorMax_.y - anchorMin_.y) * ps.y;
}

// The point, in the parent's coordinates, from which anchoredPosition_ is measured: the pivot's
// share of the way between the two anchors.
Vec2 RectTransform::referencePoint() const {
    RectTransform* p = parentRect(*this);
    Rect pr = p ? p->rect() : Rect{0, 0, Input::screenSize().x, Input::screenSize().y};
    Vec2 lo{pr.x + anchorMin_.x * pr.width, pr.y + anchorMin_.y * pr.height};
    Vec2 hi{pr.x + anchorMax_.x * pr.width, pr.y + anchorMax_.y * pr.height};
    return {lo.x + (hi.x - lo.x) * pivot_.x, lo.y + (hi.y - lo.y) * pivot_.y};
}

void RectTransform::applyLayout() {
    Transform& t = transform();
    if (Canvas* c = rootCanvasOn(gameObject())) {
        // Centre of the screen, scaled so world positions below are screen pixels.
        Vec2 s = Input::screenSize();
        float f = c->scaleFactor();
        t.setPosition({s.x * 0.5f, s.y * 0.5f, 0});
        t.setRotation(Quat::identity());
        // Divides out the parent's scale, so the canvas ends up at scale f under a scaled parent
        // too. A parent scale near zero counts as 1 to avoid dividing by it.
        Vec3 ps = t.parent() ? t.parent()->lossyScale() : Vec3::one();
        auto safe = [](float v) { return std::fabs(v) < 1e-6f ? 1.0f : v; };
        t.setLocalScale({f / safe(ps.x), f / safe(ps.y), f / safe(ps.z)});
        return;
    }
    // Must come before the local position is overwritten, or a direct move of the Transform would
    // be lost.
    syncFromTransform();
    Vec2 local = referencePoint() + anchoredPosition_;
    Vec3 lp = t.localPosition();
    t.setLocalPosition({local.x, local.y, lp.z});
    written_ = local;
    hasWritten_ = true;
}

std::array<Vec2, 4> RectTransform::worldCorners() const {
    std::vector<RectTransform*> chain;
    for (RectTransform* r = const_cast<RectTransform*>(this); r; r = parentRect(*r)) chain.push_back(r);
    // Goes from the outermost rect down, because each position depends on the parent's. arrange()
    // runs before the next rect in the chain is placed, since it sets the children's anchors and
    // positions and may resize the group. Siblings outside the chain do not get their transforms
    // updated.
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        if (auto* lg = (*it)->gameObject().getComponent<LayoutGroup>(); lg && lg->isActiveAndEnabled()) lg->arrange();
        (*it)->applyLayout();
    }
    return detail::cornersNoLayout(*this);
}

Rect RectTransform::screenRect() const {
    auto c = worldCorners();
    // Grows a box around all four corners, so a rotated rect gives its upright bounding box: a 10
    // by 10 square turned 45 degrees reports about 14.1 by 14.1.
    Vec2 lo = c[0], hi = c[0];
    for (Vec2 p : c) {
        lo = {std::min(lo.x, p.x), std::min(lo.y, p.y)};
        hi = {std::max(hi.x, p.x), std::max(hi.y, p.y)};
    }
    return {lo.x, lo.y, hi.x - lo.x, hi.y - lo.y};
}

bool RectTransform::containsScreenPoint(Vec2 screen) const {
    // Only the layout pass is wanted here; containsNoLayout() reads the transforms it leaves
    // behind.
    worldCorners();
    return detail::containsNoLayout(*this, screen);
}

Canvas* RectTransform::canvas() const {
    Canvas* found = nullptr;
    // Does not stop at the first hit, so the outermost canvas wins over nested ones.
    for (const Transform* t = &transform(); t; t = t->parent())
        if (auto* c = t->gameObject().getComponent<Canvas>()) found = c;
    return found;
}

// ---- Canvas ----------------------------------------------------------------------------------------------

float Canvas::scaleFactor() const {
    // A nested canvas has no scale of its own and takes that of its root.
    if (!isRootCanvas()) {
        for (const Transform* t = transform().parent(); t; t = t->parent())
            if (auto* c = t->gameObject().getComponent<Canvas>(); c && c->isRootCanvas()) return c->scaleFactor();
    }
    if (scaleMode == ScaleMode::ConstantPixelSize) return constantScale_;
    Vec2 s = Input::screenSize();
    float rw = std::max(referenceResolution.x, 1.0f), rh = std::max(referenceResolution.y, 1.0f);
    // Blends the width and height ratios as logarithms, so doubling and halving weigh the same.
    // With a screen of 1600x600, a reference of 800x600 and a match of 0.5, lw is 1, lh is 0 and
    // the factor is 2^0.5, about 1.41.
    float lw = std::log2(s.x / rw), lh = std::log2(s.y / rh);
    return std::exp2(lw + (lh - lw) * mathf::clamp01(matchWidthOrHeight));
}

void Canvas::setScaleFactor(float f) {
    // In the other mode scaleFactor() ignores constantScale_, so the mode has to change too. The
    // lower bound keeps size() from dividing by zero.
    scaleMode = ScaleMode::ConstantPixelSize;
    constantScale_ = f > 1e-4f ? f : 1e-4f;
}

bool Canvas::isRootCanvas() const {
    for (const Transform* t = transform().parent(); t; t = t->parent())
        if (t->gameObject().getComponent<Canvas>()) return false;
    return true;
}

// For a root this is the screen in canvas units: 1600 pixels at factor 2 are 800. It must not ask
// the root's RectTransform, whose rect() calls back here.
Vec2 Canvas::size() const {
    if (!isRootCanvas()) {
        if (auto* rt = gameObject().getComponent<RectTransform>()) return rt->rect().size();
    }
    return Input::screenSize() / scaleFactor();
}

// Registered only between onEnable and onDisable, so all() lists no disabled canvas.
void Canvas::onEnable() { registryOf<Canvas>().add(this); }
void Canvas::onDisable() { registryOf<Canvas>().remove(this); }
const std::vector<Canvas*>& Canvas::all() { return registryOf<Canvas>().items(); }

// ---- LayoutGroup -------------------------------------------------------------------------------------------

void LayoutGroup::arrange() {
    auto* self = gameObject().getComponent<RectTransform>();
    if (!self) return;
    bool vertical = axis == RectTransform::Axis::Vertical;
    float cursor = vertical ? paddingTop : paddingLeft;
    int placed = 0;
    for (Transform* ch : transform().children()) {
        GameObject& g = ch->gameObject();
        // Inactive children, and those without a RectTransform, take up no room and no spacing.
        if (!g.activeSelf()) continue;
        auto* rt = g.getComponent<RectTransform>();
        if (!rt) continue;
        Vec2 pv = rt->pivot();
        if (vertical) {
            float h = rt->rect().height;
            if (controlCrossSize) {
                rt->setAnchors({0, 1}, {1, 1});
                rt->setSizeDelta({-(paddingLeft + paddingRight), rt->sizeDelta().y});
                // With padding 10 left and 20 right, pivot 0.5 and a parent 400 wide, the width is
                // 370 and x is 5 - 10 = -5, which leaves the wanted 10 and 20 at the sides. The y
                // value is negative because the anchors sit at the parent's top and the cursor
                // counts downwards.
                rt->setAnchoredPosition({paddingLeft * (1 - pv.x) - paddingRight * pv.x, -(cursor + (1 - pv.y) * h)});
            } else {
                float w = rt->rect().width;
                rt->setAnchors({0, 1}, {0, 1});
                rt->setAnchoredPosition({paddingLeft + pv.x * w, -(cursor + (1 - pv.y) * h)});
            }
            cursor += h + spacing;
        } else {
            float w = rt->rect().width;
            if (controlCrossSize) {
                rt->setAnchors({0, 0}, {0, 1});
                rt->setSizeDelta({rt->sizeDelta().x, -(paddingTop + paddingBottom)});
                // The cross axis follows the rule of the vertical case, with the bottom padding in
                // the place of the left one.
                rt->setAnchoredPosition({cursor + pv.x * w, paddingBottom * (1 - pv.y) - paddingTop * pv.y});
            } else {
                float h = rt->rect().height;
                rt->setAnchors({0, 1}, {0, 1});
                rt->setAnchoredPosition({cursor + pv.x * w, -(paddingTop + (1 - pv.y) * h)});
            }
            cursor += w + spacing;
        }
        ++placed;
    }
    if (fitContent) {
        // The cursor has one spacing too many after the last child. Three children 40 high with
        // spacing 5 and padding 10 at both ends leave it at 145, and the total is 145 - 5 + 10 =
        // 150.
        float total = cursor - (placed ? spacing : 0) + (vertical ? paddingBottom : paddingRight);
        self->setSizeWithCurrentAnchors(vertical ? RectTransform::Axis::Vertical : RectTransform::Axis::Horizontal, total);
    }
}

}  // namespace engine
