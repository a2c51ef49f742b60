// Behaviour of platform/math.h that the game relies on: rounding of money, clamps of speed
// ratios, angle and vector steps, rotations in the engine's frame (x right, y up, z forward,
// a positive y turn takes forward to right; Euler z, then x, then y), colours and the random
// number rules.
#include "platform/math.h"

#include <gtest/gtest.h>

#include <cfenv>
#include <climits>
#include <cmath>
#include <ostream>
#include <set>
#include <vector>

namespace engine {
// The printers sit in namespace engine so that GoogleTest finds them by argument-dependent lookup.
// Failed EXPECT_EQ calls and PrintToString then show the components instead of a raw byte dump.
void PrintTo(const Vec3& v, std::ostream* os) { *os << "(" << v.x << ", " << v.y << ", " << v.z << ")"; }
void PrintTo(const Quat& q, std::ostream* os) {
    *os << "(" << q.x << ", " << q.y << ", " << q.z << ", " << q.w << ")";
}
void PrintTo(const Color& c, std::ostream* os) {
    *os << "rgba(" << c.r << ", " << c.g << ", " << c.b << ", " << c.a << ")";
}
}  // namespace engine

namespace {

using engine::Color;
using engine::Color32;
using engine::Quat;
using engine::Random;
using engine::Vec3;
namespace mathf = engine::mathf;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

::testing::AssertionResult near(Vec3 actual, Vec3 expected, float tolerance = 1e-5f) {
    // A NaN component makes the gap NaN, and NaN <= tolerance is false, so a NaN result fails.
    // Turning the test round to fail on gap > tolerance would let NaN pass.
    float gap = (actual - expected).length();
    if (gap <= tolerance) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "got " << ::testing::PrintToString(actual) << ", expected "
           << ::testing::PrintToString(expected) << " (gap " << gap << ")";
}

bool isFinite(Quat q) {
    return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w);
}

// dot(q, q) is the squared length, so the bound of 1e-5 holds the length itself to about 5e-6 of
// one. A NaN quaternion fails the comparison.
bool isUnit(Quat q) { return std::fabs(Quat::dot(q, q) - 1.0f) < 1e-5f; }

/// Largest displacement, in degrees, of the three axes between two rotations: finer than the
/// engine's own rotation equality (about 0.16 degrees), so small read-back errors show.
::testing::AssertionResult sameRotation(Quat actual, Quat expected, float toleranceDeg = 0.01f) {
    // The rotations are compared by what they do to the axes, not by components, so q and -q count
    // as the same. For small gaps the distance between two turned unit axes is close to the angle
    // in radians, which Rad2Deg turns into degrees.
    float worst = 0;
    for (Vec3 axis : {Vec3::right(), Vec3::up(), Vec3::forward()})
        worst = std::max(worst, (actual * axis - expected * axis).length() * mathf::Rad2Deg);
    // The finite check is needed because std::max(worst, NaN) keeps worst: without it a NaN
    // rotation would leave worst at 0 and pass.
    if (isFinite(actual) && worst <= toleranceDeg) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "rotation " << ::testing::PrintToString(actual) << " differs from "
           << ::testing::PrintToString(expected) << " by " << worst << " degrees";
}

/// The same angle, in degrees, modulo 360.
::testing::AssertionResult sameAngle(float actual, float expected, float toleranceDeg = 1e-3f) {
    // deltaAngle removes whole turns, so 360 against 0 is a gap of 0 and 359.9995 against 0 is one
    // of 0.0005.
    float d = std::fabs(mathf::deltaAngle(actual, expected));
    if (d <= toleranceDeg) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << actual << " is " << d << " degrees from " << expected;
}

// Negating all four components gives the same rotation. Tests pass it in to check that a function
// picks the shorter arc whichever sign its input has.
Quat negated(Quat q) { return {-q.x, -q.y, -q.z, -q.w}; }

// ---- scalars ---------------------------------------------------------------------------------

/// Sets a floating-point rounding mode for one scope, as a library may leave it.
class RoundingModeScope {
public:
    // The initialiser list runs before the body, so saved_ holds the mode in force before
    // fesetround changes it.
    explicit RoundingModeScope(int mode) : saved_(std::fegetround()) { std::fesetround(mode); }
    // Restoring in the destructor also covers an early return, so a changed mode does not leak
    // into later tests.
    ~RoundingModeScope() { std::fesetround(saved_); }
    // A copy would restore the mode a second time, possibly after another scope had set its own.
    RoundingModeScope(const RoundingModeScope&) = delete;
    RoundingModeScope& operator=(const RoundingModeScope&) = delete;

private:
    int saved_;
};

