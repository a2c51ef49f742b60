// Contacts: touching pairs found after each step, compared with the last step, and the enter,
// stay and exit events delivered to the live receivers.
#include "engine/physics/physics_internal.h"

namespace engine {

using namespace detail;
using namespace physics_impl;

// ---- contacts -----------------------------------------------------------------------------------

ColliderRecord* PhysicsWorld::colliderOf(const btCollisionObject* o, int childIndex) {
    // The object's record decides how the child index is read: a collider record is returned as it
    // is, while a trigger group or a body uses the index to pick one of its own colliders. No
    // record, or an empty list, gives null.
    RecordBase* r = recordOf(o);
    if (!r) return nullptr;
    if (r->kind == RecordKind::Collider) return static_cast<ColliderRecord*>(r);
    if (r->kind == RecordKind::TriggerGroup) {
        auto* g = static_cast<TriggerGroupRecord*>(r);
        if (g->members.empty()) return nullptr;
        // An index outside the list, such as the -1 the ray queries pass for a shape that is not a
        // compound child, selects the first member.
        if (childIndex < 0 || childIndex >= static_cast<int>(g->members.size())) childIndex = 0;
        return g->members[childIndex];
    }
    auto* b = static_cast<BodyRecord*>(r);
    if (b->solids.empty()) return nullptr;
    // The index is used directly as a position, so solids must keep the order of the compound
    // shape's children.
    if (childIndex < 0 || childIndex >= static_cast<int>(b->solids.size())) childIndex = 0;
    return b->solids[childIndex];
}

// Drops the remembered pairs that name `c` without pushing an Exit event. The list holds raw
// pointers that collectContacts dereferences, so this has to run while they are still valid. If
// the collider is found touching again later, the pair counts as new and gets an Enter.
void PhysicsWorld::forgetPairsOf(const ColliderRecord* c) {
    if (previous_.empty()) return;
    bool any = false;
    for (const Pair& p : previous_)
        if (p.a == c || p.b == c) any = true;
    if (!any) return;
    previous_.erase(std::remove_if(previous_.begin(), previous_.end(), [c](const Pair& p) { return p.a == c || p.b == c; }),
                    previous_.end());
    // Erasing shifts later pairs down, so the stored positions are stale: removing entry 0 of
    // three moves 1 and 2 to 0 and 1. The index is therefore rebuilt from the list.
    previousIndex_.clear();
    for (int i = 0; i < static_cast<int>(previous_.size()); ++i) previousIndex_[pairKey(previous_[i].a, previous_[i].b)] = i;
}

// Reads Bullet's manifolds into one Touch per collider pair, groups the contact points by touch,
// then compares the touches with the previous step's pairs to queue events. It ends by making the
// current pairs the previous ones, so a second call without a step between would turn each Enter
// into a Stay.
void PhysicsWorld::collectContacts() {
    current_.clear();
    currentIndex_.clear();
    contacts_.clear();
    auto& scratch = contactScratch_;
    scratch.clear();
    int n = dispatcher_->getNumManifolds();
    for (int i = 0; i < n; ++i) {
        btPersistentManifold* m = dispatcher_->getManifoldByIndexInternal(i);
        int count = m->getNumContacts();
        // A manifold can outlive its points, when the bounds overlap but the shapes are apart.
        if (count == 0) continue;
        const btCollisionObject* o0 = m->getBody0();
        const btCollisionObject* o1 = m->getBody1();
        for (int j = 0; j < count; ++j) {
            const btManifoldPoint& pt = m->getContactPoint(j);
            ColliderRecord* c0 = colliderOf(o0, pt.m_index0);
            ColliderRecord* c1 = colliderOf(o1, pt.m_index1);
            if (!c0 || !c1 || c0 == c1) continue;
            bool trigger = c0->trigger() || c1->trigger();
            float dist = static_cast<float>(pt.getDistance());
            // Triggers need real contact or overlap, while solids tolerate a small gap: at a
            // distance of 0.005 two solids touch, but a trigger does not fire.
            if (dist > (trigger ? 0.0f : kContactSlop)) continue;
            // Bullet may list the two bodies in either order. Putting the lower serial first gives
            // a pair the same key every step: serials 7 and 3 always become a = 3, b = 7.
            bool swap = c0->serial > c1->serial;
            ColliderRecord* a = swap ? c1 : c0;
            ColliderRecord* b = swap ? c0 : c1;
            std::uint64_t key = pairKey(a, b);
            // One pair can have many points, even across several manifolds when bodies are
            // compounds. The first point creates the touch at the next free position; later ones
            // find that position and add to it.
            auto [it, fresh] = currentIndex_.try_emplace(key, static_cast<int>(current_.size()));
            if (fresh) current_.push_back(Touch{Pair{a, b, trigger}, Vec3{}, 0, 0});
            Touch& t = current_[it->second];
            // Bullet's normal points from body 1 towards body 0.
            Vec3 normal = toVec(pt.m_normalWorldOnB);
            // After the swap the normal must still point from b towards a, or the impulse summed
            // for a would have the wrong sign.
            if (swap) normal = -normal;
            float impulse = trigger ? 0.0f : static_cast<float>(pt.getAppliedImpulse());
            t.impulseOnA += normal * impulse;
            ContactPoint cp;
            cp.point = (toVec(pt.getPositionWorldOnA()) + toVec(pt.getPositionWorldOnB())) * 0.5f;
            cp.normal = normal;
            cp.separation = dist;
            cp.impulse = impulse;
            // Points are stored with their touch's position because those of different pairs can
            // interleave here; they are grouped below.
            scratch.push_back({it->second, cp});
        }
    }
    // Contacts grouped per touching pair, in the order the pairs were found.
    std::vector<int>& counts = touchCounts_;
    // A counting sort: count the points per touch, turn the counts into start offsets, then place
    // each point. Points belonging to touches 0, 1, 0 give counts 2 and 1, offsets 0 and 2, and
    // end up in slots 0, 2 and 1.
    counts.assign(current_.size(), 0);
    for (const ContactScratch& s : scratch) ++counts[s.touch];
    int offset = 0;
    for (size_t i = 0; i < current_.size(); ++i) {
        current_[i].firstContact = offset;
        offset += counts[i];
        // From here the count serves as the touch's write position, advanced as its points are
        // placed.
        counts[i] = current_[i].firstContact;
    }
    contacts_.resize(scratch.size());
    for (const ContactScratch& s : scratch) {
        contacts_[counts[s.touch]++] = s.cp;
        ++current_[s.touch].contactCount;
    }

    // Events: Enter or Stay for every touching pair, then Exit for pairs gone since the last step.
    events_.clear();
    eventContacts_.clear();
    // Uses the velocity saved before the step, since the solver has already changed the current
    // one. A collider without an owner counts as at rest.
    auto velocityOf = [](const ColliderRecord* c) { return c->owner ? toVec(c->owner->preStepVelocity) : Vec3{}; };
    auto bodyOf = [](const ColliderRecord* c) { return c->owner ? Ref<Rigidbody>(c->owner->comp) : Ref<Rigidbody>(); };
    auto push = [&](EventKind k, const Pair& p, Vec3 impulse, int first, int count) {
        // The event's first contact is the size of eventContacts_ before its points are appended,
        // so this must be read ahead of the loop below. Exit events pass a count of 0 and copy
        // nothing.
        Event e{k, Ref<Collider>(p.a->comp), Ref<Collider>(p.b->comp), bodyOf(p.a), bodyOf(p.b), impulse,
                velocityOf(p.a), velocityOf(p.b), static_cast<int>(eventContacts_.size()), count};
        for (int i = 0; i < count; ++i) eventContacts_.push_back(contacts_[first + i]);
        events_.push_back(std::move(e));
    };
    for (const Touch& t : current_) {
        auto prev = previousIndex_.find(pairKey(t.pair.a, t.pair.b));
        bool existed = prev != previousIndex_.end();
        // A pair that switched between trigger and solid gets an Exit of the old kind, then an
        // Enter of the new kind, so handlers of either kind see matched calls.
        if (existed && previous_[prev->second].trigger != t.pair.trigger) {
            const Pair& old = previous_[prev->second];
            push(old.trigger ? EventKind::TriggerExit : EventKind::CollisionExit, old, Vec3{}, 0, 0);
            existed = false;
        }
        EventKind k = t.pair.trigger ? (existed ? EventKind::TriggerStay : EventKind::TriggerEnter)
                                     : (existed ? EventKind::CollisionStay : EventKind::CollisionEnter);
        push(k, t.pair, t.impulseOnA, t.firstContact, t.contactCount);
    }
    // Pairs that changed kind are still in currentIndex_, so they are skipped here and do not get
    // a second Exit.
    for (const Pair& p : previous_) {
        if (currentIndex_.count(pairKey(p.a, p.b))) continue;
        push(p.trigger ? EventKind::TriggerExit : EventKind::CollisionExit, p, Vec3{}, 0, 0);
    }
    // Replaced only now, because both loops above still compare against the old pairs.
    previous_.clear();
    previousIndex_.clear();
    for (const Touch& t : current_) {
        previousIndex_[pairKey(t.pair.a, t.pair.b)] = static_cast<int>(previous_.size());
        previous_.push_back(t.pair);
    }
}

// ---- delivery -----------------------------------------------------------------------------------

namespace {

/// The components of a collider's object and of its body's object whose classes override one
/// contact handler, as they are when the event comes (a handler may add or remove components).
class Receivers {
public:
    Receivers(Collider& self, const Ref<Rigidbody>& selfBody, unsigned hook) {
        GameObject* objects[2] = {&self.gameObject(), nullptr};
        // The body's object is added only when it differs from the collider's own; otherwise its
        // components would be called twice for one event.
        if (Rigidbody* rb = selfBody.get())
            if (&rb->gameObject() != &self.gameObject()) objects[1] = &rb->gameObject();
        for (GameObject* g : objects)
            if (g)
                for (Component* c : g->components())
                    if (c->overridesHook(hook)) add(c->id());
    }
    bool empty() const { return n_ == 0; }
    /// Calls `fn` for each receiver still live while `self` is; stops when `fn` says false.
    template <class Fn>
    void each(Collider& self, Fn&& fn) const {
        // A handler may destroy components or `self`, so ids are kept instead of pointers, and
        // both are looked up and checked again before each call.
        Ref<Collider> selfRef(self);
        const ObjectId* ids = n_ <= kFew ? few_ : many_.data();
        for (std::size_t i = 0; i < n_; ++i) {
            auto* c = static_cast<Component*>(detail::resolve(ids[i]));
            if (!live(c) || !live(selfRef.get())) continue;
            if (!fn(*c)) return;
        }
    }

private:
    void add(ObjectId id) {
        if (n_ < kFew) {
            few_[n_++] = id;
            return;
        }
        // The 17th id moves the list to the heap: the first 16 are copied over, and many_ then
        // holds the full list in order, which is why each() can read from a single array.
        if (n_ == kFew) many_.assign(few_, few_ + kFew);
        many_.push_back(id);
        ++n_;
    }
    // Most objects have few receivers, and those ids stay on the stack.
    static constexpr std::size_t kFew = 16;
    ObjectId few_[kFew];
    std::vector<ObjectId> many_;
    std::size_t n_ = 0;
};

}  // namespace

// Calls the queued handlers, first for side a and then for side b of each event. Both lists are
// moved to locals first, so a handler that leads to changes in the members cannot disturb this
// loop.
void PhysicsWorld::deliverEvents() {
    if (events_.empty()) return;
    auto events = std::move(events_);
    auto contacts = std::move(eventContacts_);
    events_.clear();
    eventContacts_.clear();
    Collision collision;  // one for every event: its contact list keeps its room
    auto hookOf = [](EventKind k) -> unsigned {
        switch (k) {
        case EventKind::TriggerEnter: return HookTriggerEnter;
        case EventKind::TriggerStay: return HookTriggerStay;
        case EventKind::TriggerExit: return HookTriggerExit;
        case EventKind::CollisionEnter: return HookCollisionEnter;
        case EventKind::CollisionStay: return HookCollisionStay;
        case EventKind::CollisionExit: return HookCollisionExit;
        }
        return 0;
    };
    for (const Event& e : events) {
        unsigned hook = hookOf(e.kind);
        bool isTrigger = e.kind == EventKind::TriggerEnter || e.kind == EventKind::TriggerStay || e.kind == EventKind::TriggerExit;
        for (int side = 0; side < 2; ++side) {
            Collider* self = side == 0 ? e.a.get() : e.b.get();
            Collider* other = side == 0 ? e.b.get() : e.a.get();
            // Checked again for side b, since side a's handlers may have destroyed or disabled
            // either collider. An Exit is dropped too when one of them is no longer live.
            if (!live(self) || !live(other)) break;
            const Ref<Rigidbody>& selfBody = side == 0 ? e.bodyA : e.bodyB;
            Receivers receivers(*self, selfBody, hook);
            if (receivers.empty()) continue;
            // The raw `other` may dangle once a handler has run, so the lambdas go through this
            // reference and stop the remaining calls when it is no longer live.
            Ref<Collider> otherRef(other);
            if (isTrigger) {
                receivers.each(*self, [&](Component& c) {
                    Collider* o = otherRef.get();
                    if (!live(o)) return false;
                    if (e.kind == EventKind::TriggerEnter) c.onTriggerEnter(*o);
                    else if (e.kind == EventKind::TriggerStay) c.onTriggerStay(*o);
                    else c.onTriggerExit(*o);
                    return true;
                });
                continue;
            }
            Collision& col = collision;
            col.collider = otherRef;
            col.rigidbody = side == 0 ? e.bodyB : e.bodyA;
            col.thisCollider = Ref<Collider>(self);
            col.impulse = side == 0 ? e.impulseOnA : -e.impulseOnA;
            // The other side's velocity as seen from `self`: with A moving at 5 along x and B at
            // rest, A's handlers get -5 and B's get +5.
            col.relativeVelocity = side == 0 ? e.velocityB - e.velocityA : e.velocityA - e.velocityB;
            col.contacts.clear();
            for (int i = 0; i < e.contactCount; ++i) {
                ContactPoint cp = contacts[e.firstContact + i];
                // Stored normals point towards a. Flipping a copy for side b makes the normal
                // point towards `self` on both sides.
                if (side == 1) cp.normal = -cp.normal;
                col.contacts.push_back(cp);
            }
            receivers.each(*self, [&](Component& c) {
                if (!live(otherRef.get())) return false;
                if (e.kind == EventKind::CollisionEnter) c.onCollisionEnter(col);
                else if (e.kind == EventKind::CollisionStay) c.onCollisionStay(col);
                else c.onCollisionExit(col);
                return true;
            });
        }
    }
}

}  // namespace engine
