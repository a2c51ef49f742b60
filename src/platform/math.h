// Vector, rotation and colour maths of the engine.
//
// World axes: x right, y up, z forward (a left-handed frame, as the content is authored).
// A positive turn about y takes forward (0,0,1) towards right (1,0,0). Angles given to or
// read from the API are in degrees unless a name says radians.
//
// Sections:
//   Scalars    clamp, lerp, moveTowards, angle helpers, rounding
//   Vec2/Vec3  value types with the usual operators
//   Quat       rotations: euler (degrees, applied z then x then y), lookRotation, slerp
//   Colours    Color (floats 0..1) and Color32 (bytes), RGB <-> HSV
//   Random     a seedable generator with the engine's range rules
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

namespace engine {

namespace mathf {
inline constexpr float PI = 3.14159265358979323846f;
inline constexpr float Deg2Rad = PI / 180.0f;
inline constexpr float Rad2Deg = 180.0f / PI;
inline constexpr float Epsilon = 1e-6f;
inline constexpr float Infinity = std::numeric_limits<float>::infinity();

/// Clamp that maps NaN to `lo`, so a ratio of two zero speeds reads as the lower bound.
inline float clamp(float v, float lo, float hi) {
    if (std::isnan(v)) return lo;
    return v < lo ? lo : (v > hi ? hi : v);
}
inline int clamp(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }
inline float clamp01(float v) { return clamp(v, 0.0f, 1.0f); }
/// Interpolation with the factor clamped to [0, 1].
inline float lerp(float a, float b, float t) { return a + (b - a) * clamp01(t); }
inline float lerpUnclamped(float a, float b, float t) { return a + (b - a) * t; }
inline float inverseLerp(float a, float b, float v) {
    return a == b ? 0.0f : clamp01((v - a) / (b - a));
}
inline float moveTowards(float current, float target, float maxDelta) {
    if (std::fabs(target - current) <= maxDelta) return target;
    return current + (target > current ? maxDelta : -maxDelta);
}
/// t wrapped into [0, length).
inline float repeat(float t, float length) {
    return clamp(t - std::floor(t / length) * length, 0.0f, length);
}
/// Shortest signed difference between two angles, in (-180, 180].
inline float deltaAngle(float current, float target) {
    float d = repeat(target - current, 360.0f);
    if (d > 180.0f) d -= 360.0f;
    return d;
}
/// Interpolates an angle in degrees along the shorter arc.
inline float lerpAngle(float a, float b, float t) { return a + deltaAngle(a, b) * clamp01(t); }
inline float moveTowardsAngle(float current, float target, float maxDelta) {
    float d = deltaAngle(current, target);
    if (-maxDelta < d && d < maxDelta) return target;
    return moveTowards(current, current + d, maxDelta);
}
/// Rounds to the nearest whole number, an exact half going to the even neighbour
/// (2.5 -> 2, 3.5 -> 4). Every "rounded to a whole number" in the game uses this.
/// Independent of the floating-point rounding mode, which a library may leave changed.
inline float roundHalfToEven(float v) {
    // std::round and std::trunc ignore the rounding mode; v - trunc(v) is exact.
    if (std::fabs(v - std::trunc(v)) == 0.5f) return 2.0f * std::round(v * 0.5f);
    return std::round(v);
}
/// roundHalfToEven as an int; NaN gives 0 and values beyond the int range saturate.
inline int roundToInt(float v) {
    float r = roundHalfToEven(v);
    if (std::isnan(r)) return 0;
    if (r >= 2147483648.0f) return std::numeric_limits<int>::max();
    if (r <= -2147483648.0f) return std::numeric_limits<int>::min();
    return static_cast<int>(r);
}
inline bool approximately(float a, float b) {
    return std::fabs(b - a) < std::max(1e-6f * std::max(std::fabs(a), std::fabs(b)), 1e-6f * 8.0f);
}
inline float sign(float v) { return v >= 0.0f ? 1.0f : -1.0f; }
}  // namespace mathf

struct Vec2 {
    float x = 0, y = 0;
    constexpr Vec2() = default;
    constexpr Vec2(float x_, float y_) : x(x_), y(y_) {}
    Vec2 operator+(Vec2 o) const { return {x + o.x, y + o.y}; }
    Vec2 operator-(Vec2 o) const { return {x - o.x, y - o.y}; }
    Vec2 operator-() const { return {-x, -y}; }
    Vec2 operator*(float s) const { return {x * s, y * s}; }
    Vec2 operator/(float s) const { return {x / s, y / s}; }
    Vec2& operator+=(Vec2 o) { x += o.x; y += o.y; return *this; }
    Vec2& operator-=(Vec2 o) { x -= o.x; y -= o.y; return *this; }
    Vec2& operator*=(float s) { x *= s; y *= s; return *this; }
    float length() const { return std::sqrt(x * x + y * y); }
    float sqrLength() const { return x * x + y * y; }
    /// Approximate equality: the gap is shorter than 1e-5 units.
    bool operator==(Vec2 o) const { return (*this - o).sqrLength() < 1e-10f; }
    static float distance(Vec2 a, Vec2 b) { return (a - b).length(); }
    static float dot(Vec2 a, Vec2 b) { return a.x * b.x + a.y * b.y; }
    static Vec2 lerp(Vec2 a, Vec2 b, float t) { t = mathf::clamp01(t); return a + (b - a) * t; }
    static Vec2 scale(Vec2 a, Vec2 b) { return {a.x * b.x, a.y * b.y}; }
};
inline Vec2 operator*(float s, Vec2 v) { return v * s; }

struct Vec3 {
    float x = 0, y = 0, z = 0;
    constexpr Vec3() = default;
    constexpr Vec3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}
    Vec3 operator+(Vec3 o) const { return {x + o.x, y + o.y, z + o.z}; }
    Vec3 operator-(Vec3 o) const { return {x - o.x, y - o.y, z - o.z}; }
    Vec3 operator-() const { return {-x, -y, -z}; }
    Vec3 operator*(float s) const { return {x * s, y * s, z * s}; }
    Vec3 operator/(float s) const { return {x / s, y / s, z / s}; }
    Vec3& operator+=(Vec3 o) { x += o.x; y += o.y; z += o.z; return *this; }
    Vec3& operator-=(Vec3 o) { x -= o.x; y -= o.y; z -= o.z; return *this; }
    Vec3& operator*=(float s) { x *= s; y *= s; z *= s; return *this; }
    float& operator[](int i) { return i == 0 ? x : (i == 1 ? y : z); }
    float operator[](int i) const { return i == 0 ? x : (i == 1 ? y : z); }
    float length() const { return std::sqrt(x * x + y * y + z * z); }
    float sqrLength() const { return x * x + y * y + z * z; }
    /// Unit vector in the same direction; the zero vector for very short vectors.
    Vec3 normalized() const {
        float l = length();
        return l > 1e-5f ? *this / l : Vec3{};
    }
    /// Approximate equality: the gap is shorter than 1e-5 units.
    bool operator==(Vec3 o) const { return (*this - o).sqrLength() < 1e-10f; }
    bool operator!=(Vec3 o) const { return !(*this == o); }

