// Scene objects, transforms, components and checked handles.
//
// Sections:
//   Ref<T>       checked handle that reads as empty once its target is destroyed
//   Object       base of everything a scene can destroy
//   Transform    local pose, parent, ordered children, world queries
//   GameObject   name, tag, layer, activation, components
//   Component    the lifecycle hooks
//
// Lifecycle rules (the game relies on each of them; tests/core/lifecycle_test.cpp checks them):
//  1. awake runs once per component, when its object is first active in the hierarchy:
//     synchronously inside the call that made it so (addComponent on an active object,
//     setActive(true), instantiate of an active template). Inside a scene build or a template
//     build all components are collected and woken together when the build ends, ordered by
//     executionOrder() and then by creation, so every awake of a scene runs before any start.
//  2. onEnable runs right after awake on the same component (when it is enabled), and again
//     on every later activation of the object or enabling of the component.
//  3. start runs once, after awake and after the code that created the component has
//     returned, before the component's first fixedUpdate/update/lateUpdate. A component
//     that is disabled when its turn comes starts when it is first enabled.
//  4. update / lateUpdate run once per frame, fixedUpdate once per physics step, for enabled
//     components of objects active in the hierarchy, in executionOrder() then creation order.
//     A hook a component does not override costs nothing.
//  5. onDisable runs when an awake, enabled component stops being active and enabled:
//     component disabled, object (or a parent) deactivated, object destroyed.
//  6. onDestroy runs when an awake component is destroyed (alone, with its object, or with
//     its scene). Disable/destroy hooks of a component that never woke do not run.
//  7. destroy() is deferred to the end of the frame; the object stays a child, keeps its
//     components and stays usable until then; destroying it again is harmless. Scene-wide
//     lookups (find by name, tag or type) skip objects marked for destruction and inactive
//     objects. A Ref reads as empty once the end-of-frame destruction has happened.
//  8. Deactivating an object stops the sequences of its components (as does destroying
//     them); delayed and repeated calls survive deactivation and die with the component.
//  9. Structure changes during a frame (destroy, create, re-parent, add component) never
//     disturb the iteration in progress: a component added during update first ticks in the
//     next phase that runs after its start.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/math.h"

namespace engine {

class Object;
class GameObject;
class Component;
class Scene;
struct Collision;
class Collider;

/// Reports a programmer mistake through one replaceable handler (default: log and abort).
[[noreturn]] void fail(const char* message);
void setFailHandler(void (*handler)(const char* message));

// ---- checked handles -------------------------------------------------------------------

struct ObjectId {
    std::uint32_t index = 0;
    std::uint32_t generation = 0;
    bool operator==(const ObjectId&) const = default;
};

namespace detail {
Object* resolve(ObjectId id);
}

/// A checked handle: reads as empty (nullptr) once the target has been destroyed.
template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* p);
    Ref(T& p) : Ref(&p) {}
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    Ref(const Ref<U>& o) : Ref(o.get()) {}

    T* get() const { return id_.index ? static_cast<T*>(detail::resolve(id_)) : nullptr; }
    T* operator->() const {
        T* p = get();
        if (!p) fail("Ref: the object this handle names has been destroyed or was never set. Check the handle (if (ref)) before using it.");
        return p;
    }
    T& operator*() const { return *operator->(); }
    explicit operator bool() const { return get() != nullptr; }
    bool operator==(const Ref& o) const { return get() == o.get(); }
    bool operator==(std::nullptr_t) const { return get() == nullptr; }
    ObjectId id() const { return id_; }
    void reset() { id_ = {}; }

private:
    ObjectId id_{};
};

// ---- Object ----------------------------------------------------------------------------

class Object {
public:
    Object();
    virtual ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    ObjectId id() const { return id_; }
    /// True once destroy() was asked for (the object goes at the end of the frame).
    bool isDoomed() const { return doomed_; }

private:
    friend class World;
    ObjectId id_;

protected:
    bool doomed_ = false;
    bool dead_ = false;  ///< hooks have run and its handles read empty; freed at compaction
};

template <class T>
Ref<T>::Ref(T* p) {
    if (p) id_ = static_cast<const Object*>(p)->id();
}

// ---- Transform ---------------------------------------------------------------------------

enum class Space { Self, World };

/// Position, rotation and scale of a scene object, relative to its parent.
class Transform {
public:
    explicit Transform(GameObject& owner) : owner_(owner) {}

