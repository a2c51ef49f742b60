// Interpolated rigid bodies: what the frame shows between physics steps (the transforms the
// renderer draws and the follow camera reads), and that the simulation never sees it.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "physics/vehicle_fixture.h"

using namespace engine;
using vehicle_testing::VehicleTest;

namespace {

class InterpolationTest : public VehicleTest {
protected:
    /// A car from buildCar with interpolation switched as asked.
    CarController& interpolatedCar(bool on, Vec3 at = test_track::stripStart()) {
        CarController& c = car(at);
        c.rigidbody()->setInterpolate(on);
        return c;
    }
};

struct Rate {
    float hz;
};

// At 60, 120 and 144 frames a second a car at a steady speed is shown moving every frame by
// about its speed times the frame time, and so is the camera following it; the simulated pose
// itself only moves in the frames that ran a step.
TEST_F(InterpolationTest, ACarAndItsCameraMoveEveryFrameAtCommonFrameRates) {
    for (Rate rate : {Rate{60}, Rate{120}, Rate{144}}) {
        Engine::reset();
        VehiclePackage::install();
        track = test_track::build();
        CarController& c = interpolatedCar(true);
        GameObject& camObj = GameObject::create("Camera");
        auto& cam = camObj.addComponent<FollowCamera>();
        cam.setTarget(c.gameObject());
        speedUpTo(c, 70);
        c.gasInput = 0.35f;  // about holds the speed
        seconds(0.5f);
        Rigidbody& body = *c.rigidbody();
        const float dt = 1.0f / rate.hz;
        std::vector<float> shown, simulated, camera;
        Vec3 lastShown = c.transform().position(), lastSim = body.position(), lastCam = camObj.transform().position();
        float maxLag = 0;
        for (int i = 0; i < static_cast<int>(rate.hz); ++i) {
            Engine::frame(dt);
            Vec3 s = c.transform().position(), p = body.position(), k = camObj.transform().position();
            shown.push_back(Vec3::distance(s, lastShown));
            simulated.push_back(Vec3::distance(p, lastSim));
            camera.push_back(Vec3::distance(k, lastCam));
            maxLag = std::max(maxLag, Vec3::distance(s, p));
            lastShown = s;
            lastSim = p;
            lastCam = k;
        }
        const float speed = body.velocity().length();
        ASSERT_GT(speed, 15.0f) << rate.hz;
        const float expected = speed * dt;
        for (std::size_t i = 0; i < shown.size(); ++i) {
            EXPECT_NEAR(shown[i], expected, expected * 0.25f) << rate.hz << " Hz, frame " << i;
            EXPECT_NEAR(camera[i], expected, expected * 0.35f) << rate.hz << " Hz, camera, frame " << i;
        }
        // The frames without a step: the simulation stood still there.
        long still = std::count_if(simulated.begin(), simulated.end(), [](float d) { return d == 0.0f; });
        EXPECT_NEAR(static_cast<float>(still), rate.hz - 50.0f, 2.0f) << rate.hz;
        // What is shown lags the simulation by less than one step's travel.
        EXPECT_LT(maxLag, speed * Time::fixedDeltaTime() * 1.1f) << rate.hz;
    }
}

// A scripted drive with steering, braking and a handbrake turn at 144 frames a second: every
// step's simulated pose and velocity are bit for bit the same with interpolation on and off.
TEST_F(InterpolationTest, TheSimulationIsTheSameWithOrWithoutIt) {
    auto run = [&](bool on) {
        Engine::reset();
        VehiclePackage::install();
        track = test_track::build();
        CarController& c = interpolatedCar(on);
        Rigidbody& body = *c.rigidbody();
        std::uint64_t h = 1469598103934665603ull;
        auto mix = [&](Vec3 v) {
            for (float f : {v.x, v.y, v.z}) {
                std::uint32_t bits;
                std::memcpy(&bits, &f, 4);
                h = (h ^ bits) * 1099511628211ull;
            }
        };
        double lastStep = -1;
        for (int frame = 0; frame < 144 * 8; ++frame) {
            float t = static_cast<float>(frame) / 144.0f;
            c.gasInput = t < 4 ? 1.0f : 0.3f;
            c.steerInput = t > 1.5f && t < 4 ? std::sin(t * 3.0f) * 0.7f : 0.0f;
            c.brakeInput = t > 4 && t < 5 ? 1.0f : 0.0f;
            c.handbrakeInput = t > 5 && t < 6 ? 1.0f : 0.0f;
            Engine::frame(1.0f / 144.0f);
            if (Time::fixedTime() == lastStep) continue;  // no step in this frame
            lastStep = Time::fixedTime();
            Quat q = body.rotation();
            mix(body.position());
            mix({q.x, q.y, q.z});
            mix(body.velocity());
            mix(body.angularVelocity());
        }
        return h;
    };
    EXPECT_EQ(run(true), run(false));
}

// Code that puts the car somewhere between steps (a reset onto the road) moves it there at
// once: no blend from where it was, neither in that frame nor after the next steps.
TEST_F(InterpolationTest, ATransformSetBetweenStepsIsAJumpNotABlend) {
    CarController& c = interpolatedCar(true);
    speedUpTo(c, 50);
    for (int i = 0; i < 7; ++i) Engine::frame(1.0f / 144.0f);  // part way between two steps
    Vec3 target = c.transform().position() + Vec3{0, 0, 40};
    c.transform().setPosition(target);
    Engine::frame(1.0f / 144.0f);
    EXPECT_LT(Vec3::distance(c.transform().position(), target), 1.0f) << "the frame right after the jump";
    for (int i = 0; i < 20; ++i) {
        Engine::frame(1.0f / 144.0f);
        EXPECT_LT(Vec3::distance(c.transform().position(), target), 5.0f) << "frame " << i;
    }
    EXPECT_LT(Vec3::distance(c.rigidbody()->position(), target), 5.0f) << "the body went there";
}

// The wheel models sit on the shown body, not on the simulated one: seen from the car, a wheel
// stays where it is while the car drives at speed, frame after frame between steps.
TEST_F(InterpolationTest, WheelModelsStayOnTheShownBody) {
    CarController& c = interpolatedCar(true);
    speedUpTo(c, 80);
    c.gasInput = 0.4f;
    seconds(0.3f);
    Transform* wheel = c.transform().find("Wheels/FrontLeftWheel");
    ASSERT_NE(wheel, nullptr);
    Vec3 first = c.transform().inverseTransformPoint(wheel->position());
    for (int i = 0; i < 144; ++i) {
        Engine::frame(1.0f / 144.0f);
        Vec3 local = c.transform().inverseTransformPoint(wheel->position());
        EXPECT_LT(Vec3::distance(local, first), 0.05f) << "frame " << i;
    }
}

// Every frame the wheel models are where their wheels are, turned as they are (steering, camber,
// spin), whether the car is shown between steps or not and however the models' holder sits on
// the body; a scaled holder takes the long way round through world space, and agrees too.
TEST_F(InterpolationTest, WheelModelsSitWhereTheirWheelsAre) {
    struct Case {
        const char* label;
        bool interpolate;
        Vec3 holderOffset;
        float holderYaw;
        float holderScale;
    };
    const Case cases[] = {
        {"stepped", false, {}, 0, 1},
        {"shown between steps", true, {}, 0, 1},
        {"moved and turned holder", true, {0.3f, -0.2f, 0.5f}, 25, 1},
        {"scaled holder", true, {0.1f, 0, 0}, 10, 1.5f},
    };
    for (const Case& k : cases) {
        Engine::reset();
        VehiclePackage::install();
        track = test_track::build();
        CarController& c = interpolatedCar(k.interpolate);
        Transform* holder = c.transform().find("Wheels");
        ASSERT_NE(holder, nullptr);
        holder->setLocalPosition(k.holderOffset);
        holder->setLocalRotation(Quat::euler(0, k.holderYaw, 0));
        holder->setLocalScale(Vec3::one() * k.holderScale);
        speedUpTo(c, 50);
        c.gasInput = 0.5f;
        c.steerInput = 0.7f;
        for (int i = 0; i < 72; ++i) {
            Engine::frame(1.0f / 144.0f);
            for (CarWheel* w : c.allWheels()) {
                Vec3 p;
                Quat q;
                w->wheelCollider()->getWorldPose(p, q);
                Transform& m = w->wheelModel.get()->transform();
                EXPECT_LT(Vec3::distance(m.position(), p), 1e-4f) << k.label << ", frame " << i;
                EXPECT_GT(std::fabs(Quat::dot(m.rotation(), q)), 1.0f - 1e-5f) << k.label << ", frame " << i;
            }
        }
        EXPECT_GT(std::fabs(c.frontLeftWheel->steerAngle), 2.0f) << k.label << ": the front wheels steer";
    }
}

}  // namespace