    static constexpr Vec3 zero() { return {0, 0, 0}; }
    static constexpr Vec3 one() { return {1, 1, 1}; }
    static constexpr Vec3 up() { return {0, 1, 0}; }
    static constexpr Vec3 down() { return {0, -1, 0}; }
    static constexpr Vec3 forward() { return {0, 0, 1}; }
    static constexpr Vec3 back() { return {0, 0, -1}; }
    static constexpr Vec3 right() { return {1, 0, 0}; }
    static constexpr Vec3 left() { return {-1, 0, 0}; }

    static float dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
    static Vec3 cross(Vec3 a, Vec3 b) {
        return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
    }
    static float distance(Vec3 a, Vec3 b) { return (a - b).length(); }
    static Vec3 scale(Vec3 a, Vec3 b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
    static Vec3 lerp(Vec3 a, Vec3 b, float t) { t = mathf::clamp01(t); return a + (b - a) * t; }
    static Vec3 lerpUnclamped(Vec3 a, Vec3 b, float t) { return a + (b - a) * t; }
    static Vec3 moveTowards(Vec3 current, Vec3 target, float maxDistance) {
        Vec3 d = target - current;
        float l = d.length();
        if (l <= maxDistance || l == 0.0f) return target;
        return current + d / l * maxDistance;
    }
    /// Angle between two directions in degrees, 0..180.
    static float angle(Vec3 a, Vec3 b) {
        float den = std::sqrt(a.sqrLength() * b.sqrLength());
        if (den < 1e-15f) return 0.0f;
        return std::acos(mathf::clamp(dot(a, b) / den, -1.0f, 1.0f)) * mathf::Rad2Deg;
    }
    static Vec3 project(Vec3 v, Vec3 onNormal) {
        float s = onNormal.sqrLength();
        return s < 1e-12f ? Vec3{} : onNormal * (dot(v, onNormal) / s);
    }
    static Vec3 projectOnPlane(Vec3 v, Vec3 planeNormal) { return v - project(v, planeNormal); }
    static Vec3 min(Vec3 a, Vec3 b) { return {std::min(a.x, b.x), std::min(a.y, b.y), std::min(a.z, b.z)}; }
    static Vec3 max(Vec3 a, Vec3 b) { return {std::max(a.x, b.x), std::max(a.y, b.y), std::max(a.z, b.z)}; }
    /// Turns `current` towards `target` by at most `maxRadians` and changes its length by at
    /// most `maxMagnitude`.
    static Vec3 rotateTowards(Vec3 current, Vec3 target, float maxRadians, float maxMagnitude);
};
inline Vec3 operator*(float s, Vec3 v) { return v * s; }

struct Quat {
    float x = 0, y = 0, z = 0, w = 1;
    constexpr Quat() = default;
    constexpr Quat(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}