    GameObject& gameObject() const { return owner_; }

    Vec3 localPosition() const { return localPosition_; }
    Quat localRotation() const { return localRotation_; }
    Vec3 localScale() const { return localScale_; }
    void setLocalPosition(Vec3 p) { localPosition_ = p; touch(); }
    /// Stored normalised; the all-zero quaternion means no turn.
    void setLocalRotation(Quat q) { localRotation_ = q.normalized(); touch(); }
    void setLocalScale(Vec3 s) { localScale_ = s; touch(); }
    Vec3 localEulerAngles() const { return localRotation_.eulerAngles(); }
    void setLocalEulerAngles(Vec3 e) { localRotation_ = Quat::euler(e); touch(); }

    Vec3 position() const;
    Quat rotation() const;
    /// The product of the scales up the hierarchy (exact when no parent is rotated and
    /// non-uniformly scaled at once).
    Vec3 lossyScale() const;
    void setPosition(Vec3 world);
    void setRotation(Quat world);
    Vec3 eulerAngles() const { return rotation().eulerAngles(); }
    void setEulerAngles(Vec3 e) { setRotation(Quat::euler(e)); }
    void setPositionAndRotation(Vec3 p, Quat q) { setPosition(p); setRotation(q); }

    Vec3 forward() const { return rotation() * Vec3::forward(); }
    Vec3 right() const { return rotation() * Vec3::right(); }
    Vec3 up() const { return rotation() * Vec3::up(); }
    /// Turns the object so its forward points along `dir` (world up as up).
    void setForward(Vec3 dir) { setRotation(Quat::lookRotation(dir, Vec3::up())); }

    Vec3 transformPoint(Vec3 local) const;
    Vec3 inverseTransformPoint(Vec3 world) const;
    Vec3 transformDirection(Vec3 local) const { return rotation() * local; }
    Vec3 inverseTransformDirection(Vec3 world) const { return inverseRotation() * world; }

    void translate(Vec3 delta, Space space = Space::Self);
    /// Turns by Euler angles (degrees) about the object's own axes or the world axes.
    void rotate(Vec3 eulerDegrees, Space space = Space::Self);
    void rotate(Vec3 axis, float degrees, Space space = Space::Self);
    void lookAt(Vec3 worldPoint, Vec3 worldUp = Vec3::up());

    Transform* parent() const { return parent_; }
    /// Moves under `parent` (nullptr: to the root of the object's scene). With
    /// worldPositionStays the world pose is kept, otherwise the local pose is.
    void setParent(Transform* parent, bool worldPositionStays = true);
    Transform& root();
    int childCount() const { return static_cast<int>(children_.size()); }
    /// The child at `index`, nullptr when out of range.
    Transform* child(int index) const;
    const std::vector<Transform*>& children() const { return children_; }
    int siblingIndex() const;
    void setSiblingIndex(int index);
    void setAsFirstSibling() { setSiblingIndex(0); }
    void setAsLastSibling() { setSiblingIndex(1 << 30); }
    /// Direct child by name, or a path "a/b/c" of names below this one.
    Transform* find(std::string_view path) const;
    bool isChildOf(const Transform& other) const;

private:
    friend class GameObject;
    friend class World;
    /// Every change of the local pose or of the parent stamps the transform with a new tick.
    void touch() { changed_ = ++clock_; }
    /// rotation().inverse() and localRotation_.inverse(), kept as the poses are.
    Quat inverseRotation() const;
    Quat localInverse() const {
        if (localInverseTick_ != changed_ + 1) {
            localInverse_ = localRotation_.inverse();
            localInverseTick_ = changed_ + 1;
        }
        return localInverse_;
    }
    /// Whether nothing from here up to the root changed after the tick `stamp` (0: never).
    bool unchangedSince(std::uint64_t stamp) const {
        if (stamp == 0) return false;
        for (const Transform* t = this; t; t = t->parent_)
            if (t->changed_ > stamp) return false;
        return true;
    }

