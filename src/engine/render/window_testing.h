// Hooks for tests and benchmarks of the window: platform events made as the operating
// system would deliver them (so the whole input path runs), and the renderer's figures.
#pragma once

#include <cstdint>
#include <string>

namespace engine::gl {
struct FrameStats;
class Renderer;
}

namespace engine::detail {

/// Window coordinates: points from the top left of the window.
void pushMouseMotion(int x, int y);
void pushMouseButton(int x, int y, bool down);
void pushMouseWheel(int x, int y, int steps);
/// Normalised coordinates 0..1 from the top left; kind 0 down, 1 move, 2 up.
void pushFinger(std::int64_t finger, float x, float y, int kind);
void pushText(const std::string& utf8);
/// The figures of the last rendered frame.
const gl::FrameStats& lastFrameStats();
/// The window's renderer (benchmarks time its scene pass alone).
gl::Renderer& windowRenderer();
/// Waits until the GPU has finished the frame's work.
void finishGpu();
/// Whether a GL_RENDERER string names a software renderer (Mesa's llvmpipe, softpipe or
/// swrast, or another "software rasterizer").
bool isSoftwareRenderer(const std::string& glRenderer);

}  // namespace engine::detail