TEST(MathRounding, HalvesGoToTheEvenNeighbourWhateverTheRoundingMode) {
    struct Case { float in; float out; };
    // 0.49999997 is the float just below 0.5: adding 0.5 and taking the floor would round the sum
    // up to 1, not 0. 8388609 is 2^23 + 1, where floats have no fraction left; adding 0.5 there
    // would move it to 8388610.
    const Case cases[] = {
        {2.4f, 2}, {2.5f, 2}, {3.5f, 4}, {-2.5f, -2}, {0.5f, 0}, {1.5f, 2}, {-1.5f, -2},
        {-0.5f, 0}, {2.6f, 3}, {-2.6f, -3}, {0.49999997f, 0}, {-0.49999997f, 0},
        {7.0f, 7}, {8388609.0f, 8388609.0f}, {1e10f, 1e10f},
    };
    // A rounding call that follows the current mode would pass under FE_TONEAREST alone: under
    // FE_UPWARD it turns 2.4 into 3. Each case therefore runs under all four modes.
    for (int mode : {FE_TONEAREST, FE_UPWARD, FE_DOWNWARD, FE_TOWARDZERO}) {
        RoundingModeScope scope(mode);
        for (const Case& c : cases) {
            volatile float in = c.in;  // keeps the compiler from folding the call
            SCOPED_TRACE(::testing::Message() << "mode " << mode << ", input " << c.in);
            // EXPECT_EQ treats -0 and 0 as equal, so the sign of the zero that -0.5 rounds to is
            // left open.
            EXPECT_EQ(mathf::roundHalfToEven(in), c.out);
            // 1e10 does not fit in an int, and the cast of the expected value would be undefined.
            // Out-of-range input has its own test below.
            if (std::fabs(c.out) < 1e9f) {
                EXPECT_EQ(mathf::roundToInt(in), static_cast<int>(c.out));
            }
        }
        // Stunt money: whole seconds of air time, half to even, times 100.
        struct Jump { float airSeconds; int money; };
        // 2.5 seconds rounds to 2 and pays 200, the same as 2.4 seconds, while 3.5 rounds to 4 and
        // pays 400. Rounding halves up would pay 300 for 2.5.
        for (Jump j : {Jump{0.4f, 0}, Jump{2.4f, 200}, Jump{2.5f, 200}, Jump{3.5f, 400}}) {
            volatile float t = j.airSeconds;
            EXPECT_EQ(mathf::roundToInt(t) * 100, j.money) << "air time " << j.airSeconds;
        }
    }
}

// Casting NaN or an out-of-range float to int is undefined in C++, so roundToInt must deal with
// these before it casts: NaN gives 0 and the rest saturate at the nearer int limit.
TEST(MathRounding, RoundToIntIsDefinedForEveryFloat) {
    EXPECT_EQ(mathf::roundToInt(kNaN), 0);
    EXPECT_EQ(mathf::roundToInt(1e20f), INT_MAX);
    EXPECT_EQ(mathf::roundToInt(kInf), INT_MAX);
    EXPECT_EQ(mathf::roundToInt(-1e20f), INT_MIN);
    EXPECT_EQ(mathf::roundToInt(-kInf), INT_MIN);
}

// NaN is neither below lo nor above hi, so a clamp that only tests v < lo and v > hi would hand it
// back unchanged.
TEST(MathScalar, ClampSendsNaNToTheLowerBoundAndInfinityToTheNearBound) {
    struct Case { float v, lo, hi, out; };
    for (Case c : {Case{kNaN, 1, 4, 1}, Case{kInf, 0, 4, 4}, Case{-kInf, 0, 4, 0},
                   Case{2.5f, 1, 4, 2.5f}, Case{-3, 1, 4, 1}, Case{9, 1, 4, 4}}) {
        EXPECT_EQ(mathf::clamp(c.v, c.lo, c.hi), c.out) << "clamp(" << c.v << ")";
    }
    // Collision factor clamp(1.5 x other speed / own speed, 1, 4) with the own car standing.
    volatile float ownSpeed = 0.0f;
    EXPECT_EQ(mathf::clamp(1.5f * 12.0f / ownSpeed, 1.0f, 4.0f), 4.0f);
    EXPECT_EQ(mathf::clamp(1.5f * 0.0f / ownSpeed, 1.0f, 4.0f), 1.0f);
    EXPECT_EQ(mathf::clamp01(kNaN), 0.0f);
}

TEST(MathScalar, InterpolationClampsItsFactor) {
    // Scalar and vector forms share each t, so both must clamp alike. At t = 0.25 the scalar is 10
    // + 0.25 * 10 = 12.5 and the vector (1 + 1, 2 - 1, 3 + 1) = (2, 1, 4). A NaN factor counts as
    // 0 and gives the start.
    struct Case { float t, scalar; Vec3 vec; };
    const Vec3 a{1, 2, 3}, b{5, -2, 7};
    for (Case c : {Case{-1, 10, a}, Case{0, 10, a}, Case{0.25f, 12.5f, {2, 1, 4}},
                   Case{1, 20, b}, Case{3, 20, b}, Case{kNaN, 10, a}}) {
        SCOPED_TRACE(::testing::Message() << "t = " << c.t);
        EXPECT_FLOAT_EQ(mathf::lerp(10, 20, c.t), c.scalar);
        EXPECT_TRUE(near(Vec3::lerp(a, b, c.t), c.vec));
    }
    EXPECT_FLOAT_EQ(mathf::inverseLerp(10, 20, 25), 1.0f);
    EXPECT_FLOAT_EQ(mathf::inverseLerp(10, 20, 12.5f), 0.25f);
    // Equal ends would divide 0 by 0; the answer must be 0, not NaN.
    EXPECT_FLOAT_EQ(mathf::inverseLerp(3, 3, 3), 0.0f);
}

TEST(MathAngles, DeltaAngleIsTheShortestSignedTurn) {
    struct Case { float from, to, delta; };
    // Results lie in (-180, 180]. An exact half turn comes out as +180 in both directions, as 0 to
    // 180, 180 to 0 and 0 to -180 show. Whole turns drop out: 750 - 720 = 30.
    for (Case c : {Case{0, 90, 90}, Case{90, 0, -90}, Case{350, 10, 20}, Case{10, 350, -20},
                   Case{0, 180, 180}, Case{180, 0, 180}, Case{0, -180, 180}, Case{0, 750, 30},
                   Case{-720, 45, 45}, Case{0, 540, 180}, Case{-90, 90, 180}, Case{45, 45, 0}}) {
        EXPECT_FLOAT_EQ(mathf::deltaAngle(c.from, c.to), c.delta) << c.from << " -> " << c.to;
    }
}

