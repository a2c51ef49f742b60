// The drivers' figures, their walk cycle and the walking driver template.
//
// Sections: looks | figure | walk cycle | walking | registration
#include "content/character_figure.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>

#include "platform/engine.h"
#include "platform/input.h"
#include "platform/log.h"
#include "platform/paths.h"
#include "platform/physics.h"
#include "platform/resources.h"
#include "platform/time.h"

namespace content {

using namespace engine;

// ---- looks ---------------------------------------------------------------------------------------------------

FigureLook figureLook(const std::string& name) {
    // A name that matches no branch keeps the defaults of FigureLook, so an extra asset still gets
    // a figure. Each branch overrides only what differs: none sets the shirt, and only Viktor's
    // sets the shoes.
    FigureLook l;
    if (name == "Takashi") {
        l.skin = {0.86f, 0.70f, 0.56f, 1};
        l.hair = {0.06f, 0.06f, 0.07f, 1};
        l.jacket = {0.08f, 0.52f, 0.56f, 1};
        l.trousers = {0.12f, 0.13f, 0.18f, 1};
    } else if (name == "Amara") {
        l.skin = {0.45f, 0.30f, 0.22f, 1};
        l.hair = {0.08f, 0.05f, 0.04f, 1};
        l.jacket = {0.92f, 0.62f, 0.14f, 1};
        l.trousers = {0.18f, 0.20f, 0.30f, 1};
        l.longHair = true;
        l.height = 0.96f;
    } else if (name == "Lucia") {
        l.skin = {0.90f, 0.74f, 0.62f, 1};
        l.hair = {0.45f, 0.22f, 0.10f, 1};
        l.jacket = {0.78f, 0.16f, 0.22f, 1};
        l.trousers = {0.10f, 0.10f, 0.12f, 1};
        l.longHair = true;
        l.height = 0.95f;
    } else if (name == "Viktor") {
        l.skin = {0.92f, 0.78f, 0.68f, 1};
        l.hair = {0.62f, 0.55f, 0.42f, 1};
        l.jacket = {0.22f, 0.30f, 0.20f, 1};
        l.trousers = {0.30f, 0.26f, 0.20f, 1};
        l.shoes = {0.20f, 0.14f, 0.10f, 1};
        l.cap = true;
        l.height = 1.04f;
    }
    return l;
}

// A character exists because its .json file lies directly in the Characters folder. The file name
// without its extension becomes the name that figureLook compares and that the templates are
// registered under, so the spelling and case must match.
std::vector<std::string> characterNames() {
    std::vector<std::string> names;
    // With an error code, a folder that cannot be opened gives an empty loop instead of an
    // exception, and the missing assets are then logged below.
    std::error_code ec;
    std::filesystem::path dir = std::filesystem::path(Paths::assetDir()) / "Characters";
    for (const auto& entry : std::filesystem::directory_iterator(dir, ec))
        if (entry.is_regular_file() && entry.path().extension() == ".json") names.push_back(entry.path().stem().string());
    // Directory order is unspecified, so sorting gives the same list on each machine.
    std::sort(names.begin(), names.end());
    if (names.empty()) Log::error("no character assets in " + dir.string() + "; there are no character templates");
    return names;
}

// ---- figure --------------------------------------------------------------------------------------------------

namespace {

std::shared_ptr<Material> matte(Color c, float smoothness = 0.25f) {
    auto m = Material::create(c);
    m->smoothness = smoothness;
    return m;
}

// A joint: an object without a mesh, placed where the limb turns. Its scale is left alone, because
// a stretched joint would distort whatever hangs from it.
Transform& pivot(Transform& parent, const std::string& name, Vec3 at) {
    GameObject& g = GameObject::create(name, parent);
    g.transform().setLocalPosition(at);
    return g.transform();
}

// A visible part. It carries its own uneven scale, so it should stay a leaf: children hang from
// pivots, not from pieces.
void piece(Transform& parent, const std::string& name, const std::shared_ptr<Mesh>& mesh,
           const std::shared_ptr<Material>& m, Vec3 at, Vec3 scale = {1, 1, 1}) {
    GameObject& g = GameObject::create(name, parent);
    g.transform().setLocalPosition(at);
    g.transform().setLocalScale(scale);
    auto& r = g.addComponent<MeshRenderer>();
    r.mesh = mesh;
    r.setSharedMaterial(m);
}

}  // namespace

// The tree is root, Figure, Hips, with Torso and both legs under Hips, and Head and both arms
// under Torso. Raising the hips therefore lifts the whole body. WalkCycle::awake finds its joints
// by these names, so renaming one here leaves that limb still.
void buildCharacterFigure(GameObject& root, const FigureLook& look) {
    auto box = Mesh::box();
    auto ball = Mesh::sphere(0.5f, 14, 10);
    // One material per colour, shared by all pieces of this figure. They are created anew on each
    // call, so two figures never share one.
    auto skin = matte(look.skin, 0.3f), hair = matte(look.hair, 0.35f), jacket = matte(look.jacket, 0.3f),
         shirt = matte(look.shirt), trousers = matte(look.trousers), shoes = matte(look.shoes, 0.5f);

    Transform& figure = pivot(root.transform(), "Figure", {});
    // The height factor sits on Figure and not on the root, so it leaves the collider and the
    // walker unscaled. The soles lie almost at the root's origin (0.93 - 0.44 - 0.44 - 0.045 =
    // 0.005), so scaling keeps the feet on the ground.
    figure.setLocalScale({look.height, look.height, look.height});

    Transform& hips = pivot(figure, "Hips", {0, 0.93f, 0});
    piece(hips, "Pelvis", box, trousers, {0, 0.04f, 0}, {0.36f, 0.16f, 0.22f});
    Transform& torso = pivot(hips, "Torso", {0, 0.10f, 0});
    piece(torso, "Chest", box, jacket, {0, 0.26f, 0}, {0.42f, 0.50f, 0.24f});
    piece(torso, "Shirt", box, shirt, {0, 0.30f, 0.105f}, {0.12f, 0.40f, 0.04f});
    piece(torso, "Collar", box, jacket, {0, 0.52f, 0}, {0.30f, 0.05f, 0.22f});
    piece(torso, "Neck", box, skin, {0, 0.57f, 0}, {0.10f, 0.08f, 0.10f});
    Transform& head = pivot(torso, "Head", {0, 0.70f, 0});
    piece(head, "Face", ball, skin, {0, 0, 0}, {0.24f, 0.28f, 0.25f});
    piece(head, "Hair", ball, hair, {0, 0.06f, -0.02f}, {0.26f, 0.22f, 0.26f});
    piece(head, "Nose", box, skin, {0, -0.01f, 0.125f}, {0.04f, 0.06f, 0.04f});
    if (look.longHair) piece(head, "Hair_Back", box, hair, {0, -0.10f, -0.08f}, {0.24f, 0.26f, 0.08f});
    if (look.cap) {
        piece(head, "Cap", ball, jacket, {0, 0.09f, 0}, {0.27f, 0.16f, 0.27f});
        piece(head, "Cap_Peak", box, jacket, {0, 0.07f, 0.14f}, {0.20f, 0.02f, 0.12f});
    }

    // Left is negative x, and the front of the figure is positive z, where the nose and the shoe
    // tips point.
    for (int side : {-1, 1}) {
        const std::string s = side < 0 ? "Left" : "Right";
        float x = 0.27f * static_cast<float>(side);
        Transform& arm = pivot(torso, s + "Arm", {x, 0.46f, 0});
        piece(arm, s + "Sleeve", box, jacket, {0, -0.15f, 0}, {0.12f, 0.32f, 0.14f});
        Transform& fore = pivot(arm, s + "ArmLower", {0, -0.30f, 0});
        piece(fore, s + "Forearm", box, jacket, {0, -0.12f, 0}, {0.11f, 0.26f, 0.12f});
        piece(fore, s + "Hand", ball, skin, {0, -0.28f, 0.01f}, {0.10f, 0.11f, 0.10f});

        Transform& leg = pivot(hips, s + "Leg", {0.10f * static_cast<float>(side), 0, 0});
        piece(leg, s + "Thigh", box, trousers, {0, -0.22f, 0}, {0.16f, 0.44f, 0.18f});
        Transform& shin = pivot(leg, s + "LegLower", {0, -0.44f, 0});
        piece(shin, s + "Shin", box, trousers, {0, -0.20f, 0}, {0.14f, 0.40f, 0.16f});
        piece(shin, s + "Shoe", box, shoes, {0, -0.44f, 0.04f}, {0.15f, 0.09f, 0.28f});
    }

    // The Animator and the named joints come before WalkCycle, whose awake looks them up.
    root.addComponent<Animator>();
    root.addComponent<WalkCycle>();
    auto& shadow = root.addComponent<BlobShadow>();
    shadow.size = {0.7f, 0.7f};
    shadow.opacity = 0.55f;
}

// ---- walk cycle ----------------------------------------------------------------------------------------------

namespace {
// Depth-first search that includes the starting object and returns the first exact match, so
// "LeftLeg" does not pick up "LeftLegLower". The result is empty if nothing matches.
Ref<GameObject> findDeep(Transform& t, const std::string& name) {
    if (t.gameObject().name() == name) return Ref<GameObject>(t.gameObject());
    for (int i = 0; i < t.childCount(); ++i)
        if (Ref<GameObject> r = findDeep(*t.child(i), name); r) return r;
    return {};
}
}  // namespace

void WalkCycle::awake() {
    animator_ = Ref<Animator>(gameObject().getComponent<Animator>());
    Transform& t = transform();
    hips_ = findDeep(t, "Hips");
    leftArm_ = findDeep(t, "LeftArm");
    rightArm_ = findDeep(t, "RightArm");
    leftLeg_ = findDeep(t, "LeftLeg");
    rightLeg_ = findDeep(t, "RightLeg");
    leftKnee_ = findDeep(t, "LeftLegLower");
    rightKnee_ = findDeep(t, "RightLegLower");
    // The rest height is kept because update adds the bob to it. Adding to the current height
    // instead would let the hips drift.
    if (GameObject* h = hips_.get()) hipsY_ = h->transform().localPosition().y;
}

// The stride is driven only by the two Animator floats, which CharacterWalker writes. Without an
// Animator they count as zero and the figure just breathes.
void WalkCycle::update() {
    float v = 0, h = 0;
    if (Animator* a = animator_.get()) {
        v = a->getFloat("Vertical");
        h = a->getFloat("Horizontal");
    }
    // Both axes at 1 would give 1.41, so the stride is capped at 1.
    float target = std::min(1.0f, std::sqrt(v * v + h * h));
    float dt = Time::deltaTime();
    // Ease in and out of the stride so that a tap does not jerk the limbs.
    strength_ = mathf::moveTowards(strength_, target, dt * 6.0f);
    // One unit of phase is a full swing of both legs, there and back. It advances in proportion to
    // strength_, so the stride slows as it shrinks and stops at zero.
    phase_ = std::fmod(phase_ + dt * stepsPerSecond * std::max(strength_, 0.0f), 1.0f);
    // The breathing clock runs on while walking, one breath in about 2.9 seconds, and only its
    // effect fades with the stride.
    idle_ = std::fmod(idle_ + dt * 0.35f, 1.0f);

    float s = std::sin(phase_ * 2.0f * mathf::PI);
    float leg = s * legSwing * strength_, arm = s * armSwing * strength_;
    auto swing = [](const Ref<GameObject>& r, float degrees) {
        if (GameObject* g = r.get()) g->transform().setLocalRotation(Quat::euler(degrees, 0, 0));
    };
    swing(leftLeg_, leg);
    swing(rightLeg_, -leg);
    // The knee of the leg swinging back bends most.
    swing(leftKnee_, std::max(0.0f, -s) * 40.0f * strength_ + 4.0f);
    // With s = 1 at full strength the right knee bends 44 degrees and the left keeps the constant
    // 4. The clamp stops a knee from bending the wrong way.
    swing(rightKnee_, std::max(0.0f, s) * 40.0f * strength_ + 4.0f);
    float breath = std::sin(idle_ * 2.0f * mathf::PI) * (1.0f - strength_);
    // Each arm swings against the leg on its own side, while the breath moves both arms the same
    // way.
    swing(leftArm_, -arm + 3.0f * breath);
    swing(rightArm_, arm + 3.0f * breath);
    if (GameObject* hg = hips_.get()) {
        Transform* hp = &hg->transform();
        // The absolute cosine gives two rises per cycle. The hips are highest at phase 0 and 0.5,
        // when the legs pass each other, and lowest at 0.25 and 0.75, when they are furthest
        // apart.
        float bob = std::fabs(std::cos(phase_ * 2.0f * mathf::PI)) * 0.035f * strength_ + 0.006f * breath;
        Vec3 p = hp->localPosition();
        hp->setLocalPosition({p.x, hipsY_ + bob, p.z});
    }
}

// ---- walking -------------------------------------------------------------------------------------------------

void CharacterWalker::awake() {
    animator_ = Ref<Animator>(gameObject().getComponent<Animator>());
    body_ = Ref<Rigidbody>(gameObject().getComponent<Rigidbody>());
}

// Casts up to six rays along the step: left, middle and right at two heights. They start from the
// middle of the body, so radius is added to their length. The walker's own body and trigger
// colliders do not count.
bool CharacterWalker::blocked(Vec3 from, Vec3 step) const {
    float len = step.length();
    // A zero step has no direction to normalise and counts as free, which the sliding in update
    // relies on.
    if (len < 1e-6f) return false;
    Vec3 dir = step / len;
    Vec3 side = Vec3::cross(Vec3::up(), dir).normalized() * (radius * 0.7f);
    RaycastHit hit;
    for (float height : {0.3f, 1.0f})
        for (Vec3 offset : {Vec3::zero(), side, side * -1.0f})
            if (Physics::raycastIgnoring(body_.get(), from + Vec3{0, height, 0} + offset, dir, hit, len + radius,
                                         Physics::DefaultRaycastLayers, QueryTriggers::Ignore))
                return true;
    return false;
}

void CharacterWalker::update() {
    float h = canWalk ? Input::getAxis("Horizontal") : 0.0f;
    float v = canWalk ? Input::getAxis("Vertical") : 0.0f;
    Vec2 in{h, v};
    // Keeps diagonals from being faster: (1, 1) becomes about (0.71, 0.71), while a half-pressed
    // stick stays as it is.
    if (float l = in.length(); l > 1) in = in / l;
    if (Animator* a = animator_.get()) {
        a->setFloat("Horizontal", in.x);
        a->setFloat("Vertical", in.y);
    }
    // Cleared before the early return, so a standing walker reports no speed. The Animator has
    // also been written by then, which lets the stride ease out when canWalk is off.
    velocity_ = {};
    float dt = Time::deltaTime();
    // Besides ignoring slight stick movement, this guards the division by dt below.
    if (in.length() < 0.05f || dt <= 0) return;

    Vec3 forward = Vec3::forward(), right = Vec3::right();
    if (Camera* cam = Camera::main()) {
        // Input is relative to the camera, flattened to the ground. A camera looking almost
        // straight down leaves no usable direction, so the world axes stay in force.
        Vec3 f = cam->transform().forward();
        f.y = 0;
        if (f.sqrLength() > 1e-4f) {
            forward = f.normalized();
            right = Vec3::cross(Vec3::up(), forward).normalized();
        }
    }
    Vec3 dir = forward * in.y + right * in.x;
    Vec3 step = dir * (walkSpeed * dt);
    Transform& t = transform();
    Vec3 at = t.position();
    // Slide along a wall: try the whole step, then each of its parts.
    Vec3 done{};
    // The parts are along the world's x and z, with x tried first. Walking straight along z into a
    // wall makes the x part zero, which passes as free and leaves the walker in place.
    if (!blocked(at, step)) done = step;
    else if (Vec3 sx{step.x, 0, 0}; !blocked(at, sx)) done = sx;
    else if (Vec3 sz{0, 0, step.z}; !blocked(at, sz)) done = sz;
    t.setPosition(at + done);
    // Taken from the distance actually covered, so it is zero against a wall and smaller when
    // sliding.
    velocity_ = done / dt;

    // Yaw is 0 towards positive z and 90 towards positive x. It follows the wanted direction, not
    // the movement made, so a blocked walker still turns to face the wall.
    float yaw = std::atan2(dir.x, dir.z) * mathf::Rad2Deg;
    float now = t.eulerAngles().y;
    t.setRotation(Quat::euler(0, mathf::moveTowardsAngle(now, yaw, turnSpeed * dt), 0));
}

// Once update stops running, the last values would stay in the Animator and WalkCycle would keep
// striding on the spot.
void CharacterWalker::onDisable() {
    velocity_ = {};
    if (Animator* a = animator_.get()) {
        a->setFloat("Horizontal", 0);
        a->setFloat("Vertical", 0);
    }
}

// ---- registration --------------------------------------------------------------------------------------------

void registerCharacterTemplates() {
    for (const std::string& name : characterNames()) {
        // The mould is the figure alone, without physics or input. The name is captured by copy
        // because the builder can run after this loop has ended.
        Resources::registerPrefab("Characters/Moulds/" + name,
                                  [name](GameObject& root) { buildCharacterFigure(root, figureLook(name)); });
        Resources::registerPrefab("Characters/" + name, [name](GameObject& root) {
            buildCharacterFigure(root, figureLook(name));
            auto& body = root.addComponent<Rigidbody>();
            // CharacterWalker sets the position itself, so the physics must not push the body or
            // pull it down.
            body.setIsKinematic(true);
            body.setUseGravity(false);
            auto& capsule = root.addComponent<CapsuleCollider>();
            capsule.setRadius(0.3f);
            // The capsule reaches from 0.025 to 1.775 above the root and is the same for each
            // character, whatever the height in its look.
            capsule.setHeight(1.75f);
            capsule.setCenter({0, 0.9f, 0});
            // Added after the Rigidbody and the Animator, since its awake fetches both.
            root.addComponent<CharacterWalker>();
        });
    }
}

}  // namespace content
