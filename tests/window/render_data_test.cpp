// Rendering data without a window: procedural meshes, material instances, cameras and their
// screen maths in the left-handed frame, pictures' addressing, quality levels, time of day,
// blob shadows and particle simulation.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/engine.h"
#include "platform/render.h"

using namespace engine;

namespace {

// Engine state is global, so every test starts from a reset and leaves one behind. The fixed 1280
// by 720 screen makes the centre (640, 360) in the camera tests.
class RenderData : public ::testing::Test {
protected:
    void SetUp() override {
        Engine::reset();
        Input::setScreenSize({1280, 720});
    }
    void TearDown() override { Engine::reset(); }
};

// ---- meshes ----------------------------------------------------------------------------------------------

TEST(Meshes, ProceduralShapesAreClosedOutwardFacingAndSized) {
    struct Case {
        const char* name;
        std::shared_ptr<Mesh> mesh;
        Vec3 min, max;
        bool convex;  ///< every face looks away from the centre of the bounds
    };
    // Box, wedge and plane take full sizes and the round shapes a radius: a box of {2, 1, 4}
    // reaches from -1 to 1 in x. The wedge stands on y = 0 while the others are centred on the
    // origin.
    const Case cases[] = {
        {"box", Mesh::box({2, 1, 4}), {-1, -0.5f, -2}, {1, 0.5f, 2}, true},
        {"cylinder", Mesh::cylinder(0.5f, 2, 16), {-0.5f, -1, -0.5f}, {0.5f, 1, 0.5f}, true},
        {"sphere", Mesh::sphere(1.5f, 24, 16), {-1.5f, -1.5f, -1.5f}, {1.5f, 1.5f, 1.5f}, true},
        {"wedge", Mesh::wedge({2, 1, 4}), {-1, 0, -2}, {1, 1, 2}, true},
        {"plane", Mesh::plane(10, 6, 3), {-5, 0, -3}, {5, 0, 3}, false},
    };
    for (const Case& c : cases) {
        const Mesh& m = *c.mesh;
        // An empty mesh would pass all the loops below unchecked.
        ASSERT_FALSE(m.indices.empty()) << c.name;
        ASSERT_EQ(m.indices.size() % 3, 0u) << c.name;
        EXPECT_EQ(m.bounds().min(), c.min) << c.name;
        EXPECT_EQ(m.bounds().max(), c.max) << c.name;
        Vec3 centre = m.bounds().center;
        for (size_t i = 0; i < m.indices.size(); i += 3) {
            ASSERT_LT(m.indices[i + 2], m.vertices.size()) << c.name;
            const auto& a = m.vertices[m.indices[i]];
            const auto& b = m.vertices[m.indices[i + 1]];
            const auto& d = m.vertices[m.indices[i + 2]];
            // The cross product of two edges points to the side the winding makes the front, and
            // its length is twice the area, so zero reveals a triangle collapsed to a line or
            // point.
            Vec3 n = Vec3::cross(b.position - a.position, d.position - a.position);
            ASSERT_GT(n.sqrLength(), 0.0f) << c.name << " has a degenerate triangle";
            // The winding agrees with the vertex normals (front faces point out).
            EXPECT_GT(Vec3::dot(n, a.normal + b.normal + d.normal), 0.0f) << c.name << " triangle " << i / 3;
            // On a convex shape the way from the centre to a face must agree with the face's
            // normal. The plane is left out because its centre lies in its own surface, where the
            // product is zero and proves nothing.
            if (c.convex) {
                Vec3 mid = (a.position + b.position + d.position) / 3.0f;
                EXPECT_GT(Vec3::dot(n, mid - centre), -1e-4f) << c.name << " triangle " << i / 3;
            } else {
                EXPECT_GT(n.y, 0.0f) << c.name;  // the plane faces up
            }
        }
        for (const auto& v : m.vertices) EXPECT_NEAR(v.normal.length(), 1.0f, 1e-4f) << c.name;
    }
    // The ramp's slope rises from the front edge to the back face.
    auto w = Mesh::wedge({2, 1, 4});
    // Starting below any real height makes an edge without vertices fail instead of passing as
    // zero.
    float highAtFront = -1, highAtBack = -1;
    for (const auto& v : w->vertices) {
        if (std::fabs(v.position.z + 2) < 1e-5f) highAtFront = std::max(highAtFront, v.position.y);
        if (std::fabs(v.position.z - 2) < 1e-5f) highAtBack = std::max(highAtBack, v.position.y);
    }
    EXPECT_FLOAT_EQ(highAtFront, 0.0f);
    EXPECT_FLOAT_EQ(highAtBack, 1.0f);
}

TEST(Meshes, EditingBumpsTheVersionForTheRenderer) {
    auto m = Mesh::box();
    auto v = m->version();
    // Writing to the vertex array directly goes unnoticed by the mesh; markChanged raises the
    // version and makes the bounds follow, here out to x = 5.
    m->vertices[0].position.x = 5;
    m->markChanged();
    EXPECT_GT(m->version(), v);
    EXPECT_FLOAT_EQ(m->bounds().max().x, 5.0f);
    // Two meshes of the same shape still have different ids, so data kept by id is not mixed up
    // between them.
    EXPECT_NE(Mesh::box()->uid(), m->uid());
}

// ---- materials ---------------------------------------------------------------------------------------------

TEST_F(RenderData, EachRendererGetsItsOwnMaterialInstanceOnRequest) {
    auto paint = Material::create({1, 0, 0, 1}, "Paint");
    auto& body = GameObject::create("Body").addComponent<MeshRenderer>();
    auto& glass = GameObject::create("Glass").addComponent<MeshRenderer>();
    // Both renderers point at the same material object, so a change to it would show on both.
    body.setSharedMaterial(paint);
    glass.setSharedMaterial(paint);
    EXPECT_EQ(body.activeMaterial(), paint.get());

    // The first call gives this renderer a private copy and later calls return that same copy.
    // Edits through it must reach neither the shared paint nor the glass.
    Material& own = body.material();
    EXPECT_EQ(&body.material(), &own);  // taken once
    own.color = {0, 0, 1, 0.5f};
    EXPECT_EQ(paint->color, Color(1, 0, 0, 1));
    EXPECT_EQ(glass.activeMaterial()->color, Color(1, 0, 0, 1));
    EXPECT_EQ(body.activeMaterial()->color, Color(0, 0, 1, 0.5f));

    // Assigning a shared material drops the private copy, and with it the blue colour set above.
    body.setSharedMaterial(Material::create({0, 1, 0, 1}));
    EXPECT_FALSE(body.hasOwnMaterial());
    EXPECT_EQ(body.activeMaterial()->color, Color(0, 1, 0, 1));
    // A colour with alpha makes a see-through material.
    EXPECT_EQ(Material::create({1, 1, 1, 0.4f})->renderMode, RenderMode::Transparent);

    // Disabled renderers are not drawn; destroyed ones are forgotten.
    EXPECT_EQ(MeshRenderer::all().size(), 2u);
    glass.setEnabled(false);
    EXPECT_EQ(MeshRenderer::all().size(), 1u);
    // Destruction takes effect with the next frame. The glass is already disabled, so the list is
    // then empty.
    body.gameObject().destroy();
    Engine::frame(0.016f);
    EXPECT_TRUE(MeshRenderer::all().empty());
}

// ---- cameras -----------------------------------------------------------------------------------------------

TEST_F(RenderData, TheMainCameraIsTheFirstEnabledOneTaggedMainCamera) {
    GameObject& other = GameObject::create("Other");
    other.addComponent<Camera>();
    // An enabled camera without the tag is not a fallback: main stays null.
    EXPECT_EQ(Camera::main(), nullptr);
    GameObject& a = GameObject::create("A");
    a.setTag("MainCamera");
    Camera& ca = a.addComponent<Camera>();
    GameObject& b = GameObject::create("B");
    b.setTag("MainCamera");
    Camera& cb = b.addComponent<Camera>();
    EXPECT_EQ(Camera::main(), &ca);
    ca.setEnabled(false);
    EXPECT_EQ(Camera::main(), &cb);
    // Depth orders the drawing and has no part in choosing the main camera. The untagged camera is
    // in this list too, hence three.
    cb.depth = -1;
    ca.setEnabled(true);
    auto all = Camera::allCameras();
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all.front(), &cb);  // lowest depth draws first
}