TEST(MathAngles, AngleInterpolationFollowsTheShorterArc) {
    struct Case { float from, to, t, expected; };
    // From 350 to 10 the turn is +20, so a quarter of the way is 355 and half is 360, which
    // sameAngle accepts as 0. From 0 to 270 the turn is -90, so half way is -45, the same as 315.
    // Factors outside 0 to 1 stop at the ends.
    for (Case c : {Case{350, 10, 0.25f, 355}, Case{350, 10, 0.5f, 0}, Case{350, 10, 0.75f, 5},
                   Case{10, 350, 0.5f, 0}, Case{0, 270, 0.5f, 315}, Case{90, 180, 0.5f, 135},
                   Case{350, 10, 2.0f, 10}, Case{350, 10, -1.0f, 350}}) {
        EXPECT_TRUE(sameAngle(mathf::lerpAngle(c.from, c.to, c.t), c.expected))
            << c.from << " -> " << c.to << " at " << c.t;
    }
    // Stepping an angle: at most maxDelta per call, across 0, landing on the target.
    EXPECT_TRUE(sameAngle(mathf::moveTowardsAngle(350, 10, 5), 355));
    // The step of 30 is larger than the gap of 20, so the result is the target 10 rather than 20.
    EXPECT_TRUE(sameAngle(mathf::moveTowardsAngle(350, 10, 30), 10));
    EXPECT_TRUE(sameAngle(mathf::moveTowardsAngle(10, 350, 5), 5));
}

// ---- vectors ---------------------------------------------------------------------------------

TEST(MathVec3, EqualityAllowsAGapBelowOneHundredThousandth) {
    const Vec3 base{3, -2, 0.5f};
    // The diagonal tells a limit on distance from a limit per component. A gap of 1.1e-5 along it
    // moves each component by only about 0.64e-5, yet the vectors must compare unequal.
    const Vec3 diagonal = Vec3{1, 1, 1}.normalized();
    struct Case { Vec3 direction; float gap; bool equal; };
    for (Case c : {Case{Vec3::right(), 0.9e-5f, true}, Case{Vec3::right(), 1.1e-5f, false},
                   Case{Vec3::up(), 0.9e-5f, true}, Case{Vec3::back(), 1.1e-5f, false},
                   Case{diagonal, 0.9e-5f, true}, Case{diagonal, 1.1e-5f, false},
                   Case{diagonal, 1.0f, false}}) {
        Vec3 other = base + c.direction * c.gap;
        EXPECT_EQ(base == other, c.equal) << "gap " << c.gap << " along " << ::testing::PrintToString(c.direction);
        // != is checked as well, since it must stay the exact opposite of == on both sides of the
        // limit.
        EXPECT_EQ(base != other, !c.equal) << "gap " << c.gap;
    }
}

TEST(MathVec3, MoveTowardsStepsAlongTheSegmentAndLandsOnTheTarget) {
    struct Case { Vec3 from, to; float step; int steps; };
    // The step count is distance / step rounded up. 10 / 3 needs four steps (3, 6, 9, 10), 7.5 /
    // 0.7 needs 11, and a start already on its target needs none. The last case takes 1132 steps
    // so that rounding errors have time to build up.
    for (Case c : {Case{{0, 0, 0}, {10, 0, 0}, 3, 4}, Case{{1, 2, 3}, {-4, 7, 0.5f}, 0.7f, 11},
                   Case{{5, 5, 5}, {5, 5, 5}, 1, 0}, Case{{0, 0, 0}, {0.1f, 0.2f, 0.3f}, 1, 1},
                   Case{{-100, 0, 100}, {100, 0, -100}, 0.25f, 1132}}) {
        SCOPED_TRACE(::testing::Message() << "step " << c.step);
        const float total = Vec3::distance(c.from, c.to);
        Vec3 p = c.from;
        int steps = 0;
        // Components are compared directly because Vec3's == accepts a small gap and would hide a
        // stop just short of the target. The count may exceed c.steps by one, which ends a loop
        // that does not arrive and makes the count check fail.
        while (!(p.x == c.to.x && p.y == c.to.y && p.z == c.to.z) && steps <= c.steps) {
            Vec3 next = Vec3::moveTowards(p, c.to, c.step);
            // The factor leaves room for float rounding in the step length. The next check rests
            // on the triangle inequality: the distances to both ends add up to the total only for
            // a point on the segment.
            ASSERT_LE(Vec3::distance(p, next), c.step * (1 + 1e-5f));
            // On the segment: no overshoot past the target nor sideways drift.
            ASSERT_NEAR(Vec3::distance(c.from, next) + Vec3::distance(next, c.to), total,
                        1e-4f * std::max(1.0f, total));
            p = next;
            ++steps;
        }
        EXPECT_EQ(steps, c.steps);
        EXPECT_TRUE(p.x == c.to.x && p.y == c.to.y && p.z == c.to.z) << "stopped short of the target";
    }
    EXPECT_EQ(Vec3::moveTowards({1, 2, 3}, {4, 5, 6}, 0).x, 1.0f);
}

