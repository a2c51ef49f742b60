// The car controller on the test track: speed, braking, steering, drive layouts, tuning,
// jumps, collisions, fuel, gears and determinism.
#include <cstring>
#include <string>
#include <vector>

#include "physics/vehicle_fixture.h"

using namespace engine;
using vehicle_testing::VehicleTest;

namespace {

// ---- speed and braking ----------------------------------------------------------------------------

TEST_F(VehicleTest, ReachesItsTopSpeedInSecondsAndNeverPassesIt) {
    auto& c = car(test_track::stripStart());
    seconds(0.5f);
    c.gasInput = 1;
    // A timeout returns -1, which the lower bound below rejects as well as an implausibly quick
    // run.
    float t100 = until([&] { return c.speed() >= 100; }, 20);
    EXPECT_GT(t100, 2.0f);
    EXPECT_LT(t100, 8.0f) << "0-100 km/h";
    // This clock starts at 100 km/h, not at the launch, hence the sum of both times below. A
    // timeout of -1 would slip under that sum, so it is checked first.
    float tTop = until([&] { return c.speed() >= 0.95f * c.maxspeed; }, 25);
    EXPECT_GE(tTop, 0) << "95% of maxspeed";
    EXPECT_LT(t100 + tTop, 20.0f);
    float fastest = 0;
    for (int i = 0; i < 150; ++i) {
        seconds(0.02f);
        fastest = std::max(fastest, c.speed());
    }
    EXPECT_LT(fastest, c.maxspeed * 1.02f);
    EXPECT_EQ(c.gear, c.totalGears - 1) << "in top gear";
    EXPECT_NEAR(c.engineRPM(), c.maxEngineRPM, c.maxEngineRPM * 0.05f) << "top gear tops out at the red line";
}

// One car at a time, at x = 9 and then x = 15. Even 25 s at a full 150 km/h is about 1042 m, which
// from z = 5 stays within the free length of the strip.
TEST_F(VehicleTest, TopSpeedFollowsMaxspeed) {
    for (float top : {90.0f, 150.0f}) {
        CarSettings s;
        s.maxspeed = top;
        auto& c = car(test_track::stripStart() + Vec3{top / 10, 0, 0}, 0, s);
        c.gasInput = 1;
        seconds(25);
        EXPECT_NEAR(c.speed(), top, top * 0.03f) << top;
        c.gameObject().destroy();
        seconds(0.02f);
    }
}

TEST_F(VehicleTest, StopsInAFewCarLengthsAndABSStopsShorter) {
    const float carLength = CarSettings{}.bodySize.z;
    struct Case {
        float from;    // km/h
        bool abs;
        float within;  // car lengths
    };
    // The last two cases share a start speed and differ in ABS alone; the comparison after the
    // loop finds them by index, so the order matters.
    std::vector<Case> cases = {{60, true, 4}, {100, true, 9}, {100, false, 12}};
    std::vector<float> distances;
    float x = 0;
    for (const Case& k : cases) {
        auto& c = car({x, 0, 5});
        // Each car stays in the world after its turn, so the next gets a lane 10 m further on. The
        // straight-line check has to use x - 10 because x has already moved.
        x += 10;
        c.ABS = k.abs;
        speedUpTo(c, k.from);
        // No step runs between reaching the speed and braking, so z0 is the point where the pedal
        // goes down.
        float z0 = c.transform().position().z;
        c.brakeInput = 1;
        ASSERT_GE(until([&] { return c.speed() < 0.5f; }, 10), 0);
        float d = c.transform().position().z - z0;
        distances.push_back(d);
        EXPECT_LT(d, k.within * carLength) << k.from << " km/h, ABS " << k.abs;
        EXPECT_NEAR(c.transform().position().x, x - 10, 1.0f) << "stops in a straight line";
    }
    EXPECT_LT(distances[1], distances[2] * 0.9f) << "ABS keeps the tyres at their grip";
}

// With `player` set, the fixture leaves external control off, so the pedals here come from the
// keys and not from the input fields.
TEST_F(VehicleTest, PlayerDrivesWithTheKeyboardAndReversesByBraking) {
    auto& c = car(test_track::stripStart(), 0, {}, true);
    seconds(0.2f);
    Input::setKey(Key::W, true);
    seconds(3);
    EXPECT_GT(c.forwardSpeed(), 30) << "W drives forward";
    Input::setKey(Key::W, false);
    Input::setKey(Key::S, true);
    // S works as the brake at first; the sign of `direction` shows when the controller has changed
    // over, and from then on the same key is the throttle.
    ASSERT_GE(until([&] { return c.direction < 0; }, 10), 0) << "braking to a standstill selects reverse";
    seconds(3);
    EXPECT_LT(c.forwardSpeed(), -10) << "and the brake pedal now drives backwards";
    EXPECT_GE(c.forwardSpeed(), -c.maxReverseSpeed * 1.05f);
    EXPECT_TRUE(c.reverseLightsOn());
    Input::setKey(Key::S, false);
    Input::setKey(Key::W, true);
    ASSERT_GE(until([&] { return c.direction > 0; }, 10), 0);
    seconds(1);
    EXPECT_GT(c.forwardSpeed(), 5);
    Input::setKey(Key::W, false);
}

// ---- steering ------------------------------------------------------------------------------------

TEST_F(VehicleTest, SteersBothWaysAtEverySpeedWithoutRollingOver) {
    for (float kmh : {30.0f, 70.0f, 110.0f}) {
        for (float side : {1.0f, -1.0f}) {
            // SetUp runs once for the whole test, so each of the six combinations makes its own
            // fresh world. The track is stored again because the old pointers belong to the world
            // that was reset.
            Engine::reset();
            track = test_track::build();
            auto& c = car(test_track::stripStart());
            speedUpTo(c, kmh);
            float h0 = headingDeg(c);
            float lowestRoof = 1;
            c.steerInput = side;
            for (int i = 0; i < 100; ++i) {
                // Cornering costs speed; half gas below the target holds the car near `kmh` for
                // the 2 s of the turn.
                c.gasInput = c.speed() < kmh ? 0.5f : 0.0f;
                seconds(0.02f);
                lowestRoof = std::min(lowestRoof, c.transform().up().y);
            }
            // headingDeg jumps from 180 to -180, so the turn is taken with deltaAngle and not by
            // subtraction. Multiplying by `side` lets one bound serve both directions: -75 to the
            // left becomes 75.
            float turned = mathf::deltaAngle(h0, headingDeg(c));
            std::string label = std::to_string(kmh) + " km/h, side " + std::to_string(side);
            EXPECT_GT(turned * side, 60.0f) << label << ": turned " << turned;
            EXPECT_GT(c.transform().position().x * side, 2.0f) << label;
            EXPECT_GT(lowestRoof, 0.9f) << label << ": stays on its wheels";
            EXPECT_EQ(c.groundedWheelCount(), 4) << label;
        }
    }
}

TEST_F(VehicleTest, SteeringLockShrinksWithSpeed) {
    auto& c = car(test_track::stripStart());
    c.steerInput = 1;
    seconds(0.5f);
    EXPECT_NEAR(c.frontLeftWheel->steerAngle, c.steerAngle, 0.5f);
    c.steerInput = 0;
    // Ten km/h above the threshold leaves room for the car to coast during the next 0.3 s, when
    // the gas is off.
    speedUpTo(c, c.highspeedsteerAngleAtspeed + 10);
    c.steerInput = 1;
    c.ESP = c.steeringHelper = false;
    seconds(0.3f);
    EXPECT_LE(c.frontLeftWheel->steerAngle, c.highspeedsteerAngle + 0.5f);
    // The lower bound shows that the wheel did steer; without it an angle of 0 would pass.
    EXPECT_GT(c.frontLeftWheel->steerAngle, c.highspeedsteerAngle * 0.5f);
    EXPECT_FLOAT_EQ(c.rearLeftWheel->steerAngle, 0.0f) << "only the front wheels steer";
}

// ---- drive layouts -------------------------------------------------------------------------------

TEST_F(VehicleTest, DriveLayoutsDriveTheirWheels) {
    struct Case {
        WheelType layout;
        bool front, rear;
    };
    // The label array below is indexed by the enum value, and `times` by the place in this list;
    // both need FWD, RWD, AWD, BIASED in this order.
    std::vector<Case> cases = {{WheelType::FWD, true, false}, {WheelType::RWD, false, true}, {WheelType::AWD, true, true},
                               {WheelType::BIASED, true, true}};
    std::vector<float> times;
    float x = -40;
    for (const Case& k : cases) {
        auto& c = car({x, 0, 5});
        x += 20;
        c.setWheelType(static_cast<int>(k.layout));
        c.TCS = false;
        c.gasInput = 1;
        seconds(0.3f);
        const char* name[] = {"FWD", "RWD", "AWD", "BIASED"};
        std::string label = name[static_cast<int>(k.layout)];
        EXPECT_EQ(c.frontLeftWheel->motorTorque != 0, k.front) << label;
        EXPECT_EQ(c.frontRightWheel->motorTorque != 0, k.front) << label;
        EXPECT_EQ(c.rearLeftWheel->motorTorque != 0, k.rear) << label;
        EXPECT_EQ(c.rearRightWheel->motorTorque != 0, k.rear) << label;
        if (k.layout == WheelType::BIASED) {
            // biasedWheelTorque is a percentage for the rear axle, so 60 would mean a ratio of
            // 0.6.
            EXPECT_NEAR(c.rearLeftWheel->motorTorque / (c.rearLeftWheel->motorTorque + c.frontLeftWheel->motorTorque),
                        c.biasedWheelTorque / 100, 0.01f)
                << "the rear share of a biased layout";
        }
        // The clock starts after the 0.3 s of torque checks, the same head start for every layout,
        // so the times can be compared.
        times.push_back(until([&] { return c.speed() >= 100; }, 20));
    }
    EXPECT_LT(times[2], times[1] * 0.85f) << "all-wheel drive puts the power down better from a standstill";
}

// ---- tuning -------------------------------------------------------------------------------------------

TEST_F(VehicleTest, CamberSuspensionAndRadiusReachTheWheels) {
    auto& c = car(test_track::stripStart());
    seconds(1);
    GameObject& g = c.gameObject();
    float restY = g.transform().position().y;

    c.setFrontCambers(-6);
    c.setRearCambers(2);
    seconds(0.1f);
    EXPECT_FLOAT_EQ(c.frontLeftWheel->camber, -6);
    EXPECT_FLOAT_EQ(c.frontRightWheel->camber, -6);
    EXPECT_FLOAT_EQ(c.rearRightWheel->camber, 2);
    // The visible front-left wheel leans its top inwards (towards +x) by about 6 degrees.
    Transform* model = g.transform().find("Wheels/FrontLeftWheel");
    ASSERT_TRUE(model);
    // An up vector tilted by 6 degrees has an x part of sin(6 degrees), about 0.105. Both front
    // wheels hold the same camber of -6, so the opposite signs show that the model mirrors it.
    EXPECT_NEAR(model->up().x, std::sin(6 * mathf::Deg2Rad), 0.01f);
    Transform* right = g.transform().find("Wheels/FrontRightWheel");
    EXPECT_NEAR(right->up().x, -std::sin(6 * mathf::Deg2Rad), 0.01f) << "mirrored on the other side";

    // Ride height follows the suspension distance, per axle.
    c.setFrontSuspensionDistance(0.6f);
    c.setRearSuspensionDistance(0.6f);
    seconds(2);
    // With 0.2 m taken as the starting distance, 0.4 m more travel is expected to raise the body
    // by half of that, 0.2 m.
    EXPECT_NEAR(g.transform().position().y - restY, (0.6f - 0.2f) * 0.5f, 0.03f);
    c.setRearSuspensionDistance(0.2f);
    seconds(2);
    EXPECT_GT(g.transform().eulerAngles().x, 2.0f) << "front higher than the rear: nose up (pitch about x)";
    c.setFrontSuspensionDistance(0.2f);

    // Springs and dampers land on the wheels of their axle.
    c.setFrontSuspensionSpring(90000);
    c.setRearSuspensionSpring(20000);
    c.setFrontSuspensionDamper(9000);
    c.setRearSuspensionDamper(2000);
    EXPECT_FLOAT_EQ(c.frontRightWheel->suspensionSpring.spring, 90000);
    EXPECT_FLOAT_EQ(c.rearLeftWheel->suspensionSpring.spring, 20000);
    EXPECT_FLOAT_EQ(c.frontLeftWheel->suspensionSpring.damper, 9000);
    EXPECT_FLOAT_EQ(c.rearRightWheel->suspensionSpring.damper, 2000);

    // A bigger wheel lifts the car by the difference.
    seconds(2);
    // The springs have changed since restY was read, so the height is taken afresh once the car
    // has settled; otherwise their effect would be counted as wheel size.
    float before = g.transform().position().y;
    for (WheelCollider* w : c.wheelColliders()) w->radius += 0.05f;
    seconds(2);
    EXPECT_NEAR(g.transform().position().y - before, 0.05f, 0.01f);
}

TEST_F(VehicleTest, SofterSpringsDipMoreUnderBraking) {
    std::vector<float> dips;
    float x = 0;
    for (float spring : {100000.0f, 20000.0f}) {
        auto& c = car({x, 0, 5});
        x += 10;
        c.setFrontSuspensionSpring(spring);
        c.setRearSuspensionSpring(spring);
        c.antiRollVertical = 0;
        seconds(1);
        // Taken at rest before the launch, because the suspension length shifts as soon as the car
        // accelerates.
        float rest = c.frontLeftWheel->suspensionLength();
        speedUpTo(c, 100);
        c.brakeInput = 1;
        float least = 1;
        for (int i = 0; i < 50; ++i) {
            seconds(0.02f);
            least = std::min(least, c.frontLeftWheel->suspensionLength());
        }
        dips.push_back(rest - least);
    }
    EXPECT_GT(dips[1], dips[0] * 1.5f) << "soft " << dips[1] << " m against stiff " << dips[0] << " m";
}

TEST_F(VehicleTest, DriftBehaviourLoosensTheRearAndTheCarTurnsTighter) {
    std::vector<float> yawRates;
    for (BehaviourType type : {BehaviourType::Racing, BehaviourType::Drift}) {
        Engine::reset();
        track = test_track::build();
        // The order matters: a reset puts racing back, so the behaviour is set after it, and
        // before the car is built.
        VehiclePackage::setBehaviourType(type);
        auto& c = car(test_track::stripStart());
        c.ESP = c.steeringHelper = false;
        speedUpTo(c, 80);
        c.steerInput = 1;
        // Both behaviours get the same steering and handbrake from 80 km/h with the aids off, so
        // the difference in yaw rate comes from the behaviour.
        c.handbrakeInput = 1;
        float most = 0;
        for (int i = 0; i < 40; ++i) {
            seconds(0.02f);
            most = std::max(most, c.rigidbody()->angularVelocity().y);
        }
        EXPECT_LT(c.rearLeftWheel->sidewaysGrip, type == BehaviourType::Drift ? 0.5f : 0.6f);
        yawRates.push_back(most);
    }
    EXPECT_GT(yawRates[1], yawRates[0] * 1.1f) << "racing " << yawRates[0] << " rad/s, drift " << yawRates[1];
    Engine::reset();
    EXPECT_EQ(VehiclePackage::behaviourType(), BehaviourType::Racing) << "reset restores racing";
}

TEST_F(VehicleTest, BoostersAddPower) {
    struct Case {
        const char* name;
        bool nos, turbo;
    };
    // boostInput is held in all three cases, the plain one too, so the cases differ only in the
    // two switches.
    std::vector<Case> cases = {{"plain", false, false}, {"NOS", true, false}, {"turbo", false, true}};
    std::vector<float> times;
    float x = -20;
    for (const Case& k : cases) {
        CarSettings s;
        s.setWheelType(static_cast<int>(WheelType::AWD));
        auto& c = car({x, 0, 5}, 0, s);
        x += 20;
        c.useNOS = k.nos;
        c.useTurbo = k.turbo;
        c.boostInput = 1;
        c.gasInput = 1;
        times.push_back(until([&] { return c.speed() >= 150; }, 30));
        if (k.nos) {
            EXPECT_LT(c.NoS, 100) << "boosting uses NOS";
        }
    }
    EXPECT_LT(times[1], times[0] * 0.9f) << "NOS";
    EXPECT_LT(times[2], times[0] * 0.95f) << "turbo";
}

// ---- jumps and contact --------------------------------------------------------------------------------

TEST_F(VehicleTest, JumpsTheRampWithEveryWheelOffTheGroundAndLandsOnThem) {
    auto& c = car(test_track::rampRunUp());
    c.TCS = true;
    speedUpTo(c, 100);
    c.gasInput = 0.6f;
    bool allAirborne = false;
    float lowestRoof = 1;
    for (int i = 0; i < 250; ++i) {
        seconds(0.02f);
        // The ramp runs from z = 100 to 114 and is about 1.7 m high at 110, so a moment without
        // contact counts only near the lip or beyond it.
        if (c.transform().position().z > 110 && c.groundedWheelCount() == 0) allAirborne = true;
        lowestRoof = std::min(lowestRoof, c.transform().up().y);
    }
    EXPECT_TRUE(allAirborne) << "all four wheels reported off the ground over the ramp";
    for (WheelCollider* w : c.wheelColliders()) EXPECT_TRUE(w->isGrounded()) << "landed";
    EXPECT_GT(c.transform().position().z, 150) << "flew on past the ramp";
    EXPECT_GT(lowestRoof, 0.7f) << "never tipped far";
    EXPECT_GT(c.transform().up().y, 0.98f) << "back on its wheels";
    c.gasInput = 1;
    float z = c.transform().position().z;
    seconds(1);
    EXPECT_GT(c.transform().position().z, z + 15) << "and drives on";
}

/// Sums the impulse of every collision step it hears.
class ImpulseMeter : public Component {
public:
    // Enter brings the first step of a contact and stay the ones after it; both go to the same
    // sum, since a crash can spread its impulse over several steps.
    void onCollisionEnter(const Collision& c) override { add(c); }
    void onCollisionStay(const Collision& c) override { add(c); }
    void add(const Collision& c) {
        // A peak still at 0 marks the first hit, so the speed has to be stored before peak is
        // raised below. The factor 3.6 turns m/s into km/h.
        if (peak == 0) speedAtHit = c.relativeVelocity.length() * 3.6f;  // before the step; the car has stopped by now
        total += c.impulse.length();
        peak = std::max(peak, c.impulse.length());
        other = c.gameObject().name();
        otherLayer = c.gameObject().layer();
        otherTag = c.gameObject().tag();
        // Something hit that has no rigid body, such as the wall, leaves otherMass as it was.
        if (c.rigidbody) otherMass = c.rigidbody->mass();
    }
    float total = 0, peak = 0, otherMass = 0, speedAtHit = 0;
    std::string other, otherTag;
    int otherLayer = -1;
};

TEST_F(VehicleTest, WallHitsReportAnImpulseThatGrowsWithSpeed) {
    std::vector<float> totals;
    for (float kmh : {30.0f, 60.0f}) {
        Engine::reset();
        track = test_track::build();
        auto& c = car(test_track::wallRunUp());
        auto& meter = c.gameObject().addComponent<ImpulseMeter>();
        // Cruise at `kmh` into the wall, then let go.
        until([&] {
            // `until` calls this before each step, so the condition also works as a cruise
            // control: full gas below `kmh`, none above.
            c.gasInput = c.speed() < kmh ? 1.0f : 0.0f;
            return meter.peak > 0;
        }, 20);
        c.gasInput = 0;
        // speedAtHit stays 0 if no hit came within the 20 s, so this check also catches a car that
        // missed.
        EXPECT_NEAR(meter.speedAtHit, kmh, 4.0f);
        seconds(2);
        EXPECT_EQ(meter.other, "Wall");
        EXPECT_EQ(meter.otherLayer, test_track::kWallLayer);
        EXPECT_EQ(meter.otherTag, "barrier");
        // The momentum to be taken out: 1350 kg at 30 km/h gives 1350 * 30 / 3.6 = 11250 N s. A
        // full bounce would double it, which the upper factor of 2.5 allows for.
        float stopping = c.rigidbody()->mass() * kmh / 3.6f;
        EXPECT_GT(meter.total, stopping * 0.6f) << kmh;
        EXPECT_LT(meter.total, stopping * 2.5f) << kmh;
        totals.push_back(meter.total);
    }
    EXPECT_GT(totals[1], totals[0] * 1.5f);
}

TEST_F(VehicleTest, BothCarsOfACrashHearItWithTheOtherBody) {
    CarSettings heavy;
    heavy.mass = 2500;
    heavy.name = "Truck";
    heavy.layer = test_track::kCarLayer;
    CarSettings light;
    light.name = "Hatch";
    light.layer = test_track::kCarLayer;
    auto& a = car({0, 0, 5}, 0, heavy);
    auto& b = car({0, 0, 60}, 0, light);
    auto& ma = a.gameObject().addComponent<ImpulseMeter>();
    auto& mb = b.gameObject().addComponent<ImpulseMeter>();
    speedUpTo(a, 50);
    a.gasInput = 0.3f;
    ASSERT_GE(until([&] { return mb.peak > 0; }, 10), 0);
    // The contact may last beyond the first step, so both meters get time to finish before their
    // sums are compared.
    seconds(0.5f);
    EXPECT_EQ(ma.other, "Hatch");
    EXPECT_EQ(mb.other, "Truck");
    EXPECT_FLOAT_EQ(ma.otherMass, 1350);
    EXPECT_FLOAT_EQ(mb.otherMass, 2500);
    EXPECT_NEAR(ma.total, mb.total, ma.total * 0.05f) << "equal and opposite";
    EXPECT_EQ(Layers::layerToName(a.gameObject().layer()), "Car");
    EXPECT_GT(b.forwardSpeed(), 10) << "the hit car was pushed along";
}

// ---- fuel, engine, gears ----------------------------------------------------------------------------

TEST_F(VehicleTest, FuelRunsDownStopsTheEngineAndRefillsToCapacity) {
    auto& c = car(test_track::stripStart());
    c.useFuelConsumption = true;
    c.fuelConsumptionRate = 600;  // litres a minute: a tank lasts seconds
    c.fuelTank = 3;
    c.gasInput = 1;
    ASSERT_GE(until([&] { return !c.engineRunning; }, 20), 0) << "the engine stops when the tank is empty";
    EXPECT_FLOAT_EQ(c.fuelTank, 0);
    EXPECT_FLOAT_EQ(c.fuelInput, 0);
    float v = c.speed();
    seconds(3);
    EXPECT_LT(c.speed(), v) << "no more drive";
    c.startEngine();
    EXPECT_FALSE(c.engineRunning) << "an empty tank does not start";
    c.fuelTank = c.fuelTankCapacity;
    c.startEngine();
    EXPECT_TRUE(c.engineRunning);
    seconds(1);
    EXPECT_FLOAT_EQ(c.fuelInput, 1);
    c.useFuelConsumption = false;
    // Engine and gas are both on for the next 2 s, so an unchanged tank shows the switch at work.
    float tank = c.fuelTank;
    seconds(2);
    EXPECT_FLOAT_EQ(c.fuelTank, tank) << "the fuel-use switch off: nothing is used";
}

TEST_F(VehicleTest, SemiAutomaticNeutralAndShiftRequests) {
    auto& c = car(test_track::stripStart(), 0, {}, true);
    c.semiAutomaticGear = true;
    Input::setKey(Key::W, true);
    seconds(4);
    EXPECT_EQ(c.gear, 0) << "semi-automatic holds first gear";
    EXPECT_GE(c.engineRPM(), c.maxEngineRPM * 0.95f) << "on the limiter";
    Input::setKey(Key::E, true);
    // 0.04 s is two frames, so the key is held across more than one and must still count as a
    // single shift.
    seconds(0.04f);
    Input::setKey(Key::E, false);
    seconds(0.5f);
    EXPECT_EQ(c.gear, 1) << "one request, one gear";
    c.semiAutomaticGear = false;
    // W is still held, so slowing down shows that neutral cuts the drive and not that the driver
    // let go.
    c.NGear = true;
    float v = c.speed();
    seconds(2);
    EXPECT_LT(c.speed(), v) << "neutral: no drive";
    EXPECT_TRUE(c.clutchInput > 0.9f);
    Input::setKey(Key::W, false);
}

// ---- kinematic moves and resets -------------------------------------------------------------------------

TEST_F(VehicleTest, RepairMoveIsKinematicWithWheelsOffThenLandsOnThem) {
    auto& c = car(test_track::stripStart());
    seconds(1);
    Rigidbody& rb = *c.rigidbody();
    rb.setIsKinematic(true);
    for (WheelCollider* w : c.wheelColliders()) w->setEnabled(false);
    c.transform().setPosition(c.transform().position() + Vec3{30, 3, 0});
    seconds(0.1f);
    // A falling body would drop about 5 cm in 0.1 s, far more than the 1 mm allowed. The car stood
    // at y near 0, so a move of 3 m up puts it at 3.
    EXPECT_NEAR(c.transform().position().y, 3.0f, 1e-3f) << "held in the air while kinematic";
    rb.setIsKinematic(false);
    for (WheelCollider* w : c.wheelColliders()) w->setEnabled(true);
    seconds(3);
    EXPECT_NEAR(c.transform().position().y, 0.0f, 0.02f);
    EXPECT_EQ(c.groundedWheelCount(), 4);
    EXPECT_GT(c.transform().up().y, 0.999f);
}

TEST_F(VehicleTest, ResetPutsTheCarBackOnItsWheelsWhereItStands) {
    auto& c = car(test_track::stripStart(), 30);
    seconds(0.5f);
    // The roll of 180 degrees is combined with the same yaw of 30, so the heading that the reset
    // must keep is still in the pose.
    c.transform().setRotation(Quat::euler(0, 30, 180));  // on its roof
    c.transform().setPosition({10, 1, 20});
    seconds(2);
    EXPECT_LT(c.transform().up().y, -0.9f);
    c.resetVehicle();
    seconds(2);
    EXPECT_GT(c.transform().up().y, 0.999f);
    EXPECT_NEAR(headingDeg(c), 30.0f, 3.0f) << "keeps its heading";
    EXPECT_NEAR(c.transform().position().x, 10, 1.5f);
    EXPECT_NEAR(c.transform().position().z, 20, 1.5f);
    EXPECT_EQ(c.groundedWheelCount(), 4);
}

TEST_F(VehicleTest, ACarBuiltOntoAnInactiveRootDrivesOnceActivated) {
    GameObject& root = GameObject::create("Jeep(Clone)");
    root.setActive(false);  // templates are stored inactive
    CarSettings s;
    s.tag = "Player";
    buildCar(root, s);
    root.transform().setPosition({40, 0, 5});
    auto& c = *root.getComponent<CarController>();
    // The Player tag makes it the player's vehicle, while external control lets gasInput drive it
    // without keys.
    c.externalController = true;
    seconds(0.5f);
    EXPECT_EQ(VehiclePackage::activePlayerVehicle(), nullptr) << "not yet: it is inactive";
    EXPECT_NEAR(root.transform().position().y, 0, 1e-4f) << "an inactive car does not fall";
    root.setActive(true);
    // Checked with no frame in between, so activation itself has to register the vehicle.
    EXPECT_EQ(VehiclePackage::activePlayerVehicle(), &c);
    EXPECT_EQ(root.name(), "Jeep(Clone)");
    c.gasInput = 1;
    seconds(2);
    EXPECT_GT(c.forwardSpeed(), 20);
    EXPECT_EQ(c.groundedWheelCount(), 4);
}

// ---- parts destroyed under a running car ---------------------------------------------------------

// The car controller and the AI driver name their rigid body and car through checked handles:
// destroying the body (or the controller) under a driving car leaves the rest standing safely,
// step after step. Under the sanitizer build components come from the plain heap, so a
// dangling pointer here would be reported as a use after free.
TEST_F(VehicleTest, DestroyingABodyOrControllerUnderADrivingCarIsSafe) {
    enum class Part { Body, Controller };
    struct Case {
        const char* name;
        bool aiDriver;
        Part destroyed;
    } cases[] = {
        {"driven car loses its body", false, Part::Body},
        {"AI car loses its body", true, Part::Body},
        {"AI car loses its controller", true, Part::Controller},
    };
    float x = -300;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        CarSettings s;
        s.aiDriver = k.aiDriver;
        CarController& c = car({x, 0, 5}, 0, s);
        x -= 20;
        if (k.aiDriver) c.gameObject().getComponent<AIDriver>()->waypointsContainer = Ref<WaypointsContainer>(track.loop);
        else c.gasInput = 1;
        seconds(1);
        ASSERT_GT(c.speed(), 5) << "it drives before the part goes";
        // Taken before the destruction: in the controller case `c` must not be used afterwards,
        // and this handle tells whether it still exists.
        Ref<CarController> controller(c);
        if (k.destroyed == Part::Body) c.rigidbody()->destroy();
        else c.destroy();
        seconds(1);
        if (k.destroyed == Part::Body) {
            ASSERT_TRUE(controller);
            EXPECT_EQ(c.rigidbody(), nullptr);
            EXPECT_EQ(c.speed(), 0) << "no body, no speed";
            EXPECT_EQ(c.forwardSpeed(), 0);
            c.resetVehicle();
            seconds(0.2f);
        } else {
            EXPECT_FALSE(controller);
        }
    }
}