    GameObject& owner_;
    Vec3 localPosition_{};
    Quat localRotation_{};
    Vec3 localScale_{1, 1, 1};
    Transform* parent_ = nullptr;
    std::vector<Transform*> children_;
    // The world pose as last computed, each valid while unchangedSince its tick. They hold
    // exactly what computing them again would give.
    std::uint64_t changed_ = 0;
    mutable std::uint64_t positionTick_ = 0;
    mutable std::uint64_t rotationTick_ = 0;
    mutable std::uint64_t scaleTick_ = 0;
    mutable std::uint64_t inverseTick_ = 0;
    mutable std::uint64_t localInverseTick_ = 0;  ///< changed_ + 1 when localInverse_ is its own
    mutable Vec3 worldPosition_{};
    mutable Quat worldRotation_{};
    mutable Vec3 worldScale_{1, 1, 1};
    mutable Quat worldInverse_{};
    mutable Quat localInverse_{};
    static std::uint64_t clock_;  ///< ticks of the main thread, the only one with scenes
};

// ---- GameObject ----------------------------------------------------------------------------

/// Layer numbers 0..31 with names. The defaults are registered at start-up; content adds more.
class Layers {
public:
    static int nameToLayer(const std::string& name);   ///< -1 when unknown
    static std::string layerToName(int layer);          ///< "" when unnamed
    static void setName(int layer, const std::string& name);
    static int mask(std::initializer_list<const char*> names);
};

class GameObject final : public Object {
public:
    /// A new, active, empty object at the root of the active scene (or of the scene being
    /// built). Owned by the engine; hold it through Ref<GameObject>.
    static GameObject& create(const std::string& name = "GameObject");
    /// As create(), under `parent` with a zero local pose.
    static GameObject& create(const std::string& name, Transform& parent);

    const std::string& name() const { return name_; }
    void setName(std::string n) { name_ = std::move(n); }
    const std::string& tag() const { return tag_; }
    void setTag(std::string t) { tag_ = std::move(t); }
    bool compareTag(std::string_view t) const { return tag_ == t; }
    int layer() const { return layer_; }
    void setLayer(int l) { layer_ = l & 31; }
    Transform& transform() { return transform_; }
    const Transform& transform() const { return transform_; }
    Scene* scene() const { return scene_; }

    bool activeSelf() const { return activeSelf_; }
    bool activeInHierarchy() const { return activeInHierarchy_; }
    void setActive(bool active);

    /// Adds a component. On an active object it wakes (and enables) inside this call.
    template <class T, class... Args>
    T& addComponent(Args&&... args);
    /// First component of type T (or derived), nullptr when none. Components marked for
    /// destruction are still found until they go.
    template <class T> T* getComponent() const;
    template <class T> std::vector<T*> getComponents() const;
    /// This object first, then its children depth-first in order.
    template <class T> T* getComponentInChildren(bool includeInactive = false) const;
    template <class T> std::vector<T*> getComponentsInChildren(bool includeInactive = false) const;
    template <class T> T* getComponentInParent() const;
    const std::vector<Component*>& components() const { return components_; }

    /// Runs the named message handlers (Component::registerMessage) of this object's
    /// components at once. Returns false when none handled it.
    bool sendMessage(const std::string& message);

    /// Marks this object (with its children and components) for destruction at the end of
    /// the frame.
    void destroy();

    // Scene-wide lookups over active objects not marked for destruction, in creation order.
    static GameObject* find(std::string_view name);
    static GameObject* findWithTag(std::string_view tag);
    static std::vector<GameObject*> findGameObjectsWithTag(std::string_view tag);

    /// Keeps this root object alive across single scene loads.
    void dontDestroyOnLoad();

private:
    friend class World;
    friend class Component;
    friend class Transform;
    explicit GameObject(std::string name);
    ~GameObject() override;
    Component& attach(std::unique_ptr<Component> c, unsigned hookMask);
    template <class T> void collect(std::vector<T*>& out, bool includeInactive, bool firstOnly) const;

    std::string name_;
    std::string tag_ = "Untagged";
    int layer_ = 0;
    bool activeSelf_ = true;
    bool activeInHierarchy_ = false;
    Scene* scene_ = nullptr;
    Transform transform_{*this};
    std::vector<Component*> components_;
};

// ---- Component --------------------------------------------------------------------------------

namespace detail {
enum HookBits : unsigned {
    HookUpdate = 1,
    HookFixedUpdate = 2,
    HookLateUpdate = 4,
    // The contact handlers: the physics world calls a component only for those its class overrides.
    HookTriggerEnter = 1 << 8,
    HookTriggerStay = 1 << 9,
    HookTriggerExit = 1 << 10,
    HookCollisionEnter = 1 << 11,
    HookCollisionStay = 1 << 12,
    HookCollisionExit = 1 << 13,
};
}

