// The road's loop: arc length, frames along it, projection onto it.
#include <algorithm>
#include <cmath>

#include "platform/traffic.h"

namespace engine {

namespace {
// Turns a closed polyline into a track measured by arc length s and signed sideways offset.
// rebuild() fills the table of segment starts and the total length, which the lookups share, so it
// must run after points changes and before they are used. Going one way, frameAt() turns s into a
// position and heading, and pointAt() adds the offset. Going the other, project() finds the
// nearest s for a world point and reuses frameAt() for the offset. Distances ignore height.
Vec3 flat(Vec3 v) { return {v.x, 0, v.z}; }
Vec3 rightOf(Vec3 forward) { return Vec3::cross(Vec3::up(), forward).normalized(); }
}  // namespace

// Entry i holds the distance at which segment i starts, and the last segment runs back to point 0.
// A square with sides of 100 gives 0, 100, 200, 300 and a length of 400. Under two points the
// length stays 0, which the lookups test for.
void TrafficRoad::rebuild() {
    cumulative_.clear();
    length_ = 0;
    const std::size_t n = points.size();
    if (n < 2) return;
    cumulative_.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        cumulative_.push_back(length_);
        length_ += (flat(points[(i + 1) % n]) - flat(points[i])).length();
    }
}

float TrafficRoad::wrap(float s) const {
    if (length_ <= 0) return 0;
    float w = std::fmod(s, length_);
    // fmod keeps the sign of s, so on a 400 loop -10 becomes 390.
    if (w < 0) w += length_;
    // Adding the length to a tiny negative remainder can round up to the length itself, which
    // would fall outside the half-open range.
    return w >= length_ ? 0 : w;
}

// Signed shortest way from a to b. On a 400 loop, 390 to 10 gives 20, and exactly half the loop
// counts as -200.
float TrafficRoad::delta(float a, float b) const {
    if (length_ <= 0) return 0;
    float d = wrap(b - a);
    return d >= length_ * 0.5f ? d - length_ : d;
}

int TrafficRoad::segmentAt(float s) const {
    // The last start not beyond s wins, so where duplicate points give equal starts the
    // zero-length segments are passed over. The table must not be empty.
    auto it = std::upper_bound(cumulative_.begin(), cumulative_.end(), s);
    int i = static_cast<int>(it - cumulative_.begin()) - 1;
    return std::clamp(i, 0, static_cast<int>(cumulative_.size()) - 1);
}

void TrafficRoad::frameAt(float s, Vec3& position, Vec3& forward) const {
    const int n = static_cast<int>(points.size());
    if (n < 2 || length_ <= 0) {
        position = n ? Vec3{points[0].x, surfaceHeight, points[0].z} : Vec3{0, surfaceHeight, 0};
        forward = Vec3::forward();
        return;
    }
    s = wrap(s);
    int i = segmentAt(s);
    auto at = [&](int k) { return flat(points[static_cast<std::size_t>(((k % n) + n) % n)]); };
    Vec3 a = at(i), b = at(i + 1);
    float seg = (b - a).length();
    float t = seg > 0 ? (s - cumulative_[static_cast<std::size_t>(i)]) / seg : 0;
    position = Vec3::lerpUnclamped(a, b, t);
    position.y = surfaceHeight;
    // The heading blends between the corner tangents, so cars turn smoothly along the polyline.
    Vec3 d0 = (a - at(i - 1)).normalized(), d1 = (b - a).normalized(), d2 = (at(i + 2) - b).normalized();
    Vec3 ta = (d0 + d1).normalized(), tb = (d1 + d2).normalized();
    // Where the road doubles back the two directions cancel, so the segment's own direction stands
    // in.
    if (ta.sqrLength() < 1e-6f) ta = d1;
    if (tb.sqrLength() < 1e-6f) tb = d1;
    forward = Vec3::lerpUnclamped(ta, tb, t).normalized();
    if (forward.sqrLength() < 1e-6f) forward = d1;
}

