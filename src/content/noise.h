// Deterministic noise for content made in code: picture shading, placement, colour picks.
#pragma once

namespace content {

/// A deterministic hash of integers to 0..1.
float hash01(int a, int b, int seed);
/// Tileable value noise, 0..1, with `cells` cells across a picture whose sides run 0..1.
float tileNoise(float u, float v, int cells, int seed);
/// Three octaves of tileNoise (4, 8 and 32 cells), 0..1.
float fbm(float u, float v, int seed);

}  // namespace content
