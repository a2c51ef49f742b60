// The process's random number generator behind Random (platform/math.h).
#include <cmath>
#include <random>

#include "platform/math.h"

namespace engine {

namespace {

// Holds one lazily created Mersenne Twister, seeded from the random device, that seeding and both
// range draws share.
std::mt19937& generator() {
    static std::mt19937 gen{std::random_device{}()};
    return gen;
}

}  // namespace

void Random::seed(std::uint32_t s) { generator().seed(s); }

int Random::range(int minInclusive, int maxExclusive) {
    // An empty or reversed range yields minInclusive without advancing the generator.
    if (maxExclusive <= minInclusive) return minInclusive;
    std::uniform_int_distribution<int> d(minInclusive, maxExclusive - 1);
    return d(generator());
}

float Random::range(float minInclusive, float maxInclusive) {
    // Negated so that a NaN bound also returns early.
    if (!(maxInclusive > minInclusive)) return minInclusive;
    // The distribution excludes its upper bound, so it is moved one float up.
    std::uniform_real_distribution<float> d(minInclusive, std::nextafter(maxInclusive, mathf::Infinity));
    return std::min(d(generator()), maxInclusive);
}

}  // namespace engine
