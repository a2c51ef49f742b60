// Objects, transforms, components and layers.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>

#include "engine/core/world.h"
#include "platform/process_wide.h"

namespace engine {

// ---- programmer mistakes ----------------------------------------------------------------

namespace {
void defaultFail(const char* message) {
    std::fprintf(stderr, "vantori: %s\n", message);
    std::fflush(stderr);
    std::abort();
}
void (*failHandler)(const char*) = defaultFail;
}  // namespace

// Does not return to the caller. A handler can leave only by throwing or by ending the process.
void fail(const char* message) {
    failHandler(message);
    std::abort();  // a handler that returns still ends the call
}
void setFailHandler(void (*handler)(const char*)) { failHandler = handler ? handler : defaultFail; }

namespace detail {
Object* resolve(ObjectId id) { return World::get().resolve(id); }
const std::vector<Component*>& allComponents() { return World::get().components; }
}  // namespace detail

// ---- Object -------------------------------------------------------------------------------

Object::Object() { id_ = World::get().registerObject(this); }
// Runs after the derived destructors, so ~Component can still use id().
Object::~Object() { World::get().unregisterObject(id_); }

// ---- Layers -------------------------------------------------------------------------------

namespace {
struct LayerNames {
    std::string names[32] = {"Default", "TransparentFX", "Ignore Raycast", "", "Water", "UI"};
};
/// Back to the built-in names with every Engine::reset(); scenes name their own layers.
std::string& layerName(int layer) {
    static ProcessWide<LayerNames> layers;
    // The mask keeps the index inside the array, but it would turn -1 into 31, so the public
    // functions check the range first.
    return layers->names[layer & 31];
}
}  // namespace

// If two layers share a name, the lower index wins. Empty names are refused because unnamed layers
// hold an empty string.
int Layers::nameToLayer(const std::string& name) {
    if (name.empty()) return -1;
    for (int i = 0; i < 32; ++i)
        if (layerName(i) == name) return i;
    return -1;
}
std::string Layers::layerToName(int layer) { return layer < 0 || layer > 31 ? "" : layerName(layer); }
void Layers::setName(int layer, const std::string& name) {
    if (layer >= 0 && layer < 32) layerName(layer) = name;
}
// Sets one bit per known layer and ignores unknown names: "Default" and "UI" give 1 + 32 = 33.
int Layers::mask(std::initializer_list<const char*> names) {
    int m = 0;
    for (const char* n : names) {
        int l = nameToLayer(n);
        if (l >= 0) m |= 1 << l;
    }
    return m;
}

// ---- Transform ----------------------------------------------------------------------------

std::uint64_t Transform::clock_ = 0;

// A root's local value is its world value. A child caches the result with the clock_ value at
// which it was computed, and unchangedSince tells whether it still holds. Code that changes a
// local value or the parent must call touch() afterwards, as the setters here do.
Vec3 Transform::position() const {
    if (!parent_) return localPosition_;
    if (!unchangedSince(positionTick_)) {
        worldPosition_ = parent_->transformPoint(localPosition_);
        positionTick_ = clock_;
    }
    return worldPosition_;
}

Quat Transform::rotation() const {
    if (!parent_) return localRotation_;
    if (!unchangedSince(rotationTick_)) {
        // Normalized at each level so rounding errors do not grow down a deep hierarchy.
        worldRotation_ = (parent_->rotation() * localRotation_).normalized();
        rotationTick_ = clock_;
    }
    return worldRotation_;
}

Quat Transform::inverseRotation() const {
    if (!parent_) return localInverse();
    if (!unchangedSince(inverseTick_)) {
        worldInverse_ = rotation().inverse();
        inverseTick_ = clock_;
    }
    return worldInverse_;
}

// Multiplies the scales per axis and ignores rotation, so it is only approximate under a rotated
// parent with uneven scale.
Vec3 Transform::lossyScale() const {
    if (!parent_) return localScale_;
    if (!unchangedSince(scaleTick_)) {
        worldScale_ = Vec3::scale(parent_->lossyScale(), localScale_);
        scaleTick_ = clock_;
    }
    return worldScale_;
}

// Scales, rotates, then moves, and hands the result up to the parent. With scale 2, no rotation
// and position (5,0,0), the point (1,0,0) becomes (7,0,0).
Vec3 Transform::transformPoint(Vec3 local) const {
    Vec3 p = localPosition_ + localRotation_ * Vec3::scale(localScale_, local);
    return parent_ ? parent_->transformPoint(p) : p;
}

// Undoes transformPoint in reverse order, starting with the outermost parent: (7,0,0) in that
// example returns to (1,0,0).
Vec3 Transform::inverseTransformPoint(Vec3 world) const {
    Vec3 p = parent_ ? parent_->inverseTransformPoint(world) : world;
    Vec3 d = localInverse() * (p - localPosition_);
    // An axis scaled to zero cannot be inverted; it yields 0 instead of infinity or NaN.
    auto safeDiv = [](float a, float b) { return std::fabs(b) < 1e-12f ? 0.0f : a / b; };
    return {safeDiv(d.x, localScale_.x), safeDiv(d.y, localScale_.y), safeDiv(d.z, localScale_.z)};
}

void Transform::setPosition(Vec3 world) {
    localPosition_ = parent_ ? parent_->inverseTransformPoint(world) : world;
    touch();
}

void Transform::setRotation(Quat world) {
    world = world.normalized();
    // World rotation is parent times local, so the local one is the parent's inverse times world.
    localRotation_ = parent_ ? (parent_->inverseRotation() * world).normalized() : world;
    touch();
}

void Transform::translate(Vec3 delta, Space space) {
    // In Self space the delta is rotated but not scaled, so its length is in world units whatever
    // the object's scale.
    setPosition(position() + (space == Space::Self ? rotation() * delta : delta));
}

void Transform::rotate(Vec3 e, Space space) {
    Quat q = Quat::euler(e);
    if (space == Space::Self) {
        // Multiplying on the right turns about the object's own axes; the other branch multiplies
        // on the left to turn about the world axes.
        localRotation_ = (localRotation_ * q).normalized();
        touch();
    } else {
        setRotation(q * rotation());
    }
}

void Transform::rotate(Vec3 axis, float degrees, Space space) {
    Quat q = Quat::angleAxis(degrees, axis);
    if (space == Space::Self) {
        localRotation_ = (localRotation_ * q).normalized();
        touch();
    } else {
        setRotation(q * rotation());
    }
}

void Transform::lookAt(Vec3 worldPoint, Vec3 worldUp) {
    Vec3 d = worldPoint - position();
    // A point at the object's own position gives no direction, so the rotation stays as it is.
    if (d.sqrLength() < 1e-12f) return;
    setRotation(Quat::lookRotation(d, worldUp));
}

// A null parent makes this a root. With worldPositionStays the world pose is kept and new local
// values are derived from it; otherwise the local values stay and the object moves with its new
// parent.
void Transform::setParent(Transform* parent, bool worldPositionStays) {
    if (parent == parent_) return;
    // Starts at the new parent itself, so making an object its own parent is refused as well.
    for (Transform* p = parent; p; p = p->parent_)
        if (p == this) {
            Log::error("setParent: '" + owner_.name() + "' cannot become a child of its own descendant");
            return;
        }
    // Read before parent_ changes, because afterwards these getters work through the new parent.
    Vec3 wp = position();
    Quat wr = rotation();
    Vec3 ws = lossyScale();
    if (parent_) {
        auto& sib = parent_->children_;
        sib.erase(std::remove(sib.begin(), sib.end(), this), sib.end());
    }
    parent_ = parent;
    // The cached world values belong to the old parent, so they must expire even if no local value
    // changes.
    touch();
    if (parent_) {
        parent_->children_.push_back(this);
        owner_.scene_ = parent_->owner_.scene_;
    }
    if (worldPositionStays) {
        setPosition(wp);
        setRotation(wr);
        Vec3 ps = parent_ ? parent_->lossyScale() : Vec3::one();
        // Under a parent scale near zero the world scale is taken as the local one. Otherwise
        // world scale 2 under parent scale 4 gives local scale 0.5.
        auto safeDiv = [](float a, float b) { return std::fabs(b) < 1e-12f ? a : a / b; };
        localScale_ = {safeDiv(ws.x, ps.x), safeDiv(ws.y, ps.y), safeDiv(ws.z, ps.z)};
        touch();
    }
    // The new parent may be active where the old one was not, or the reverse, so the effective
    // state is worked out again.
    World::get().refreshActive(owner_, parent_ ? parent_->owner_.activeInHierarchy() : true);
}

Transform& Transform::root() {
    Transform* t = this;
    while (t->parent_) t = t->parent_;
    return *t;
}

Transform* Transform::child(int index) const {
    if (index < 0 || index >= static_cast<int>(children_.size())) return nullptr;
    return children_[static_cast<size_t>(index)];
}

int Transform::siblingIndex() const {
    if (!parent_) {
        auto roots = World::get().rootsOf(owner_.scene());
        for (size_t i = 0; i < roots.size(); ++i)
            if (roots[i] == &owner_) return static_cast<int>(i);
        return 0;
    }
    auto& sib = parent_->children_;
    return static_cast<int>(std::find(sib.begin(), sib.end(), this) - sib.begin());
}

void Transform::setSiblingIndex(int index) {
    if (!parent_) return;  // root order is creation order
    auto& sib = parent_->children_;
    sib.erase(std::remove(sib.begin(), sib.end(), this), sib.end());
    // Clamped after the removal, so the index counts the other siblings: with three children, 10
    // becomes 2, the last place.
    index = std::clamp(index, 0, static_cast<int>(sib.size()));
    sib.insert(sib.begin() + index, this);
}

// Follows names separated by slashes through direct children, so "Arm/Hand" finds Hand under Arm.
// The first child with a matching name is taken without trying later ones of the same name.
// Inactive children are found too, and an empty path returns this transform.
Transform* Transform::find(std::string_view path) const {
    const Transform* t = this;
    while (!path.empty()) {
        size_t slash = path.find('/');
        std::string_view part = path.substr(0, slash);
        const Transform* next = nullptr;
        for (Transform* c : t->children_)
            if (c->owner_.name() == part) { next = c; break; }
        if (!next) return nullptr;
        t = next;
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    }
    return const_cast<Transform*>(t);
}

// A transform counts as a child of itself.
bool Transform::isChildOf(const Transform& other) const {
    for (const Transform* p = this; p; p = p->parent_)
        if (p == &other) return true;
    return false;
}

// ---- GameObject -----------------------------------------------------------------------------

GameObject::GameObject(std::string name) : name_(std::move(name)) {}

GameObject::~GameObject() = default;

GameObject& GameObject::create(const std::string& name) { return World::get().newObject(name, nullptr); }

GameObject& GameObject::create(const std::string& name, Transform& parent) {
    return World::get().newObject(name, &parent);
}

// activeSelf_ is only the object's own flag. Whether it is really active also depends on its
// parents, so the parent's state is passed along.
void GameObject::setActive(bool active) {
    if (activeSelf_ == active) return;
    activeSelf_ = active;
    Transform* p = transform_.parent();
    World::get().refreshActive(*this, p ? p->gameObject().activeInHierarchy() : true);
}

// The unique_ptr gives up ownership here; the raw pointer is handed to the world.
Component& GameObject::attach(std::unique_ptr<Component> c, unsigned hookMask) {
    Component* raw = c.release();
    World::get().attachComponent(*this, raw, hookMask);
    return *raw;
}

namespace {
/// Message handlers by component; few components have any, so they live beside them.
std::multimap<std::uint32_t, std::pair<ObjectId, std::pair<std::string, std::function<void()>>>>& messageTable() {
    static std::multimap<std::uint32_t, std::pair<ObjectId, std::pair<std::string, std::function<void()>>>> t;
    return t;
}
}  // namespace

bool GameObject::sendMessage(const std::string& message) {
    bool handled = false;
    // The functions are copied out before any runs, because a handler may register messages or
    // destroy components and so change the table being walked.
    std::vector<std::function<void()>> calls;
    for (Component* c : components_) {
        // The table is keyed by the id's index alone, so entries of another id can share the
        // range; the full id is compared below.
        auto [lo, hi] = messageTable().equal_range(c->id().index);
        for (auto it = lo; it != hi; ++it)
            if (it->second.first == c->id() && it->second.second.first == message) calls.push_back(it->second.second.second);
    }
    for (auto& fn : calls) {
        fn();
        handled = true;
    }
    return handled;
}

void GameObject::destroy() { World::get().markDoomed(*this); }

namespace {
/// Active, and neither it nor a parent is marked for destruction.
bool findable(const GameObject* g) {
    if (!g || !g->activeInHierarchy()) return false;
    for (const Transform* t = &g->transform(); t; t = t->parent())
        if (t->gameObject().isDoomed()) return false;
    return true;
}
}  // namespace

// Returns the first match in the world's object order, leaving out inactive and doomed objects.
GameObject* GameObject::find(std::string_view name) {
    for (GameObject* g : World::get().objects)
        if (findable(g) && g->name() == name) return g;
    return nullptr;
}

GameObject* GameObject::findWithTag(std::string_view tag) {
    for (GameObject* g : World::get().objects)
        if (findable(g) && g->tag() == tag) return g;
    return nullptr;
}

std::vector<GameObject*> GameObject::findGameObjectsWithTag(std::string_view tag) {
    std::vector<GameObject*> out;
    for (GameObject* g : World::get().objects)
        if (findable(g) && g->tag() == tag) out.push_back(g);
    return out;
}

// Moves the whole hierarchy to the persistent scene, starting at the root even when called on a
// child, so a tree is not split between scenes.
void GameObject::dontDestroyOnLoad() {
    World& w = World::get();
    Transform& r = transform_.root();
    std::vector<GameObject*> stack{&r.gameObject()};
    while (!stack.empty()) {
        GameObject* g = stack.back();
        stack.pop_back();
        g->scene_ = w.persistent.get();
        for (Transform* c : g->transform_.children()) stack.push_back(&c->gameObject());
    }
}

// ---- Component --------------------------------------------------------------------------------

Component::~Component() {
    // Removes this component's message handlers, so sendMessage cannot reach a destroyed component
    // through them.
    auto [lo, hi] = messageTable().equal_range(id().index);
    // erase returns the next iterator, so the loop must not advance again after it.
    for (auto it = lo; it != hi;) it = it->second.first == id() ? messageTable().erase(it) : std::next(it);
}

// ---- the component pool ----
//
// Size classes of 16 bytes up to 1 KiB, each carved from 64 KiB blocks and recycled through
// a free list. Larger components use the global heap.
//
// Under the address sanitizer every component comes from the global heap instead: a recycled
// slot would hide a use after free (a raw pointer to a destroyed component), while the
// sanitizer's own heap reports it.
#if defined(__SANITIZE_ADDRESS__)
#define VANTORI_COMPONENT_POOL 0
#else
#define VANTORI_COMPONENT_POOL 1
#endif

namespace {
// The class number is the size in grains, which runs up to 1024 / 16 = 64; the arrays therefore
// have 65 entries.
constexpr std::size_t kGrain = 16, kMaxPooled = 1024, kBlock = 64 * 1024;
struct Pool {
    std::vector<void*> free[kMaxPooled / kGrain + 1];
    char* cursor[kMaxPooled / kGrain + 1] = {};
    std::size_t left[kMaxPooled / kGrain + 1] = {};
};
Pool& pool() {
    static Pool* p = new Pool;  // never freed: components may outlive static destruction order
    return *p;
}
}  // namespace

// Rounds up to a class: 40 bytes give (40 + 15) / 16 = 3, a slot of 48 bytes. Freed slots are
// reused before a block is cut further.
void* Component::operator new(std::size_t size) {
    if (!VANTORI_COMPONENT_POOL || size > kMaxPooled) return ::operator new(size);
    std::size_t cls = (size + kGrain - 1) / kGrain;
    Pool& p = pool();
    if (!p.free[cls].empty()) {
        void* m = p.free[cls].back();
        p.free[cls].pop_back();
        return m;
    }
    std::size_t bytes = cls * kGrain;
    // A tail smaller than one slot is left behind: a block holds 1365 slots of 48 bytes, with 16
    // bytes over.
    if (p.left[cls] < bytes) {
        p.cursor[cls] = static_cast<char*>(::operator new(kBlock));
        p.left[cls] = kBlock;
    }
    void* m = p.cursor[cls];
    p.cursor[cls] += bytes;
    p.left[cls] -= bytes;
    return m;
}

// The size must be the one given to operator new, since it alone selects the heap or the free
// list. Deleting through a base pointer needs a virtual destructor for that.
void Component::operator delete(void* m, std::size_t size) noexcept {
    if (!m) return;
    if (!VANTORI_COMPONENT_POOL || size > kMaxPooled) {
        ::operator delete(m);
        return;
    }
    pool().free[(size + kGrain - 1) / kGrain].push_back(m);
}

void Component::setEnabled(bool e) {
    if (enabled_ == e) return;
    enabled_ = e;
    // Only the flag changes while the owner is missing or inactive or the component has not
    // awoken; there is no activation to run or undo yet.
    if (!owner_ || !owner_->activeInHierarchy() || !awoken_) return;
    World& w = World::get();
    if (e) w.activateComponent(*this);
    else w.deactivateComponent(*this, false);
}

void Component::destroy() { World::get().markDoomed(*this); }

// The full id is stored beside the index so that sendMessage and the destructor can tell owners
// apart. Registering a name twice keeps both functions, and sendMessage calls both.
void Component::registerMessage(const std::string& name, std::function<void()> fn) {
    messageTable().emplace(id().index, std::make_pair(id(), std::make_pair(name, std::move(fn))));
}

}  // namespace engine