    static constexpr Quat identity() { return {0, 0, 0, 1}; }
    static float dot(Quat a, Quat b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }

    /// Unit-length copy. The all-zero quaternion (and anything near it) becomes the identity,
    /// so "no turn" written as four zeros means no turn.
    Quat normalized() const {
        float l = std::sqrt(x * x + y * y + z * z + w * w);
        if (l < 1e-6f || !std::isfinite(l)) return identity();
        return {x / l, y / l, z / l, w / l};
    }
    Quat inverse() const { return Quat{-x, -y, -z, w}.normalized(); }

    Quat operator*(Quat q) const {
        return {w * q.x + x * q.w + y * q.z - z * q.y,
                w * q.y + y * q.w + z * q.x - x * q.z,
                w * q.z + z * q.w + x * q.y - y * q.x,
                w * q.w - x * q.x - y * q.y - z * q.z};
    }
    Vec3 operator*(Vec3 v) const {
        // v' = v + 2w(u x v) + 2 u x (u x v), with u the vector part.
        Vec3 u{x, y, z};
        Vec3 t = Vec3::cross(u, v) * 2.0f;
        return v + t * w + Vec3::cross(u, t);
    }
    /// Same rotation (within a tiny angle).
    bool operator==(Quat o) const { return std::fabs(dot(*this, o)) > 1.0f - 1e-6f; }
    bool operator!=(Quat o) const { return !(*this == o); }

    /// A turn about a zero (or very short) axis is no turn.
    static Quat angleAxis(float degrees, Vec3 axis) {
        Vec3 n = axis.normalized();
        if (n.sqrLength() < 0.5f) return identity();
        float h = degrees * mathf::Deg2Rad * 0.5f;
        float s = std::sin(h);
        return {n.x * s, n.y * s, n.z * s, std::cos(h)};
    }
    /// Rotation by Euler angles in degrees, applied about z, then x, then y.
    static Quat euler(float xDeg, float yDeg, float zDeg) {
        return angleAxis(yDeg, Vec3::up()) * angleAxis(xDeg, Vec3::right()) *
               angleAxis(zDeg, Vec3::forward());
    }
    static Quat euler(Vec3 e) { return euler(e.x, e.y, e.z); }
    /// Euler angles in degrees, each in [0, 360), such that euler(eulerAngles()) is this rotation.
    Vec3 eulerAngles() const;