TEST(MathVec3, RotateTowardsTurnsByAtMostTheStepAndChangesLengthByAtMostTheMagnitude) {
    const float s = std::sqrt(0.5f);
    struct Case { Vec3 current, target; float maxRadians, maxMagnitude; Vec3 expected; };
    // Angle and length have separate limits. Turning 45 degrees towards a target of length 3 with
    // 0.5 of growth gives length 1.5, and growth of 10 towards length 4 stops at 4. A zero start
    // has no direction to turn from, so it takes the target's: (0, 0.6, 0.8) at length 2 is (0,
    // 1.2, 1.6).
    const Case cases[] = {
        {Vec3::forward(), Vec3::right(), mathf::PI / 4, 0, {s, 0, s}},
        {Vec3::forward(), Vec3::right() * 3, mathf::PI / 4, 0.5f, Vec3{s, 0, s} * 1.5f},
        {Vec3::forward() * 2, Vec3::right() * 4, mathf::PI, 1, Vec3::right() * 3},
        {Vec3::forward() * 2, Vec3::right() * 4, mathf::PI, 10, Vec3::right() * 4},
        {Vec3::up(), Vec3::forward(), 0, 0, Vec3::up()},
        // Already aligned: a small step must not push it off the target.
        {{1, 2, 3}, {1, 2, 3}, 1e-4f, 0, {1, 2, 3}},
        {{1, 2, 3}, {2, 4, 6}, 1e-4f, 10, {2, 4, 6}},
        {Vec3::zero(), {0, 3, 4}, 1, 2, {0, 1.2f, 1.6f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << ::testing::PrintToString(c.current) << " towards "
                                          << ::testing::PrintToString(c.target));
        EXPECT_TRUE(near(Vec3::rotateTowards(c.current, c.target, c.maxRadians, c.maxMagnitude),
                         c.expected, 1e-4f));
    }
}

TEST(MathVec3, RotateTowardsAnOppositeDirectionTurnsWithoutNaN) {
    struct Case { Vec3 current; bool level; };
    // Opposite vectors have a zero cross product, which normalised directly gives NaN, so the turn
    // needs an axis from elsewhere. Many axes are valid, so the checks cover only the length, the
    // angle turned (0.5 radians, about 28.6 degrees) and, for level input, staying level.
    for (Case c : {Case{Vec3::forward(), true}, Case{{3, 0, -4}, true}, Case{Vec3::up(), false},
                   Case{{0, -2, 0}, false}, Case{{1, 2, 3}, false}}) {
        SCOPED_TRACE(::testing::PrintToString(c.current));
        Vec3 r = Vec3::rotateTowards(c.current, -c.current, 0.5f, 0);
        ASSERT_TRUE(std::isfinite(r.x) && std::isfinite(r.y) && std::isfinite(r.z));
        EXPECT_NEAR(r.length(), c.current.length(), 1e-4f);
        EXPECT_NEAR(Vec3::angle(c.current, r), 0.5f * mathf::Rad2Deg, 0.01f);
        // A level direction turns level, as a car turns, rather than through the sky.
        if (c.level) {
            EXPECT_NEAR(r.y, 0.0f, 1e-6f);
        }
    }
}

// ---- rotations -------------------------------------------------------------------------------

TEST(MathQuat, NormalisationGivesAUnitRotationAndZeroMeansNoTurn) {
    struct Case { Quat in; Quat expected; };
    // Scaling does not change the rotation: (0, 180, 0, 0) becomes (0, 1, 0, 0), a half turn about
    // up. Input that is zero, too short to hold a direction or NaN becomes the identity, so the
    // result is a unit quaternion in each case.
    const Case cases[] = {
        {{0, 0, 0, 0}, Quat::identity()},
        {{0, 180, 0, 0}, Quat::angleAxis(180, Vec3::up())},
        {{0, 0, 0, 5}, Quat::identity()},
        {{0, 0, 0, -1}, Quat::identity()},
        {{2, 4, 6, 8}, Quat{1, 2, 3, 4}.normalized()},
        {{1e-9f, 0, 0, 0}, Quat::identity()},
        {{kNaN, 0, 0, 1}, Quat::identity()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.in));
        Quat n = c.in.normalized();
        EXPECT_TRUE(isUnit(n));
        EXPECT_TRUE(sameRotation(n, c.expected));
    }
    // A turn about no axis is no turn, and still a unit quaternion that composes cleanly.
    EXPECT_EQ(Quat::angleAxis(90, Vec3::zero()), Quat::identity());
    // An angleAxis that kept only the cosine half for a zero axis would be shorter than one, and
    // would shrink each product it enters.
    EXPECT_TRUE(isUnit(Quat::angleAxis(90, Vec3::zero()) * Quat::euler(10, 20, 30)));
    // The wheels' stored half turn: the non-unit (0, 180, 0, 0) turns forward to back.
    Quat halfTurn = Quat{0, 180, 0, 0}.normalized();
    EXPECT_TRUE(near(halfTurn * Vec3::forward(), Vec3::back()));
    EXPECT_TRUE(near(halfTurn * Vec3::up(), Vec3::up()));
    EXPECT_TRUE(near(halfTurn * Vec3::right(), Vec3::left()));
}