TEST_F(RenderData, ScreenAndWorldPointsRoundTripInTheLeftHandedFrame) {
    GameObject& g = GameObject::create("Cam");
    Camera& cam = g.addComponent<Camera>();
    // With no rotation the camera looks along +z, so a point at z = 10 is 20 units ahead.
    g.transform().setPosition({0, 2, -10});
    // Ahead (+z) projects to the centre, at its distance.
    Vec3 s = cam.worldToScreenPoint({0, 2, 10});
    EXPECT_NEAR(s.x, 640, 1e-3f);
    EXPECT_NEAR(s.y, 360, 1e-3f);
    // The third component is the distance along the view in world units, not a depth squeezed into
    // 0 to 1. The inverse below relies on it.
    EXPECT_NEAR(s.z, 20, 1e-4f);
    // Right (+x) is on the right half, up (+y) in the upper half, behind has negative depth.
    EXPECT_GT(cam.worldToScreenPoint({3, 2, 0}).x, 640);
    EXPECT_GT(cam.worldToScreenPoint({0, 5, 0}).y, 360);
    EXPECT_LT(cam.worldToScreenPoint({0, 2, -20}).z, 0);

    // Turned about two axes, so a swapped axis or a wrong sign that the straight view would hide
    // breaks the round trip.
    g.transform().setEulerAngles({20, 35, 0});
    for (Vec3 p : {Vec3{1, 1, 1}, Vec3{-4, 3, 8}, Vec3{10, -2, 30}}) {
        Vec3 sp = cam.worldToScreenPoint(p);
        EXPECT_EQ(cam.screenToWorldPoint(sp), p);
        Ray r = cam.screenPointToRay({sp.x, sp.y});
        EXPECT_NEAR(r.direction.length(), 1.0f, 1e-5f);
        // Drops the point onto the ray and measures how far off it lands, which checks the
        // direction without knowing where the ray starts.
        float along = Vec3::dot(p - r.origin, r.direction);
        EXPECT_LT(Vec3::distance(r.getPoint(along), p), 1e-3f);
    }
    Ray centre = cam.screenPointToRay({640, 360});
    EXPECT_EQ(centre.direction, g.transform().forward());

    // A tap turned into a point on the ground plane.
    g.transform().setPosition({0, 10, -10});
    // Aimed at the origin, so the ray through the centre of the screen must meet the ground there.
    g.transform().lookAt({0, 0, 0});
    Vec3 hit;
    ASSERT_TRUE(cam.screenPointToPlane({640, 360}, {0, 0, 0}, Vec3::up(), hit));
    EXPECT_LT(hit.length(), 1e-3f);
    // The camera looks down at 45 degrees and this plane lies 40 units above it, so even a ray
    // near the top edge does not reach it.
    EXPECT_FALSE(cam.screenPointToPlane({640, 719}, {0, 50, 0}, Vec3::up(), hit));  // plane behind

    // Orthographic cameras keep parallel rays and sizes.
    cam.orthographic = true;
    // The size is half the height of the view: a point 5 up lands on the top edge at 720, whatever
    // its distance.
    cam.orthographicSize = 5;
    g.transform().setPosition({0, 0, -10});
    g.transform().setRotation(Quat::identity());
    EXPECT_NEAR(cam.worldToScreenPoint({0, 5, 50}).y, 720, 1e-3f);
    // Even the corner ray runs straight ahead; in perspective it would lean outwards.
    EXPECT_EQ(cam.screenPointToRay({0, 0}).direction, Vec3::forward());
}