Vec3 TrafficRoad::pointAt(float s, float lateral) const {
    Vec3 p, f;
    frameAt(s, p, f);
    return p + rightOf(f) * lateral;
}

void TrafficRoad::project(Vec3 world, float& s, float& lateral, float hint) const {
    s = 0;
    lateral = 0;
    const int n = static_cast<int>(points.size());
    if (n < 2 || length_ <= 0) return;
    Vec3 w = flat(world);
    auto search = [&](int first, int count, float& bestD2, float& bestS) {
        for (int k = 0; k < count; ++k) {
            int i = ((first + k) % n + n) % n;
            Vec3 a = flat(points[static_cast<std::size_t>(i)]), b = flat(points[static_cast<std::size_t>((i + 1) % n)]);
            Vec3 ab = b - a;
            float len2 = ab.sqrLength();
            float t = len2 > 0 ? mathf::clamp01(Vec3::dot(w - a, ab) / len2) : 0;
            float d2 = (w - (a + ab * t)).sqrLength();
            if (d2 < bestD2) {
                bestD2 = d2;
                bestS = cumulative_[static_cast<std::size_t>(i)] + std::sqrt(len2) * t;
            }
        }
    };
    float bestD2 = mathf::Infinity, bestS = 0;
    if (hint >= 0) {
        // The hint limits the search to six segments either side of it. A best match over eight
        // lane widths away (64 squared) is dropped and the whole loop is searched.
        search(segmentAt(wrap(hint)) - 6, 13, bestD2, bestS);
        if (bestD2 > laneWidth * laneWidth * 64) bestD2 = mathf::Infinity;
    }
    if (bestD2 == mathf::Infinity) search(0, n, bestD2, bestS);
    s = wrap(bestS);
    Vec3 p, f;
    frameAt(s, p, f);
    lateral = Vec3::dot(w - flat(p), rightOf(f));
}

int TrafficRoad::laneAt(float lateral, int direction) const {
    int best = -1;
    float bestD = laneWidth * 0.5f;
    for (std::size_t i = 0; i < lanes.size(); ++i) {
        if (direction != 0 && lanes[i].direction != direction) continue;
        float d = std::fabs(lanes[i].offset - lateral);
        // The limit is inclusive and a tie goes to the later lane: with width 4 and offsets 2 and
        // 6, lateral 4 picks the second.
        if (d <= bestD) {
            bestD = d;
            best = static_cast<int>(i);
        }
    }
    return best;
}

std::vector<Vec3> TrafficRoad::stadiumLoop(Vec3 center, float straight, float radius, float step) {
    std::vector<Vec3> out;
    step = std::max(step, 1.0f);
    const float half = straight * 0.5f;
    auto straightRun = [&](Vec3 from, Vec3 to) {
        // The end point is left out because the next piece starts there. A run of 100 with step 30
        // yields points at 0, 25, 50 and 75.
        int count = std::max(1, static_cast<int>(std::ceil((to - from).length() / step)));
        for (int i = 0; i < count; ++i) out.push_back(Vec3::lerpUnclamped(from, to, static_cast<float>(i) / count));
    };
    auto curve = [&](Vec3 c, float fromDeg) {
        int count = std::max(4, static_cast<int>(std::ceil(mathf::PI * radius / step)));
        for (int i = 0; i < count; ++i) {
            float a = (fromDeg + 180.0f * static_cast<float>(i) / count) * mathf::Deg2Rad;
            out.push_back(c + Vec3{std::cos(a) * radius, 0, std::sin(a) * radius});
        }
    };
    // Up the right straight (+x side, towards +z), round the far curve over +z, down the left
    // straight and round the near curve back to the start.
    straightRun(center + Vec3{radius, 0, -half}, center + Vec3{radius, 0, half});
    curve(center + Vec3{0, 0, half}, 0);
    straightRun(center + Vec3{-radius, 0, half}, center + Vec3{-radius, 0, -half});
    curve(center + Vec3{0, 0, -half}, 180);
    return out;
}

}  // namespace engine