class SequenceHandle;
class Sequence;

/// Base of every behaviour. Override the hooks you need (publicly); the engine calls them
/// by the rules at the top of this file.
class Component : public Object {
public:
    Component() = default;
    ~Component() override;

    GameObject& gameObject() const { return *owner_; }
    Transform& transform() const { return owner_->transform(); }
    bool enabled() const { return enabled_; }
    void setEnabled(bool e);
    bool isActiveAndEnabled() const { return enabled_ && owner_ && owner_->activeInHierarchy(); }
    /// Marks this component for destruction at the end of the frame.
    void destroy();

    /// Lower runs earlier, in every hook and in the wake of a scene.
    virtual int executionOrder() const { return 0; }

    virtual void awake() {}
    virtual void onEnable() {}
    virtual void start() {}
    virtual void update() {}
    virtual void fixedUpdate() {}
    virtual void lateUpdate() {}
    virtual void onDisable() {}
    virtual void onDestroy() {}
    /// The application went to the background (true) or came back (false). Not sent at start.
    virtual void onApplicationPause(bool /*paused*/) {}
    // Contacts, delivered in the physics step to the components whose class overrides the
    // handler. `other` is the other collider.
    virtual void onTriggerEnter(Collider& /*other*/) {}
    virtual void onTriggerStay(Collider& /*other*/) {}
    virtual void onTriggerExit(Collider& /*other*/) {}
    virtual void onCollisionEnter(const Collision& /*c*/) {}
    virtual void onCollisionStay(const Collision& /*c*/) {}
    virtual void onCollisionExit(const Collision& /*c*/) {}
    /// For pointer events of the user interface: true for an interactable control that can be
    /// "the selected control" of a press (buttons, toggles, sliders, fields).
    virtual bool isSelectableControl() const { return false; }

    // ---- sequences (see platform/sequence.h) ----
    /// Starts a sequence owned by this component; it runs at once up to its first wait.
    /// Refused (with a log line) when the object is inactive; the handle is then empty.
    SequenceHandle startSequence(Sequence seq);
    void stopSequence(const SequenceHandle& h);
    void stopAllSequences();
    int runningSequenceCount() const;

    // ---- delayed and repeated calls (game time; never in the frame they were scheduled) ----
    void invoke(const std::string& name, float delaySeconds, std::function<void()> fn);
    void invokeRepeating(const std::string& name, float firstDelay, float period, std::function<void()> fn);
    void cancelInvoke(const std::string& name);
    void cancelInvoke();
    bool isInvoking(const std::string& name) const;
    bool isInvoking() const;

    /// A handler that GameObject::sendMessage(name) runs.
    void registerMessage(const std::string& name, std::function<void()> fn);

    /// False for a "bare" instance: one made with plain std::make_unique<T>() and kept by
    /// its class as a stand-in when no scene holds one. A bare instance gets no hooks, no
    /// sequences and no calls, and must not ask for its gameObject().
    bool isAttached() const { return owner_ != nullptr; }
    /// Whether the component's class overrides the hook (one of detail::HookBits).
    bool overridesHook(unsigned hook) const {
        return hook >= 256 ? (contactHooks_ & (hook >> 8)) != 0 : (hookMask_ & hook) != 0;
    }
    bool hasAwoken() const { return awoken_; }
    bool hasStarted() const { return started_; }

    // Components come from a pool of their own, so the per-frame walk over them reads
    // memory in order instead of hopping between objects.
    static void* operator new(std::size_t size);
    static void operator delete(void* p, std::size_t size) noexcept;

private:
    friend class GameObject;
    friend class World;
    // The flags first: they fit in the tail padding of Object, keeping components small.
    bool enabled_ = true;
    bool awoken_ = false;
    bool started_ = false;
    bool enabledCalled_ = false;  ///< onEnable ran without a matching onDisable
    bool queuedStart_ = false;
    bool queuedWake_ = false;
    std::uint8_t hookMask_ = 0;      ///< the frame hooks it overrides
    std::uint8_t contactHooks_ = 0;  ///< the contact handlers it overrides (HookBits >> 8)
    GameObject* owner_ = nullptr;
};

// ---- templates ---------------------------------------------------------------------------------