TEST(Matrices, ProjectionMapsNearAndFarAndInverseUndoes) {
    Mat4 p = Mat4::perspective(60, 16.0f / 9.0f, 0.5f, 200);
    // The near plane maps to -1 and the far plane to 1 after the division by w, with +z as the
    // viewing direction.
    EXPECT_NEAR(p.multiplyPoint({0, 0, 0.5f}).z, -1, 1e-5f);
    EXPECT_NEAR(p.multiplyPoint({0, 0, 200}).z, 1, 1e-4f);
    Mat4 m = Mat4::trs({1, 2, 3}, Quat::euler(10, 20, 30), {2, 3, 4});
    Mat4 id = m * m.inverse();
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) EXPECT_NEAR(id.at(r, c), r == c ? 1.0f : 0.0f, 1e-5f);
    // Scale and rotation leave the origin where it is, so only the translation remains.
    EXPECT_EQ(m.multiplyPoint3x4({0, 0, 0}), (Vec3{1, 2, 3}));
}

// ---- pictures -----------------------------------------------------------------------------------------------

TEST(Pictures, PixelsOutsideFollowTheAddressingMode) {
    Texture2D t(4, 2);
    // Red encodes the column and green the row, so no two of the eight pixels are alike and a
    // wrong address cannot match by luck.
    for (int x = 0; x < 4; ++x)
        for (int y = 0; y < 2; ++y) t.setPixel(x, y, {x / 3.0f, float(y), 0, 1});
    struct Case {
        TextureWrapMode mode;
        int x, y, expectX, expectY;
    };
    // On a width of 4, Repeat takes 5 to 1 and -1 to 3, and Clamp takes 9 to 3. Mirror shows the
    // edge pixel twice: 4 gives 3, 5 gives 2 and -1 gives 0.
    const Case cases[] = {
        {TextureWrapMode::Repeat, 5, 0, 1, 0},  {TextureWrapMode::Repeat, -1, 3, 3, 1},
        {TextureWrapMode::Clamp, 9, -4, 3, 0},  {TextureWrapMode::Clamp, -2, 1, 0, 1},
        {TextureWrapMode::Mirror, 4, 0, 3, 0},  {TextureWrapMode::Mirror, 5, 2, 2, 1},
        {TextureWrapMode::Mirror, -1, 0, 0, 0},
    };
    for (const Case& c : cases) {
        t.wrapMode = c.mode;
        EXPECT_EQ(t.getPixel(c.x, c.y), t.getPixel(c.expectX, c.expectY)) << int(c.mode) << " " << c.x << "," << c.y;
    }
    t.wrapMode = TextureWrapMode::Clamp;
    // Half way across falls between columns 1 and 2, whose reds of 1/3 and 2/3 average to 0.5.
    Color mid = t.getPixelBilinear(0.5f, 0.25f);
    EXPECT_NEAR(mid.r, 0.5f, 0.02f);
    auto before = t.version();
    t.apply();
    EXPECT_GT(t.version(), before);
}

