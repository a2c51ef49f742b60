// The OpenGL 3.3 core renderer: scene (every camera), post-processing, the UI's draw lists,
// and the finished frame kept for screenshots.
//
// One frame: shadow map (quality 2+) -> per camera, into a half-float target at the quality's
// resolution scale: the opaque meshes' depth, then the opaque meshes shaded, sky, blob shadows,
// transparent meshes, particles ->
// composite (tone mapping, gamma; grading and vignette when post-processing is on, bloom too
// at the quality levels that have it) at the scene's size, scaled up into the full-size frame
// -> UI -> shown on the window.
#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/render.h"

struct ImDrawData;

namespace engine::gl {

struct FrameStats {
    int drawCalls = 0;        ///< mesh draws of the scene (all cameras)
    int triangles = 0;
    int shadowCasters = 0;
    int particles = 0;
    int blobShadows = 0;
    bool postProcessing = false;
    bool bloom = false;       ///< post-processing glowed the bright parts
    int sceneWidth = 0, sceneHeight = 0;  ///< the 3D picture after resolution scaling
    /// Milliseconds of each pass (waiting for the GPU after each), with pass timing on.
    struct PassTimes {
        float shadowMap = 0, opaque = 0, sky = 0, blobShadows = 0, transparent = 0, particles = 0;
        float bloom = 0, composite = 0, ui = 0;
    } passMs;
};

class Renderer {
public:
    Renderer();
    ~Renderer();
    /// Compiles the shaders and makes the built-in pictures. Needs a current GL 3.3 context.
    bool init();
    void shutdown();

    /// Draws the scene into the frame of `width` x `height` pixels.
    void renderScene(int width, int height);
    /// Draws what `camera` sees (enabled or not) into a picture of `width` x `height` pixels,
    /// top row first, RGBA. The frame kept for screenshots is this picture until the next
    /// renderScene. False when the renderer is not ready.
    bool renderPicture(Camera& camera, int width, int height, std::vector<unsigned char>& rgba);
    /// Draws the UI's draw lists over the frame. `textures` are the Texture2D pointers the
    /// lists use as texture ids.
    void renderUi(ImDrawData* data, const std::vector<std::shared_ptr<Texture2D>>& textures);
    /// Copies the frame onto the window's framebuffer.
    void present(int windowWidth, int windowHeight);
    /// The last finished frame, top row first, RGBA.
    bool readFrame(std::vector<unsigned char>& rgba, int& width, int& height);

    const FrameStats& stats() const { return stats_; }
    /// Times each pass into stats().passMs, waiting for the GPU after each (for benchmarks:
    /// it serialises the frame).
    void setPassTiming(bool on);
    /// The GL texture of a picture (uploaded when new or changed).
    unsigned textureOf(const Texture2D& t);

private:
    void renderCameras(const std::vector<Camera*>& cams, Camera* primary, int width, int height,
                       float resolutionScale);
    struct Impl;
    std::unique_ptr<Impl> d_;
    FrameStats stats_;
};

}  // namespace engine::gl