// ---- determinism -------------------------------------------------------------------------------------

std::uint64_t scriptedRunHash() {
    Engine::reset();
    auto track = test_track::build();
    CarSettings s;
    s.position = test_track::rampRunUp();
    s.tag = "Player";
    GameObject& player = buildCar(s);
    CarSettings bot;
    bot.name = "Bot";
    bot.aiDriver = true;
    bot.position = test_track::loopStart();
    GameObject& robot = buildCar(bot);
    robot.getComponent<AIDriver>()->waypointsContainer = Ref<WaypointsContainer>(track.loop);
    std::uint64_t h = 1469598103934665603ull;
    // The exact bits are mixed, so even a difference in the last digit changes the hash. Each
    // value is combined and then multiplied, which makes the order of the samples count.
    auto mix = [&](float f) {
        std::uint32_t bits;
        std::memcpy(&bits, &f, 4);
        h = (h ^ bits) * 1099511628211ull;
    };
    for (int frame = 0; frame < 900; ++frame) {
        // The player's keys: gas, a weave, a brake, the handbrake.
        Input::setKey(Key::W, frame < 600);
        // D is down in frames 40 to 79, 160 to 199 and so on, A in 110 to 164, 330 to 384 and so
        // on; in frames 160 to 164 both are down.
        Input::setKey(Key::D, (frame / 40) % 3 == 1);
        Input::setKey(Key::A, (frame / 55) % 4 == 2);
        Input::setKey(Key::S, frame > 650 && frame < 700);
        Input::setKey(Key::Space, frame > 720 && frame < 760);
        Engine::frame(1.0f / 60.0f);
        if (frame % 30 == 0)
            for (GameObject* g : {&player, &robot}) {
                Vec3 p = g->transform().position();
                Quat q = g->transform().rotation();
                for (float f : {p.x, p.y, p.z, q.x, q.y, q.z, q.w}) mix(f);
            }
    }
    // D is still down after the last frame (899 / 40 = 22 and 22 % 3 = 1), so the keys are
    // released before leaving.
    for (Key k : {Key::W, Key::A, Key::S, Key::D, Key::Space}) Input::setKey(k, false);
    return h;
}