TEST_F(RenderData, AMissingPictureIsAnEmptyHandleWithOneErrorLine) {
    // Earlier lines are dropped so that the message found below must come from this load.
    Log::clearRecent();
    EXPECT_EQ(Texture2D::load("Pictures/none_such"), nullptr);
    EXPECT_TRUE(Log::contains("none_such"));
    EXPECT_EQ(Sprite::load("Pictures/none_such"), nullptr);
    // A path that climbs out with two dots gives an empty handle as well.
    EXPECT_EQ(Texture2D::load("../outside"), nullptr);
}

// ---- environment and quality -----------------------------------------------------------------------------

TEST_F(RenderData, QualityLevelsZeroTwoAndThreeLookDifferent) {
    EXPECT_EQ(QualitySettings::qualityLevel(), 3);
    auto names = QualitySettings::names();
    ASSERT_EQ(names.size(), size_t(QualitySettings::levelCount));
    const auto& low = QualitySettings::level(0);
    const auto& medium = QualitySettings::level(2);
    const auto& high = QualitySettings::level(3);
    EXPECT_LT(low.resolutionScale, medium.resolutionScale);
    // The small margin turns this into less or equal: medium may already render at full
    // resolution.
    EXPECT_LT(medium.resolutionScale, high.resolutionScale + 1e-6f);
    EXPECT_EQ(low.shadows, LightShadows::None);
    EXPECT_NE(medium.shadows, LightShadows::None);
    EXPECT_LT(low.particleBudget, high.particleBudget);
    EXPECT_LT(low.drawDistance, medium.drawDistance);
    EXPECT_LT(medium.drawDistance, high.drawDistance);

    std::vector<int> seen;
    QualitySettings::levelChanged().subscribe([&](int l) { seen.push_back(l); });
    QualitySettings::setQualityLevel(0);
    QualitySettings::setQualityLevel(0);
    QualitySettings::setQualityLevel(99);
    QualitySettings::setQualityLevel(-4);
    // Four calls but three events: repeating level 0 is silent, 99 is clamped to the top level 5
    // and -4 to 0.
    EXPECT_EQ(seen, (std::vector<int>{0, 5, 0}));
    Engine::reset();
    EXPECT_EQ(QualitySettings::qualityLevel(), 3);
}