namespace detail {
template <class T>
constexpr unsigned hookMaskOf() {
    unsigned m = 0;
    if constexpr (!std::is_same_v<decltype(&T::update), decltype(&Component::update)>) m |= HookUpdate;
    if constexpr (!std::is_same_v<decltype(&T::fixedUpdate), decltype(&Component::fixedUpdate)>) m |= HookFixedUpdate;
    if constexpr (!std::is_same_v<decltype(&T::lateUpdate), decltype(&Component::lateUpdate)>) m |= HookLateUpdate;
    if constexpr (!std::is_same_v<decltype(&T::onTriggerEnter), decltype(&Component::onTriggerEnter)>) m |= HookTriggerEnter;
    if constexpr (!std::is_same_v<decltype(&T::onTriggerStay), decltype(&Component::onTriggerStay)>) m |= HookTriggerStay;
    if constexpr (!std::is_same_v<decltype(&T::onTriggerExit), decltype(&Component::onTriggerExit)>) m |= HookTriggerExit;
    if constexpr (!std::is_same_v<decltype(&T::onCollisionEnter), decltype(&Component::onCollisionEnter)>) m |= HookCollisionEnter;
    if constexpr (!std::is_same_v<decltype(&T::onCollisionStay), decltype(&Component::onCollisionStay)>) m |= HookCollisionStay;
    if constexpr (!std::is_same_v<decltype(&T::onCollisionExit), decltype(&Component::onCollisionExit)>) m |= HookCollisionExit;
    return m;
}
}  // namespace detail

template <class T, class... Args>
T& GameObject::addComponent(Args&&... args) {
    static_assert(std::is_base_of_v<Component, T>, "addComponent<T>: T must derive from engine::Component");
    auto c = std::make_unique<T>(std::forward<Args>(args)...);
    T* raw = c.get();
    attach(std::move(c), detail::hookMaskOf<T>());
    return *raw;
}

template <class T>
T* GameObject::getComponent() const {
    for (Component* c : components_)
        if (auto* t = dynamic_cast<T*>(c)) return t;
    return nullptr;
}

template <class T>
std::vector<T*> GameObject::getComponents() const {
    std::vector<T*> out;
    for (Component* c : components_)
        if (auto* t = dynamic_cast<T*>(c)) out.push_back(t);
    return out;
}

template <class T>
void GameObject::collect(std::vector<T*>& out, bool includeInactive, bool firstOnly) const {
    if (!includeInactive && !activeInHierarchy_) return;
    for (Component* c : components_)
        if (auto* t = dynamic_cast<T*>(c)) {
            out.push_back(t);
            if (firstOnly) return;
        }
    for (Transform* ch : transform_.children_) {
        ch->gameObject().collect(out, includeInactive, firstOnly);
        if (firstOnly && !out.empty()) return;
    }
}

template <class T>
T* GameObject::getComponentInChildren(bool includeInactive) const {
    std::vector<T*> out;
    collect(out, includeInactive, true);
    return out.empty() ? nullptr : out.front();
}

template <class T>
std::vector<T*> GameObject::getComponentsInChildren(bool includeInactive) const {
    std::vector<T*> out;
    collect(out, includeInactive, false);
    return out;
}

template <class T>
T* GameObject::getComponentInParent() const {
    for (const Transform* t = &transform_; t; t = t->parent())
        if (T* c = t->gameObject().getComponent<T>()) return c;
    return nullptr;
}

/// All components of type T (enabled or not) on active objects not marked for destruction,
/// in creation order.
template <class T>
std::vector<T*> findObjectsOfType();
/// The first of findObjectsOfType<T>(), or nullptr.
template <class T>
T* findObjectOfType();

namespace detail {
const std::vector<Component*>& allComponents();
}

template <class T>
std::vector<T*> findObjectsOfType() {
    std::vector<T*> out;
    for (Component* c : detail::allComponents())
        if (c && !c->isDoomed() && c->gameObject().activeInHierarchy() && !c->gameObject().isDoomed())
            if (auto* t = dynamic_cast<T*>(c)) out.push_back(t);
    return out;
}

template <class T>
T* findObjectOfType() {
    for (Component* c : detail::allComponents())
        if (c && !c->isDoomed() && c->gameObject().activeInHierarchy() && !c->gameObject().isDoomed())
            if (auto* t = dynamic_cast<T*>(c)) return t;
    return nullptr;
}

}  // namespace engine
