/*
 * Hashes integer grid points to repeatable values, blends them into tiling noise and layers that
 * at three scales; no state is kept.
 */
#include "content/noise.h"

#include <cmath>
#include <cstdint>

namespace content {

float hash01(int a, int b, int seed) {
    // Unsigned arithmetic lets large products and negative inputs wrap without undefined overflow.
    std::uint32_t h = static_cast<std::uint32_t>(a) * 374761393u + static_cast<std::uint32_t>(b) * 668265263u +
                      static_cast<std::uint32_t>(seed) * 982451653u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return static_cast<float>((h ^ (h >> 16)) & 0xFFFF) / 65535.0f;
}

float tileNoise(float u, float v, int cells, int seed) {
    float x = u * static_cast<float>(cells), y = v * static_cast<float>(cells);
    int xi = static_cast<int>(std::floor(x)), yi = static_cast<int>(std::floor(y));
    float fx = x - static_cast<float>(xi), fy = y - static_cast<float>(yi);
    fx = fx * fx * (3 - 2 * fx);
    fy = fy * fy * (3 - 2 * fy);
    // Wraps negatives too: with 4 cells, -1 becomes 3 and 4 becomes 0, so opposite edges match;
    // cells must be positive.
    auto at = [&](int a, int b) { return hash01(((a % cells) + cells) % cells, ((b % cells) + cells) % cells, seed); };
    float a = at(xi, yi), b = at(xi + 1, yi), c = at(xi, yi + 1), d = at(xi + 1, yi + 1);
    float top = a + (b - a) * fx, bottom = c + (d - c) * fx;
    return top + (bottom - top) * fy;
}

float fbm(float u, float v, int seed) {
    // The weights sum to 1, which keeps the result within 0..1.
    return 0.5f * tileNoise(u, v, 4, seed) + 0.3f * tileNoise(u, v, 8, seed + 1) + 0.2f * tileNoise(u, v, 32, seed + 2);
}

}  // namespace content