TEST_F(RenderData, TimeOfDayMovesTheSunAndDimsTheNight) {
    // No light is assigned by hand; the only one in the scene is picked up as the sun.
    Light& sun = GameObject::create("Sun").addComponent<Light>();
    RenderSettings::setTimeOfDay(12);
    EXPECT_EQ(RenderSettings::sun(), &sun);
    // The y of the forward vector tells how steeply the light falls: -1 is straight down, 0 is
    // level.
    EXPECT_LT(sun.transform().forward().y, -0.8f);  // noon: shining down
    float noon = sun.intensity;
    Color dayAmbient = RenderSettings::environment().ambientSky;
    EXPECT_FLOAT_EQ(RenderSettings::environment().stars, 0);

    RenderSettings::setTimeOfDay(7);
    EXPECT_GT(sun.transform().forward().y, -0.6f);   // morning: low
    EXPECT_LT(sun.transform().forward().x, 0);        // from the east, shining west
    EXPECT_LT(sun.intensity, noon + 1e-6f);

    // 24.5 wraps to 0.5.
    RenderSettings::setTimeOfDay(24 + 0.5f);         // wraps to just past midnight
    EXPECT_NEAR(RenderSettings::timeOfDay(), 0.5f, 1e-4f);
    EXPECT_LT(sun.intensity, noon * 0.3f);            // moonlight
    EXPECT_LT(RenderSettings::environment().ambientSky.r, dayAmbient.r * 0.5f);
    EXPECT_GT(RenderSettings::environment().stars, 0.9f);
}

TEST_F(RenderData, BlobShadowsLieOnTheGroundAndFadeWithHeight) {
    GameObject& car = GameObject::create("Car");
    auto& blob = car.addComponent<BlobShadow>();
    // The height of the object's origin above the ground at rest. Without a probe the patch goes
    // straight down by this amount, from 0.5 to 0.
    blob.groundOffset = 0.5f;
    car.transform().setPosition({3, 0.5f, 4});
    Vec3 c, n;
    float a;
    blob.placement(c, n, a);
    EXPECT_EQ(c, (Vec3{3, 0, 4}));
    EXPECT_FLOAT_EQ(a, blob.opacity);

    float groundY = 1.0f;
    // The probe reads groundY by reference, so the test moves the ground by changing the variable.
    // Returning false means that nothing was found below.
    BlobShadow::setGroundProbe([&](Vec3, float& y, Vec3& normal) {
        y = groundY;
        normal = {0, 1, 0};
        return groundY > -100;
    });
    // At 4.5 the car is 3.5 above the ground at 1; less the 0.5 of rest height that leaves 3 of
    // the 6 m of fading, hence half the opacity.
    car.transform().setPosition({3, 1.5f + 3.0f, 4});  // 3 m above its rest height on the ground
    blob.placement(c, n, a);
    EXPECT_FLOAT_EQ(c.y, 1.0f);
    EXPECT_NEAR(a, blob.opacity * 0.5f, 1e-5f);        // half way to fadeHeight (6 m)
    groundY = -1000;                                    // nothing below: no patch
    blob.placement(c, n, a);
    EXPECT_FLOAT_EQ(a, 0);
    // The probe is held globally and refers to a local variable of this test, so it has to be
    // taken out before the test returns.
    BlobShadow::setGroundProbe(nullptr);
}

// ---- particles ---------------------------------------------------------------------------------------------

