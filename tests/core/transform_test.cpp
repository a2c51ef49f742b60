// World poses of transforms: the poses a transform keeps between changes must be, bit for bit,
// what walking the hierarchy gives, after every kind of change to it or to its ancestors.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "support/engine_fixture.h"

using namespace engine;

namespace {

// The world pose from the local poses alone, in the order the engine multiplies them.
Vec3 walkPoint(const Transform& t, Vec3 local) {
    Vec3 p = t.localPosition() + t.localRotation() * Vec3::scale(t.localScale(), local);
    return t.parent() ? walkPoint(*t.parent(), p) : p;
}
Vec3 walkPosition(const Transform& t) { return t.parent() ? walkPoint(*t.parent(), t.localPosition()) : t.localPosition(); }
Quat walkRotation(const Transform& t) {
    return t.parent() ? (walkRotation(*t.parent()) * t.localRotation()).normalized() : t.localRotation();
}
Vec3 walkScale(const Transform& t) {
    return t.parent() ? Vec3::scale(walkScale(*t.parent()), t.localScale()) : t.localScale();
}

Vec3 walkInversePoint(const Transform& t, Vec3 world) {
    Vec3 p = t.parent() ? walkInversePoint(*t.parent(), world) : world;
    Vec3 d = t.localRotation().inverse() * (p - t.localPosition());
    auto safeDiv = [](float a, float b) { return std::fabs(b) < 1e-12f ? 0.0f : a / b; };
    return {safeDiv(d.x, t.localScale().x), safeDiv(d.y, t.localScale().y), safeDiv(d.z, t.localScale().z)};
}

bool sameBits(float a, float b) { return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b); }
bool sameBits(Vec3 a, Vec3 b) { return sameBits(a.x, b.x) && sameBits(a.y, b.y) && sameBits(a.z, b.z); }
bool sameBits(Quat a, Quat b) { return sameBits(a.x, b.x) && sameBits(a.y, b.y) && sameBits(a.z, b.z) && sameBits(a.w, b.w); }

/// Two chains, root → a → b → c and other → d, each level turned, moved and scaled unevenly.
struct Tree {
    GameObject* root;
    GameObject* a;
    GameObject* b;
    GameObject* c;
    GameObject* other;
    GameObject* d;
    std::vector<GameObject*> all() const { return {root, a, b, c, other, d}; }
};

Tree buildTree() {
    Tree t{};
    t.root = &GameObject::create("Root");
    t.a = &GameObject::create("A", t.root->transform());
    t.b = &GameObject::create("B", t.a->transform());
    t.c = &GameObject::create("C", t.b->transform());
    t.other = &GameObject::create("Other");
    t.d = &GameObject::create("D", t.other->transform());
    float k = 1;
    for (GameObject* g : t.all()) {
        g->transform().setLocalPosition({1.3f * k, -0.7f + k, 2.1f / k});
        g->transform().setLocalRotation(Quat::euler(17 * k, 33 + 11 * k, -9 * k));
        g->transform().setLocalScale({1 + 0.1f * k, 0.9f, 1.2f - 0.05f * k});
        k += 1;
    }
    return t;
}

/// Reads every world pose (so each transform keeps them) and reports where one differs from
/// the walk.
std::string mismatches(const Tree& t) {
    std::string out;
    for (GameObject* g : t.all()) {
        if (!g) continue;
        const Transform& x = g->transform();
        // Twice: the first read may compute, the second comes from what was kept.
        for (int pass = 0; pass < 2; ++pass) {
            if (!sameBits(x.position(), walkPosition(x))) out += g->name() + ".position ";
            if (!sameBits(x.rotation(), walkRotation(x))) out += g->name() + ".rotation ";
            if (!sameBits(x.lossyScale(), walkScale(x))) out += g->name() + ".scale ";
            const Vec3 v{0.4f, -1.7f, 2.9f};
            if (!sameBits(x.inverseTransformPoint(v), walkInversePoint(x, v))) out += g->name() + ".inversePoint ";
            if (!sameBits(x.inverseTransformDirection(v), walkRotation(x).inverse() * v)) out += g->name() + ".inverseDirection ";
        }
    }
    return out;
}

