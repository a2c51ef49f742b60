// What the physics world's files share: record lookups, liveness and the sorted lists.
// Private to vantori_engine_physics.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "engine/physics/physics_world.h"

namespace engine::physics_impl {

using namespace detail;

/// Contacts closer than this count as touching (Bullet keeps points up to 2 cm apart).
constexpr float kContactSlop = 0.01f;

// The user pointer comes back as a void pointer, so it must have been stored as a RecordBase
// pointer for this cast to be valid.
inline RecordBase* recordOf(const btCollisionObject* o) { return o ? static_cast<RecordBase*>(o->getUserPointer()) : nullptr; }

// A record that is neither a body nor a trigger group is taken to be a collider. The result is
// null for a null record or one without an owner.
inline BodyRecord* ownerOf(RecordBase* r) {
    if (!r) return nullptr;
    if (r->kind == RecordKind::Body) return static_cast<BodyRecord*>(r);
    if (r->kind == RecordKind::TriggerGroup) return static_cast<TriggerGroupRecord*>(r)->owner;
    return static_cast<ColliderRecord*>(r)->owner;
}

inline bool isTriggerRecord(RecordBase* r) {
    if (r && r->kind == RecordKind::TriggerGroup) return true;
    return r && r->kind == RecordKind::Collider && static_cast<ColliderRecord*>(r)->trigger();
}

inline bool isDynamicSolid(RecordBase* r) {
    return r && r->kind == RecordKind::Body && !static_cast<BodyRecord*>(r)->kinematicInWorld;
}

// Walks from the object up to the root, so an object counts as doomed as soon as one of its
// ancestors is.
inline bool doomedInHierarchy(const GameObject& g) {
    for (const Transform* t = &g.transform(); t; t = t->parent())
        if (t->gameObject().isDoomed()) return true;
    return false;
}

inline bool live(const Component* c) {
    return c && !c->isDoomed() && c->isActiveAndEnabled() && !doomedInHierarchy(c->gameObject());
}

template <class T>
inline void eraseValue(std::vector<T*>& v, T* p) {
    v.erase(std::remove(v.begin(), v.end(), p), v.end());
}

// Needs a list already sorted by serial and keeps it so; an equal serial goes after the existing
// ones. Inserting 5 into 2, 5, 9 places it before 9.
template <class T>
inline void insertBySerial(std::vector<T*>& v, T* p) {
    auto it = std::upper_bound(v.begin(), v.end(), p, [](T* a, T* b) { return a->serial < b->serial; });
    v.insert(it, p);
}

// The first serial fills the high 32 bits and the second the low ones, so serials must fit in 32
// bits. Order matters: (3, 7) and (7, 3) give different keys, so callers pass the lower serial
// first.
inline std::uint64_t pairKey(const ColliderRecord* a, const ColliderRecord* b) {
    return (static_cast<std::uint64_t>(a->serial) << 32) | b->serial;
}

}  // namespace engine::physics_impl