TEST_F(RenderData, ParticlesEmitByRateAndBurstWithinTheQualityBudget) {
    GameObject& g = GameObject::create("Smoke");
    auto& ps = g.addComponent<ParticleSystem>();
    ps.rateOverTime = 20;
    // A life of 10 s outlasts the simulated second, so the count equals what was emitted: 20 a
    // second for one second.
    ps.startLifetime = {10, 10};
    ps.maxParticles = 1000;
    ps.simulate(1.0f);
    EXPECT_EQ(ps.particleCount(), 20);

    QualitySettings::setQualityLevel(0);  // a quarter of the particles
    ps.clear();
    ps.simulate(1.0f);
    EXPECT_EQ(ps.particleCount(), 5);
    // The quality factor scales the cap as well as the rate: a quarter of 40 lets only 10 of the
    // 100 requested particles through.
    ps.maxParticles = 40;
    ps.clear();
    ps.emit(100);
    EXPECT_EQ(ps.particleCount(), 10);
    QualitySettings::setQualityLevel(3);

    // A one-off explosion: its burst, then it dies out and stops playing.
    auto& ex = GameObject::create("Boom").addComponent<ParticleSystem>();
    ex.applyPreset(ParticleSystem::Preset::Explosion);
    ex.play();
    ex.simulate(0.01f);
    EXPECT_EQ(ex.particleCount(), ex.burstCount);
    // Four seconds of simulation, long enough for the whole burst to age out.
    for (int i = 0; i < 200; ++i) ex.simulate(0.02f);
    EXPECT_EQ(ex.particleCount(), 0);
    EXPECT_FALSE(ex.isPlaying());

    // Particles move along the emitter's up and age out.
    ps.clear();
    // Stopped so that the rate adds nothing and only the single emitted particle is counted. With
    // no spread, radius or drag its path is a straight line.
    ps.stop();
    ps.startLifetime = {1, 1};
    ps.startSpeed = {2, 2};
    ps.shapeAngle = 0;
    ps.shapeRadius = 0;
    ps.drag = 0;
    g.transform().setEulerAngles({90, 0, 0});  // up turned towards +z
    ps.emit(1);
    // Speed 2 for half a second carries it 1 unit, along +z because the emitter's up was turned
    // that way.
    ps.simulate(0.5f);
    ASSERT_EQ(ps.particleCount(), 1);
    EXPECT_NEAR(ps.particles()[0].position.z, 1.0f, 1e-3f);
    // Its age is now 1.1 s against a life of 1 s.
    ps.simulate(0.6f);
    EXPECT_EQ(ps.particleCount(), 0);
}

TEST_F(RenderData, ParticlesRepeatBySeedAndLeaveTheGameRandomAlone) {
    // Builds a fresh emitter for each run, simulates 0.6 s and boils every particle down to one
    // number from its position, size and lifetime, so whole runs can be compared.
    auto run = [](std::uint32_t seed) {
        GameObject& g = GameObject::create("Fire");
        auto& ps = g.addComponent<ParticleSystem>();
        ps.applyPreset(ParticleSystem::Preset::Fire);
        ps.setRandomSeed(seed);
        ps.play();
        for (int i = 0; i < 30; ++i) ps.simulate(0.02f);
        std::vector<float> xs;
        for (const auto& p : ps.particles()) xs.push_back(p.position.x + p.size + p.lifetime);
        g.destroy();
        return xs;
    };
    Random::seed(42);
    float expected = Random::value();
    // Seeded again so that the next value should equal the expected one. If the particles drew
    // from the game's generator, the runs in between would shift it.
    Random::seed(42);
    auto a = run(7), b = run(7), c = run(8);
    EXPECT_FLOAT_EQ(Random::value(), expected);
    EXPECT_EQ(a, b);
    EXPECT_NE(a, c);
    // Two empty runs would also be equal, so there must be particles to compare.
    EXPECT_FALSE(a.empty());

    // Game time drives them: paused, nothing moves.
    GameObject& g = GameObject::create("Paused");
    auto& ps = g.addComponent<ParticleSystem>();
    Engine::frame(0.1f);
    int before = ps.particleCount();
    // With the time scale at 0 the ten frames pass no game time, so particles are neither emitted
    // nor aged.
    Time::setTimeScale(0);
    Engine::runFrames(10, 0.1f);
    EXPECT_EQ(ps.particleCount(), before);
}

TEST(Animator, ParametersReadBackAndUnknownOnesAreZero) {
    // This test does not use the fixture, so it resets the engine itself at both ends.
    Engine::reset();
    auto& a = GameObject::create("Char").addComponent<Animator>();
    a.setFloat("Vertical", 0.7f);
    a.setFloat("Vertical", 0.4f);
    a.setBool("Walk", true);
    a.setTrigger("Jump");
    EXPECT_FLOAT_EQ(a.getFloat("Vertical"), 0.4f);
    // Reading a parameter that was never set gives zero and needs no declaration first.
    EXPECT_FLOAT_EQ(a.getFloat("Horizontal"), 0.0f);
    EXPECT_TRUE(a.getBool("Walk"));
    // A trigger fires once: the first read clears it, so the second finds nothing.
    EXPECT_TRUE(a.consumeTrigger("Jump"));
    EXPECT_FALSE(a.consumeTrigger("Jump"));
    Engine::reset();
}

}  // namespace