TEST(MathQuat, EulerTurnsFollowTheFrameAndApplyZThenXThenY) {
    struct Case { Vec3 euler; Vec3 in; Vec3 out; };
    // Quarter turns map axes onto axes, so a wrong sign or order shows up as a wrong axis. The
    // last case fixes the sign of pitch at a partial angle: +30 about x lowers forward to y = -sin
    // 30 = -0.5 and z = cos 30.
    const Case cases[] = {
        {{0, 90, 0}, Vec3::forward(), Vec3::right()},
        {{0, 90, 0}, Vec3::right(), Vec3::back()},
        {{0, -90, 0}, Vec3::forward(), Vec3::left()},
        {{90, 0, 0}, Vec3::forward(), Vec3::down()},
        {{90, 0, 0}, Vec3::up(), Vec3::forward()},
        {{0, 0, 90}, Vec3::right(), Vec3::up()},
        {{0, 0, 90}, Vec3::up(), Vec3::left()},
        // Each of these gives a different answer in any other order.
        {{90, 0, 90}, Vec3::right(), Vec3::forward()},    // z: up, then x: forward
        {{0, 90, 90}, Vec3::right(), Vec3::up()},         // z: up, y keeps it
        {{90, 90, 0}, Vec3::up(), Vec3::right()},         // x: forward, then y: right
        {{90, 90, 90}, Vec3::right(), Vec3::right()},     // z: up, x: forward, y: right
        {{30, 0, 0}, Vec3::forward(), {0, -0.5f, std::sqrt(0.75f)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "euler " << ::testing::PrintToString(c.euler) << " on "
                                          << ::testing::PrintToString(c.in));
        EXPECT_TRUE(near(Quat::euler(c.euler) * c.in, c.out));
    }
}

TEST(MathQuat, EulerAnglesReadBackTheSameRotationInRange) {
    // The list mixes negative angles, angles beyond one turn and x beyond 90. An x such as 135 or
    // 179 may read back as a different triple for the same rotation.
    std::vector<Vec3> triples = {
        {0, 0, 0},       {10, 20, 30},   {-10, -20, -30}, {45, 135, -60}, {-30, 200, -45},
        {179, 1, 359},   {180, 0, 0},    {0, 0, 180},     {60, -170, 170}, {720, -720, 1080},
    };
    // Around x = +-90 yaw and roll fold together; read-back must still give the rotation.
    for (float x : {89.0f, 89.7f, 89.75f, 89.9f, 89.99f, 90.0f, -89.75f, -89.99f, -90.0f, 270.0f, 450.0f})
        for (float y : {-150.0f, -30.0f, 0.0f, 45.0f, 180.0f})
            for (float z : {-180.0f, 0.0f, 20.0f, 120.0f}) triples.push_back({x, y, z});

    for (Vec3 e : triples) {
        SCOPED_TRACE(::testing::Message() << "euler " << ::testing::PrintToString(e));
        Quat q = Quat::euler(e);
        Vec3 back = q.eulerAngles();
        for (float a : {back.x, back.y, back.z}) {
            EXPECT_GE(a, 0.0f);
            // Exactly 360 is not allowed. Adding 360 to a tiny negative angle such as -1e-9 rounds
            // to 360 in float, so wrapping by a plain addition would break this bound.
            EXPECT_LT(a, 360.0f);
        }
        // Rotations are compared, not angles. At x = 90 only y - z matters, so (90, 45, 20) and
        // (90, 25, 0) are the same rotation and either may come back.
        EXPECT_TRUE(sameRotation(Quat::euler(back), q));
    }
    // Away from the fold the angles themselves come back, wrapped into [0, 360).
    struct Exact { Vec3 in, out; };
    for (Exact c : {Exact{{10, 20, 30}, {10, 20, 30}}, Exact{{-10, -20, -30}, {350, 340, 330}},
                    Exact{{0, -90, 0}, {0, 270, 0}}, Exact{{0, 360, 0}, {0, 0, 0}}}) {
        EXPECT_TRUE(near(Quat::euler(c.in).eulerAngles(), c.out, 1e-3f)) << ::testing::PrintToString(c.in);
    }
    // A quaternion that is not of unit length must be normalised before its angles are read, and
    // the zero one on the next line reads as no turn.
    EXPECT_TRUE(near(Quat{0, 180, 0, 0}.eulerAngles(), {0, 180, 0}, 1e-3f));
    EXPECT_TRUE(near(Quat{0, 0, 0, 0}.eulerAngles(), {0, 0, 0}));
}

TEST(MathQuat, LookRotationPointsForwardAlongTheDirectionKeepingUpUp) {
    for (Vec3 dir : {Vec3::forward(), Vec3::back(), Vec3::right(), Vec3::left(), Vec3{1, 2, 3},
                     Vec3{0, -1, 5}, Vec3{-3, 0.5f, -2}, Vec3{0.01f, 1, 0}}) {
        SCOPED_TRACE(::testing::PrintToString(dir));
        Quat q = Quat::lookRotation(dir);
        EXPECT_TRUE(isUnit(q));
        EXPECT_TRUE(near(q * Vec3::forward(), dir.normalized()));
        // A level right axis rules out a tilt but would also hold for a look rolled by 180
        // degrees, so the check on the up axis below is needed too.
        EXPECT_NEAR((q * Vec3::right()).y, 0.0f, 1e-5f) << "the look rolled";
        EXPECT_GT((q * Vec3::up()).y, 0.0f) << "the look is upside down";
    }
    // Straight up or down is parallel to the up hint: a pure pitch, right stays right.
    for (Vec3 dir : {Vec3::up(), Vec3::down(), Vec3{0, 5, 0}}) {
        SCOPED_TRACE(::testing::PrintToString(dir));
        Quat q = Quat::lookRotation(dir);
        EXPECT_TRUE(isFinite(q));
        EXPECT_TRUE(near(q * Vec3::forward(), dir.normalized()));
        EXPECT_TRUE(near(q * Vec3::right(), Vec3::right()));
    }
    EXPECT_TRUE(sameRotation(Quat::lookRotation(Vec3::zero()), Quat::identity()));
    // A direction this short counts as zero and gives the identity, not the quarter turn that a
    // longer vector along right would give.
    EXPECT_TRUE(sameRotation(Quat::lookRotation({1e-7f, 0, 0}), Quat::identity()));
    // The up hint is parallel to the direction and says nothing about roll, so the result must
    // match the one with the default hint.
    EXPECT_TRUE(sameRotation(Quat::lookRotation(Vec3::back(), Vec3::back()),
                             Quat::lookRotation(Vec3::back())));
    // Another up hint rolls the look about its forward.
    Quat rolled = Quat::lookRotation(Vec3::forward(), Vec3::right());
    EXPECT_TRUE(near(rolled * Vec3::forward(), Vec3::forward()));
    // The hint is perpendicular to forward here, so the look's up axis must land on it exactly.
    EXPECT_TRUE(near(rolled * Vec3::up(), Vec3::right()));
}

TEST(MathQuat, InterpolationTakesTheShorterArcAndClampsItsFactor) {
    const Quat a = Quat::euler(10, 20, 30);
    const Quat b = Quat::euler(-40, 100, 5);
    const float total = Quat::angle(a, b);
    for (float t : {0.0f, 0.25f, 0.5f, 0.9f, 1.0f}) {
        SCOPED_TRACE(::testing::Message() << "t = " << t);
        Quat s = Quat::slerp(a, b, t);
        EXPECT_TRUE(isUnit(s));
        // Negating one end flips the sign of the dot product. Without correcting for it the blend
        // would take the long way round, so both negated forms must match the plain one.
        EXPECT_TRUE(sameRotation(Quat::slerp(a, negated(b), t), s));
        EXPECT_TRUE(sameRotation(Quat::slerp(negated(a), b, t), s));
        // Slerp turns at a constant rate: the angle from a is t * total and the angle left to b is
        // the rest.
        EXPECT_NEAR(Quat::angle(a, s), t * total, 0.2f);
        EXPECT_NEAR(Quat::angle(s, b), (1 - t) * total, 0.2f);

        Quat l = Quat::lerp(a, b, t);
        EXPECT_TRUE(isUnit(l));
        EXPECT_TRUE(sameRotation(Quat::lerp(a, negated(b), t), l));
        // Lerp is held only to staying on the arc, where the two partial angles add up to the
        // total. Its position along the arc is not checked against t, because a normalised linear
        // blend does not turn at a constant rate.
        EXPECT_NEAR(Quat::angle(a, l) + Quat::angle(l, b), total, 0.2f);
    }
    for (float t : {-1.0f, 2.0f}) {
        Quat end = t < 0 ? a : b;
        EXPECT_TRUE(sameRotation(Quat::slerp(a, b, t), end)) << "t = " << t;
        EXPECT_TRUE(sameRotation(Quat::lerp(a, b, t), end)) << "t = " << t;
    }
    // Yaw 0 to yaw 270 is a 90-degree turn through 315, not a 270-degree one through 135.
    EXPECT_TRUE(sameRotation(Quat::slerp(Quat::identity(), Quat::euler(0, 270, 0), 0.5f),
                             Quat::euler(0, 315, 0)));
    // The waypointer closes half of the angle per frame, even towards a point straight behind.
    Quat arrow = Quat::identity();
    const Quat behind = Quat::lookRotation(Vec3::back());
    // Each pass halves the remaining angle: 180, 90, 45 and so on, leaving 180 / 4096, about 0.04
    // degrees, after twelve.
    for (int frame = 0; frame < 12; ++frame) arrow = Quat::lerp(arrow, Quat::lookRotation(Vec3::back()), 0.5f);
    EXPECT_LT(Quat::angle(arrow, behind), 0.5f);
}

TEST(MathQuat, AngleBetweenRotations) {
    struct Case { Quat a, b; float degrees; };
    const Quat q = Quat::euler(20, 40, 60);
    // The angle is the shortest turn, at most 180, so yaw 270 counts as 90 and q against -q as 0.
    // (0, 0, 0, 2) must be normalised first. In the last case the dot product is 0.5, and 2 *
    // acos(0.5) is 120 degrees.
    for (Case c : {Case{Quat::identity(), Quat::euler(0, 90, 0), 90},
                   Case{Quat::identity(), Quat{0, 1, 0, 0}, 180},
                   Case{Quat::identity(), Quat::euler(0, 270, 0), 90},
                   Case{Quat::euler(0, 10, 0), Quat::euler(0, 350, 0), 20},
                   Case{q, negated(q), 0}, Case{q, q, 0},
                   Case{Quat{0, 0, 0, 2}, Quat::identity(), 0},
                   Case{Quat::euler(90, 0, 0), Quat::euler(0, 90, 0), 120}}) {
        EXPECT_NEAR(Quat::angle(c.a, c.b), c.degrees, 0.05f)
            << ::testing::PrintToString(c.a) << " vs " << ::testing::PrintToString(c.b);
    }
}

TEST(MathQuat, RotateTowardsStepsByTheMaximumAndReachesTheTarget) {
    const Quat from = Quat::euler(0, 0, 0);
    const Quat to = Quat::euler(0, 90, 0);
    Quat r = Quat::rotateTowards(from, to, 30);
    EXPECT_NEAR(Quat::angle(from, r), 30, 0.05f);
    EXPECT_NEAR(Quat::angle(r, to), 60, 0.05f);
    EXPECT_TRUE(sameRotation(Quat::rotateTowards(from, to, 0), from));
    // A maximum beyond the 90-degree gap must stop at the target instead of turning past it. The
    // next line asks the same of the negated target.
    EXPECT_TRUE(sameRotation(Quat::rotateTowards(from, to, 200), to));
    EXPECT_TRUE(sameRotation(Quat::rotateTowards(from, negated(to), 200), to));

    for (Quat target : {to, negated(to), Quat::euler(-30, 250, 10)}) {
        SCOPED_TRACE(::testing::PrintToString(target));
        const float total = Quat::angle(from, target);
        Quat q = from;
        int steps = 0;
        // The loop ends through the engine's own rotation equality, so the last step must land on
        // a value that compares equal to the target, also when the target has its sign flipped.
        // The cap of 100 ends a loop that does not converge.
        while (q != target && steps < 100) {
            q = Quat::rotateTowards(q, target, 7);
            ++steps;
        }
        // 90 degrees in steps of 7 takes 13: twelve cover 84 and the last covers the remaining 6.
        EXPECT_EQ(steps, static_cast<int>(std::ceil(total / 7)));
        EXPECT_TRUE(sameRotation(q, target));
    }
}

TEST(MathQuat, FromToRotationTakesOneDirectionOntoTheOther) {
    struct Case { Vec3 from, to; };
    // The pairs include vectors of unequal length, parallel ones and exact opposites, where the
    // cross product is zero and gives no axis.
    for (Case c : {Case{Vec3::forward(), Vec3::right()}, Case{Vec3::up(), {1, 1, 0}},
                   Case{{1, 2, 3}, {-2, 0.5f, 1}}, Case{Vec3::forward(), Vec3::forward() * 3},
                   Case{Vec3::forward(), Vec3::back()}, Case{Vec3::up(), Vec3::down()},
                   Case{{1, 0, 1}, {-1, 0, -1}}, Case{{1, 2, 3}, {-1, -2, -3}}}) {
        SCOPED_TRACE(::testing::Message() << ::testing::PrintToString(c.from) << " onto "
                                          << ::testing::PrintToString(c.to));
        Quat q = Quat::fromToRotation(c.from, c.to);
        EXPECT_TRUE(isUnit(q));
        EXPECT_TRUE(near(q * c.from.normalized(), c.to.normalized()));
        // Infinitely many rotations take one direction onto another, differing by a twist about
        // the target. Requiring the angle between the vectors selects the smallest, with no added
        // twist.
        EXPECT_NEAR(Quat::angle(Quat::identity(), q), Vec3::angle(c.from, c.to), 0.05f);
    }
    // A half turn between level directions is a yaw: the car stays on its wheels.
    EXPECT_TRUE(near(Quat::fromToRotation(Vec3::forward(), Vec3::back()) * Vec3::up(), Vec3::up()));
    // A zero vector has no direction, so on either side the answer is no turn.
    EXPECT_TRUE(sameRotation(Quat::fromToRotation(Vec3::zero(), Vec3::up()), Quat::identity()));
    EXPECT_TRUE(sameRotation(Quat::fromToRotation(Vec3::up(), Vec3::zero()), Quat::identity()));
}

TEST(MathQuat, InverseUndoesTheRotation) {
    const Vec3 v{1, -2, 0.5f};
    for (Quat q : {Quat::euler(10, 20, 30), Quat::euler(-90, 45, 180), Quat{0, 180, 0, 0},
                   Quat{0, 0, 0, 0}, Quat{1, 2, 3, 4}}) {
        SCOPED_TRACE(::testing::PrintToString(q));
        Quat n = q.normalized();
        // The inverse must be of unit length even when q is not. Dividing the conjugate of (0,
        // 180, 0, 0) by its squared length would give one of length 1 / 180, which would scale as
        // well as turn.
        EXPECT_TRUE(isUnit(q.inverse()));
        EXPECT_TRUE(near(q.inverse() * (n * v), v));
        EXPECT_TRUE(sameRotation(n * q.inverse(), Quat::identity()));
    }
}

// ---- colours ---------------------------------------------------------------------------------

TEST(MathColor, KnownHexconeValues) {
    struct Case { float h, s, v; Color rgb; };
    // Hue runs from 0 to 1 round the wheel, one primary or secondary colour per sixth. The lowest
    // channel is v * (1 - s): for (0.75, 0.25, 0.4) that is green at 0.3. Hue 0.75 lies half way
    // from blue to magenta, so red is half way from 0.3 to 0.4, at 0.35. Greys have no hue and
    // must report 0, as black must also report saturation 0.
    const Case cases[] = {
        {0, 1, 1, {1, 0, 0}},           {1.0f / 6, 1, 1, {1, 1, 0}},  {1.0f / 3, 1, 1, {0, 1, 0}},
        {0.5f, 1, 1, {0, 1, 1}},        {2.0f / 3, 1, 1, {0, 0, 1}},  {5.0f / 6, 1, 1, {1, 0, 1}},
        {0, 0, 0.5f, {0.5f, 0.5f, 0.5f}}, {0, 0, 1, {1, 1, 1}},       {0, 0, 0, {0, 0, 0}},
        {0.5f, 0.5f, 0.8f, {0.4f, 0.8f, 0.8f}}, {0.75f, 0.25f, 0.4f, {0.35f, 0.3f, 0.4f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "hsv " << c.h << " " << c.s << " " << c.v);
        EXPECT_EQ(Color::hsvToRgb(c.h, c.s, c.v), c.rgb);
        // No valid result is -1, so an output that rgbToHsv leaves unwritten fails the checks.
        float h = -1, s = -1, v = -1;
        Color::rgbToHsv(Color{c.rgb.r, c.rgb.g, c.rgb.b, 0.25f}, h, s, v);
        EXPECT_NEAR(h, c.h, 1e-5f);
        EXPECT_NEAR(s, c.s, 1e-5f);
        EXPECT_NEAR(v, c.v, 1e-5f);
    }
    // Hue wraps around the wheel.
    EXPECT_EQ(Color::hsvToRgb(1.0f, 1, 1), Color::red());
    // Hue is taken modulo 1: -1/3 becomes 2/3, blue, and 7/6 becomes 1/6, yellow.
    EXPECT_EQ(Color::hsvToRgb(-1.0f / 3, 1, 1), (Color{0, 0, 1}));
    EXPECT_EQ(Color::hsvToRgb(7.0f / 6, 1, 1), (Color{1, 1, 0}));
}

TEST(MathColor, RgbSurvivesTheTripThroughHsvWithAlphaOne) {
    const float levels[] = {0, 0.1f, 0.35f, 0.5f, 0.8f, 1};
    for (float r : levels)
        for (float g : levels)
            for (float b : levels) {
                float h, s, v;
                Color::rgbToHsv(Color{r, g, b, 0.3f}, h, s, v);
                ASSERT_TRUE(h >= 0 && h <= 1 && s >= 0 && s <= 1 && v >= 0 && v <= 1)
                    << "hsv " << h << " " << s << " " << v;
                // The source alpha of 0.3 has no place in HSV, so the colour must come back with
                // alpha 1.
                EXPECT_EQ(Color::hsvToRgb(h, s, v), (Color{r, g, b, 1}))
                    << "rgb " << r << " " << g << " " << b;
            }
}

TEST(MathColor, Color32ConvertsByTwoFiftyFifthsRoundedAndClamped) {
    for (int i = 0; i < 256; ++i) {
        auto byte = static_cast<std::uint8_t>(i);
        Color c = Color32{byte, byte, byte, byte};
        ASSERT_FLOAT_EQ(c.r, i / 255.0f);
        // Each of the 256 byte values must survive the trip to float and back. Truncating instead
        // of rounding could lose one whenever i / 255 * 255 lands just below i.
        ASSERT_EQ(Color32::from(c), (Color32{byte, byte, byte, byte}));
    }
    struct Case { float in; std::uint8_t out; };
    // 0.5 * 255 = 127.5 rounds to 128, where truncation would give 127, and 0.499 * 255 is about
    // 127.2 and gives 127. Values outside 0 to 1 stop at 0 and 255, and NaN gives 0.
    for (Case c : {Case{0.2f, 51}, Case{0.5f, 128}, Case{0.499f, 127}, Case{1.5f, 255},
                   Case{-0.1f, 0}, Case{kNaN, 0}}) {
        EXPECT_EQ(Color32::from(Color{c.in, 0, 0, 1}).r, c.out) << c.in;
    }
    EXPECT_EQ(Color32::from(Color{0, 0, 0, 0}).a, 0);
    EXPECT_EQ(Color32{}.a, 255);
}

// ---- random ----------------------------------------------------------------------------------

TEST(MathRandom, EmptyOrReversedRangesGiveTheLowerEnd) {
    Random::seed(7);
    struct IntCase { int min, max; };
    // An empty range must be caught before the width is used: a modulo by 0 is undefined, and
    // INT_MIN - INT_MAX overflows int.
    for (IntCase c : {IntCase{0, 0}, IntCase{0, -1}, IntCase{5, 5}, IntCase{3, 1}, IntCase{-2, -7},
                      IntCase{INT_MAX, INT_MIN}}) {
        EXPECT_EQ(Random::range(c.min, c.max), c.min) << c.min << ", " << c.max;
    }
    struct FloatCase { float min, max; };
    // Comparisons with NaN are false, so a test for max <= min alone would miss the NaN bound.
    for (FloatCase c : {FloatCase{1, 1}, FloatCase{2, 1}, FloatCase{0, kNaN}, FloatCase{-3, -3}}) {
        EXPECT_EQ(Random::range(c.min, c.max), c.min) << c.min << ", " << c.max;
    }
}

TEST(MathRandom, IntegerRangeExcludesItsUpperBoundAndCoversTheRest) {
    Random::seed(12345);
    // The name prompt draws range(0, count - 1): the last name is never suggested.
    struct Case { int min, maxExclusive; };
    // The first range holds a single value, and two others check a negative start and one away
    // from zero.
    for (Case c : {Case{0, 1}, Case{0, 4}, Case{0, 20}, Case{-3, 2}, Case{100, 103}}) {
        SCOPED_TRACE(::testing::Message() << "range(" << c.min << ", " << c.maxExclusive << ")");
        std::set<int> seen;
        for (int i = 0; i < 4000; ++i) {
            int v = Random::range(c.min, c.maxExclusive);
            ASSERT_GE(v, c.min);
            ASSERT_LT(v, c.maxExclusive);
            seen.insert(v);
        }
        // Each draw was already checked to be in range, so a set as large as the range means that
        // each value turned up. With at most 20 values, 4000 draws make a gap practically
        // impossible, and the fixed seed makes the outcome repeatable.
        EXPECT_EQ(static_cast<int>(seen.size()), c.maxExclusive - c.min);
    }
}

TEST(MathRandom, FloatRangeIncludesBothEnds) {
    Random::seed(99);
    // Over an interval one float wide both ends must turn up.
    const float lo = 1.0f, hi = std::nextafter(1.0f, 2.0f);
    bool sawLo = false, sawHi = false;
    for (int i = 0; i < 1000; ++i) {
        float v = Random::range(lo, hi);
        // No float lies between lo and hi, so each draw must equal one of them exactly. A
        // generator that excluded its upper end would return lo alone and leave sawHi false.
        ASSERT_TRUE(v == lo || v == hi) << v;
        sawLo |= v == lo;
        sawHi |= v == hi;
    }
    EXPECT_TRUE(sawLo);
    EXPECT_TRUE(sawHi);
    for (int i = 0; i < 1000; ++i) {
        float v = Random::range(-2.0f, 3.0f);
        ASSERT_TRUE(v >= -2.0f && v <= 3.0f) << v;
        float u = Random::value();
        ASSERT_TRUE(u >= 0.0f && u <= 1.0f) << u;
    }
}

TEST(MathRandom, TheSameSeedRepeatsTheSameDraws) {
    auto draw = [] {
        std::vector<float> out;
        for (int i = 0; i < 50; ++i) {
            // Integer and float draws alternate, so the seed must reset whatever state both kinds
            // use.
            out.push_back(static_cast<float>(Random::range(0, 1000)));
            out.push_back(Random::range(-5.0f, 5.0f));
        }
        return out;
    };
    Random::seed(2024);
    auto first = draw();
    // Seeding again is what restarts the sequence; without it the second call would carry on where
    // the first stopped. The vectors are then compared exactly, with no tolerance.
    Random::seed(2024);
    EXPECT_EQ(draw(), first);
}

}  // namespace