/// Places every transform in the world and reports where the local pose it got differs
/// from the one the walk gives.
std::string placementMismatches(const Tree& t) {
    std::string out;
    const Vec3 p{2.5f, 0.25f, -6};
    const Quat q = Quat::euler(12, 250, 7);
    for (GameObject* g : t.all()) {
        if (!g || !g->transform().parent()) continue;
        Transform& x = g->transform();
        const Transform& up = *x.parent();
        Vec3 wantPos = walkInversePoint(up, p);
        Quat wantRot = (walkRotation(up).inverse() * q.normalized()).normalized();
        x.setPositionAndRotation(p, q);
        if (!sameBits(x.localPosition(), wantPos)) out += g->name() + ".setPosition ";
        if (!sameBits(x.localRotation(), wantRot)) out += g->name() + ".setRotation ";
    }
    return out;
}

class Transforms : public testing_support::EngineTest {};

TEST_F(Transforms, KeptWorldPosesMatchTheHierarchyAfterEveryKindOfChange) {
    struct Case {
        const char* name;
        std::function<void(Tree&)> change;
    };
    const std::vector<Case> cases = {
        {"root moved", [](Tree& t) { t.root->transform().setLocalPosition({4, 5, 6}); }},
        {"root turned", [](Tree& t) { t.root->transform().setLocalRotation(Quat::euler(0, 120, 40)); }},
        {"root scaled", [](Tree& t) { t.root->transform().setLocalScale({2, 0.5f, 3}); }},
        {"middle turned by euler angles", [](Tree& t) { t.a->transform().setLocalEulerAngles({10, 20, 30}); }},
        {"middle placed in the world", [](Tree& t) { t.b->transform().setPosition({-3, 2, 8}); }},
        {"middle turned in the world", [](Tree& t) { t.b->transform().setRotation(Quat::euler(5, -70, 15)); }},
        {"middle translated", [](Tree& t) { t.a->transform().translate({1, 0, 2}); }},
        {"middle rotated about itself", [](Tree& t) { t.a->transform().rotate(Vec3{0, 45, 0}); }},
        {"middle rotated about the world", [](Tree& t) { t.a->transform().rotate(Vec3{30, 0, 0}, Space::World); }},
        {"middle rotated about an axis", [](Tree& t) { t.b->transform().rotate(Vec3{1, 1, 0}, 25, Space::Self); }},
        {"middle looks at a point", [](Tree& t) { t.b->transform().lookAt({10, 3, -4}); }},
        {"leaf moved and turned at once", [](Tree& t) { t.c->transform().setPositionAndRotation({1, 1, 1}, Quat::euler(0, 0, 90)); }},
        {"subtree moved under another chain, world pose kept",
         [](Tree& t) { t.b->transform().setParent(&t.d->transform(), true); }},
        {"subtree moved under another chain, local pose kept",
         [](Tree& t) { t.b->transform().setParent(&t.d->transform(), false); }},
        {"subtree moved to the root", [](Tree& t) { t.a->transform().setParent(nullptr, false); }},
        {"chain hung under the other one", [](Tree& t) { t.root->transform().setParent(&t.d->transform(), false); }},
        {"ancestor changed after only its child was read",
         [](Tree& t) {
             (void)t.b->transform().position();  // b kept, c not read since the last change
             t.c->transform().setLocalPosition({0, 1, 0});
             (void)t.c->transform().position();
             t.root->transform().setLocalRotation(Quat::euler(80, 0, 0));
         }},
        {"several changes between reads",
         [](Tree& t) {
             t.root->transform().setLocalPosition({0, 0, 1});
             t.a->transform().setLocalScale({1, 1, 4});
             t.root->transform().setLocalPosition({0, 0, 2});
         }},
        {"leaf taken out of a doomed ancestor before it goes",
         [](Tree& t) {
             t.c->transform().setParent(&t.other->transform(), false);
             t.a->destroy();
             Engine::runFrames(1, 1.0f / 60.0f);  // a and b go at the end of this frame
             t.a = t.b = nullptr;
             t.other->transform().setLocalRotation(Quat::euler(0, 10, 0));
         }},
        {"doomed ancestor moved in its last frame",
         [](Tree& t) {
             t.a->destroy();
             t.root->transform().setLocalPosition({7, 7, 7});  // a, b and c still read until the frame ends
         }},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Engine::reset();
        Tree t = buildTree();
        ASSERT_EQ(mismatches(t), "");  // every pose read and kept before the change
        Tree changed = t;
        k.change(changed);
        EXPECT_EQ(mismatches(changed), "");
        EXPECT_EQ(placementMismatches(changed), "");
        EXPECT_EQ(mismatches(changed), "") << "after placing each in the world";
    }
}

}  // namespace