TEST_F(VehicleTest, SameInputsGiveTheSameTrajectory) {
    // Run twice in one process: state that survives the reset and affects the cars would make the
    // hashes differ.
    std::uint64_t a = scriptedRunHash();
    std::uint64_t b = scriptedRunHash();
    EXPECT_EQ(a, b);
}

// The pinned trajectory. A car on the strip drives a fixed sequence of pedals and steering
// for 15 s; every physics step its position, rotation, velocity and angular velocity go into
// the hash, bit for bit. Any change to how a car simulates (controller, wheels, physics step,
// Bullet settings) changes the constant: that is the point. When a change means to alter the
// simulation, run this test, put the new value here and say so in the commit.
constexpr std::uint64_t kPinnedTrajectoryHash = 0x7ab162b6ba8d2ebaull;

std::uint64_t pinnedRunHash() {
    Engine::reset();
    // A fixed seed gives random draws during the run the same sequence, whatever ran earlier.
    Random::seed(1);
    test_track::build();
    CarSettings s;
    s.position = test_track::stripStart();
    GameObject& g = buildCar(s);
    auto& car = *g.getComponent<CarController>();
    car.externalController = true;
    car.canControl = false;
    Rigidbody& body = *car.rigidbody();
    std::uint64_t h = 1469598103934665603ull;
    auto mix = [&](Vec3 v) {
        for (float f : {v.x, v.y, v.z}) {
            std::uint32_t bits;
            std::memcpy(&bits, &f, 4);
            h = (h ^ bits) * 1099511628211ull;
        }
    };
    for (int step = 0; step < 750; ++step) {
        // Launch, a weave at speed, a hard stop, a handbrake turn, reverse.
        car.gasInput = step < 400 ? 1.0f : (step >= 560 && step < 640) || step >= 690 ? 0.6f : 0.0f;
        // A full weave takes 2 pi / 0.05, about 126 steps or 2.5 s, so steps 150 to 399 hold
        // almost two. The handbrake turn that comes later is full lock to the left.
        car.steerInput = step >= 150 && step < 400 ? std::sin(static_cast<float>(step) * 0.05f) * 0.6f
                       : step >= 560 && step < 640 ? -1.0f : 0.0f;
        car.brakeInput = (step >= 400 && step < 520) || (step >= 640 && step < 690) ? 1.0f : 0.0f;
        car.handbrakeInput = step >= 580 && step < 620 ? 1.0f : 0.0f;
        // Set by hand in the same step that the gas returns, after 50 steps of braking, so that
        // the gas now drives the car backwards.
        if (step == 690) car.direction = -1;
        Engine::frame(0.02f);
        Quat q = g.transform().rotation();
        mix(g.transform().position());
        mix({q.x, q.y, q.z});
        // The padding zeros are hashed as well, so they are part of the pinned value: 15 floats a
        // step, 11250 over the 750 steps.
        mix({q.w, 0, 0});
        mix(body.velocity());
        mix(body.angularVelocity());
    }
    return h;
}

TEST_F(VehicleTest, TheTrajectoryOfAFixedDriveMatchesItsPinnedHash) {
    std::uint64_t h = pinnedRunHash();
    EXPECT_EQ(h, kPinnedTrajectoryHash) << std::hex << "trajectory hash 0x" << h;
}

}  // namespace