    /// Rotation whose forward is `forward` and whose up is as close to `up` as possible.
    /// A zero direction yields the identity. A direction parallel to `up` yields the smallest
    /// turn from the world forward onto it (looking straight up is a pure pitch).
    static Quat lookRotation(Vec3 forward, Vec3 up = Vec3::up());
    /// Rotation taking direction `from` onto direction `to`.
    static Quat fromToRotation(Vec3 from, Vec3 to);
    /// Angle between two rotations in degrees, 0..180.
    static float angle(Quat a, Quat b) {
        float d = std::min(std::fabs(dot(a.normalized(), b.normalized())), 1.0f);
        return d > 1.0f - 1e-6f ? 0.0f : std::acos(d) * 2.0f * mathf::Rad2Deg;
    }
    /// Component-wise interpolation along the shorter hemisphere, normalised; t is clamped.
    static Quat lerp(Quat a, Quat b, float t) {
        t = mathf::clamp01(t);
        if (dot(a, b) < 0) b = {-b.x, -b.y, -b.z, -b.w};
        return Quat{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t,
                    a.w + (b.w - a.w) * t}.normalized();
    }
    /// Spherical interpolation along the shorter arc; t is clamped.
    static Quat slerp(Quat a, Quat b, float t);
    static Quat rotateTowards(Quat from, Quat to, float maxDegrees) {
        float a = angle(from, to);
        if (a <= 0.0f) return to;
        return slerp(from, to, std::min(1.0f, maxDegrees / a));
    }
};

struct Color {
    float r = 0, g = 0, b = 0, a = 1;
    constexpr Color() = default;
    constexpr Color(float r_, float g_, float b_, float a_ = 1.0f) : r(r_), g(g_), b(b_), a(a_) {}
    bool operator==(const Color& o) const {
        return std::fabs(r - o.r) < 1e-5f && std::fabs(g - o.g) < 1e-5f &&
               std::fabs(b - o.b) < 1e-5f && std::fabs(a - o.a) < 1e-5f;
    }
    static constexpr Color white() { return {1, 1, 1, 1}; }
    static constexpr Color black() { return {0, 0, 0, 1}; }
    static constexpr Color red() { return {1, 0, 0, 1}; }
    static constexpr Color clear() { return {0, 0, 0, 0}; }
    static Color lerp(Color x, Color y, float t) {
        t = mathf::clamp01(t);
        return {x.r + (y.r - x.r) * t, x.g + (y.g - x.g) * t, x.b + (y.b - x.b) * t, x.a + (y.a - x.a) * t};
    }
    /// Hexcone HSV, all components 0..1; the result has alpha 1.
    static Color hsvToRgb(float h, float s, float v);
    /// Hexcone HSV of an RGB colour (alpha ignored), all components 0..1.
    static void rgbToHsv(const Color& c, float& h, float& s, float& v);
};

/// An 8-bit colour; converts to and from Color by /255 and x255 (rounded).
struct Color32 {
    std::uint8_t r = 0, g = 0, b = 0, a = 255;
    constexpr Color32() = default;
    constexpr Color32(std::uint8_t r_, std::uint8_t g_, std::uint8_t b_, std::uint8_t a_ = 255)
        : r(r_), g(g_), b(b_), a(a_) {}
    operator Color() const { return {r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f}; }
    static Color32 from(const Color& c) {
        auto q = [](float f) { return static_cast<std::uint8_t>(std::lround(mathf::clamp01(f) * 255.0f)); };
        return {q(c.r), q(c.g), q(c.b), q(c.a)};
    }
    bool operator==(const Color32& o) const { return r == o.r && g == o.g && b == o.b && a == o.a; }
};

/// The game's random numbers. Seeded from std::random_device unless a test or the headless
/// runner seeds it, so a scripted run repeats. One generator for the whole process; the
/// generator lives in engine/core/random.cpp, so that this header stays light.
class Random {
public:
    static void seed(std::uint32_t s);
    /// Whole number in [minInclusive, maxExclusive). When max <= min the result is min.
    static int range(int minInclusive, int maxExclusive);
    /// Float in [min, max] (both ends possible). When max <= min (or max is NaN) the result
    /// is min.
    static float range(float minInclusive, float maxInclusive);
    /// Float in [0, 1].
    static float value() { return range(0.0f, 1.0f); }
};

// ---- out-of-line maths (inline so the header stays self-contained) -------------------------

namespace detail {
/// Axis for turning the unit direction `a` onto its opposite, where the two directions alone
/// leave it open: the one nearest world up, so a level direction turns level (a yaw, the car
/// stays upright); world right for a vertical direction.
inline Vec3 halfTurnAxis(Vec3 a) {
    Vec3 p = Vec3::up() - a * a.y;
    if (p.sqrLength() < 1e-6f) p = Vec3::right() - a * a.x;
    return p.normalized();
}
}  // namespace detail

inline Vec3 Vec3::rotateTowards(Vec3 current, Vec3 target, float maxRadians, float maxMagnitude) {
    float lc = current.length(), lt = target.length();
    if (lc < 1e-6f || lt < 1e-6f) return moveTowards(current, target, maxMagnitude);
    Vec3 a = current / lc, b = target / lt;
    Vec3 axis = cross(a, b);
    // atan2 stays exact near 0 and 180 degrees, where acos of a rounded dot product reads
    // an aligned pair as a few 1e-4 radians apart and would turn it off course.
    float ang = std::atan2(axis.length(), dot(a, b));
    float newLen = mathf::moveTowards(lc, lt, maxMagnitude);
    if (ang <= maxRadians) return b * newLen;
    if (axis.sqrLength() < 1e-12f) axis = detail::halfTurnAxis(a);
    Quat q = Quat::angleAxis(maxRadians * mathf::Rad2Deg, axis);
    return (q * a).normalized() * newLen;
}

inline Vec3 Quat::eulerAngles() const {
    // Worked in double: near x = +-90 the yaw and roll come from matrix entries of the size of
    // cos(x), and float rounding there would cost tenths of a degree.
    double qx = x, qy = y, qz = z, qw = w;
    double n = std::sqrt(qx * qx + qy * qy + qz * qz + qw * qw);
    if (n < 1e-6 || !std::isfinite(n)) return {};
    qx /= n; qy /= n; qz /= n; qw /= n;
    // Rotation matrix entries (row, column) of q = Ry * Rx * Rz.
    double m12 = 2.0 * (qy * qz - qw * qx);     // -sin x
    double m10 = 2.0 * (qx * qy + qw * qz);     //  cos x sin z
    double m11 = 1.0 - 2.0 * (qx * qx + qz * qz);  //  cos x cos z
    double cosX = std::sqrt(m10 * m10 + m11 * m11);
    double ex = std::atan2(-m12, cosX);
    double ey, ez;
    if (cosX > 1e-6) {
        double m02 = 2.0 * (qx * qz + qw * qy);
        double m22 = 1.0 - 2.0 * (qx * qx + qy * qy);
        ey = std::atan2(m02, m22);
        ez = std::atan2(m10, m11);
    } else {
        // Looking straight up or down: yaw and roll turn about the same axis; fold the roll
        // into the yaw.
        double m20 = 2.0 * (qx * qz - qw * qy);
        double m00 = 1.0 - 2.0 * (qy * qy + qz * qz);
        ey = std::atan2(-m20, m00);
        ez = 0.0;
    }
    auto wrap = [](double rad) {
        float d = mathf::repeat(static_cast<float>(rad * (180.0 / 3.14159265358979323846)), 360.0f);
        return d >= 360.0f ? 0.0f : d;
    };
    return {wrap(ex), wrap(ey), wrap(ez)};
}

inline Quat Quat::lookRotation(Vec3 forward, Vec3 up) {
    Vec3 f = forward.normalized();
    if (f.sqrLength() < 0.5f) return identity();
    Vec3 r = Vec3::cross(up, f);
    if (r.sqrLength() < 1e-10f) return fromToRotation(Vec3::forward(), f);
    r = r.normalized();
    Vec3 u = Vec3::cross(f, r);
    // Columns r, u, f form the rotation matrix.
    float m00 = r.x, m01 = u.x, m02 = f.x;
    float m10 = r.y, m11 = u.y, m12 = f.y;
    float m20 = r.z, m21 = u.z, m22 = f.z;
    float tr = m00 + m11 + m22;
    Quat q;
    if (tr > 0.0f) {
        float s = std::sqrt(tr + 1.0f) * 2.0f;
        q = {(m21 - m12) / s, (m02 - m20) / s, (m10 - m01) / s, 0.25f * s};
    } else if (m00 > m11 && m00 > m22) {
        float s = std::sqrt(1.0f + m00 - m11 - m22) * 2.0f;
        q = {0.25f * s, (m01 + m10) / s, (m02 + m20) / s, (m21 - m12) / s};
    } else if (m11 > m22) {
        float s = std::sqrt(1.0f + m11 - m00 - m22) * 2.0f;
        q = {(m01 + m10) / s, 0.25f * s, (m12 + m21) / s, (m02 - m20) / s};
    } else {
        float s = std::sqrt(1.0f + m22 - m00 - m11) * 2.0f;
        q = {(m02 + m20) / s, (m12 + m21) / s, 0.25f * s, (m10 - m01) / s};
    }
    return q.normalized();
}

inline Quat Quat::fromToRotation(Vec3 from, Vec3 to) {
    Vec3 a = from.normalized(), b = to.normalized();
    if (a.sqrLength() < 0.5f || b.sqrLength() < 0.5f) return identity();
    float d = Vec3::dot(a, b);
    if (d > 1.0f - 1e-6f) return identity();
    if (d < -1.0f + 1e-6f) return angleAxis(180.0f, detail::halfTurnAxis(a));
    Vec3 c = Vec3::cross(a, b);
    return Quat{c.x, c.y, c.z, 1.0f + d}.normalized();
}

inline Quat Quat::slerp(Quat a, Quat b, float t) {
    t = mathf::clamp01(t);
    a = a.normalized();
    b = b.normalized();
    float d = dot(a, b);
    if (d < 0.0f) { b = {-b.x, -b.y, -b.z, -b.w}; d = -d; }
    if (d > 0.9995f) return lerp(a, b, t);
    float th = std::acos(d);
    float s = std::sin(th);
    float wa = std::sin((1.0f - t) * th) / s, wb = std::sin(t * th) / s;
    return Quat{a.x * wa + b.x * wb, a.y * wa + b.y * wb, a.z * wa + b.z * wb, a.w * wa + b.w * wb}.normalized();
}

inline Color Color::hsvToRgb(float h, float s, float v) {
    h = mathf::repeat(h, 1.0f) * 6.0f;
    s = mathf::clamp01(s);
    v = mathf::clamp01(v);
    int i = static_cast<int>(std::floor(h)) % 6;
    float f = h - std::floor(h);
    float p = v * (1 - s), q = v * (1 - s * f), t = v * (1 - s * (1 - f));
    switch (i) {
        case 0: return {v, t, p, 1};
        case 1: return {q, v, p, 1};
        case 2: return {p, v, t, 1};
        case 3: return {p, q, v, 1};
        case 4: return {t, p, v, 1};
        default: return {v, p, q, 1};
    }
}

inline void Color::rgbToHsv(const Color& c, float& h, float& s, float& v) {
    float mx = std::max({c.r, c.g, c.b}), mn = std::min({c.r, c.g, c.b});
    float d = mx - mn;
    v = mx;
    s = mx > 0 ? d / mx : 0;
    if (d <= 0) { h = 0; return; }
    if (mx == c.r) h = (c.g - c.b) / d + (c.g < c.b ? 6.0f : 0.0f);
    else if (mx == c.g) h = (c.b - c.r) / d + 2.0f;
    else h = (c.r - c.g) / d + 4.0f;
    h /= 6.0f;
}

}  // namespace engine
