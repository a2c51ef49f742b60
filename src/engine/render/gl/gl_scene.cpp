// The frame of the scene: the lighting every camera shares, the sun's shadow map, then each
// camera into the half-float scene target, then the composite into the frame.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/render/gl/gl_internal.h"
#include "platform/input.h"

namespace engine::gl {

namespace {

/// The camera's projection with the quality level's draw distance as its far plane.
Mat4 projectionFor(const Camera& cam, float farLimit) {
    // The near plane stays above zero because a perspective matrix breaks down at zero, and the
    // far plane stays at least 0.01 beyond it so the depth range cannot collapse. With a far clip
    // of 1000 and a limit of 400 the result is 400.
    float n = std::max(cam.nearClipPlane, 0.001f);
    float f = std::max(std::min(cam.farClipPlane, farLimit), n + 0.01f);
    if (cam.orthographic) {
        // The size is half the view's height, so size 5 at aspect 1.6 spans 10 units high and 16
        // wide.
        float h = cam.orthographicSize, w = h * cam.aspect();
        return Mat4::ortho(-w, w, -h, h, n, f);
    }
    return Mat4::perspective(mathf::clamp(cam.fieldOfView, 1.0f, 179.0f), cam.aspect(), n, f);
}

/// Lamps: the eight nearest to the camera.
CameraLights nearestLamps(Vec3 camPos) {
    CameraLights lamps;
    std::vector<std::pair<float, Light*>> near;
    for (Light* l : Light::all()) {
        // Directional lights have no position to rank by; a lamp without intensity would waste one
        // of the eight slots.
        if (l->type == LightType::Directional || l->intensity <= 0) continue;
        // Ranks by distance to the edge of the lamp's reach, not to its centre: a lamp 30 away
        // with range 25 scores 5 and beats one 10 away with range 2, which scores 8. A negative
        // score means the camera stands inside the range.
        float dd = Vec3::distance(l->transform().position(), camPos) - l->range;
        near.push_back({dd, l});
    }
    std::sort(near.begin(), near.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (auto& [dd, l] : near) {
        // Eight is the length of the uLight arrays in kLightingGlsl; raising it here means raising
        // it there and in CameraLights as well.
        if (lamps.count == 8) break;
        int i = lamps.count++;
        Vec3 p = l->transform().position(), f = l->transform().forward();
        Vec3 c = toLinear(l->color) * l->intensity;
        // The shader compares cosines, so the full cone angle is halved first: 60 degrees gives
        // cos 30, about 0.866.
        float cosHalf = std::cos(mathf::clamp(l->spotAngle, 1.0f, 179.0f) * 0.5f * mathf::Deg2Rad);
        // The range travels in w and has a floor because the shader divides by its square.
        float pos[4] = {p.x, p.y, p.z, std::max(l->range, 0.01f)};
        float col[4] = {c.x, c.y, c.z, l->type == LightType::Spot ? 1.0f : 0.0f};
        float dir[4] = {f.x, f.y, f.z, cosHalf};
        std::memcpy(lamps.pos + i * 4, pos, sizeof pos);
        std::memcpy(lamps.color + i * 4, col, sizeof col);
        std::memcpy(lamps.dir + i * 4, dir, sizeof dir);
    }
    return lamps;
}

}  // namespace

// ---- the frame ------------------------------------------------------------------------------------------

void Renderer::renderScene(int width, int height) {
    // Without a main camera the first one in the list steers the shadow map. With no cameras at
    // all primary stays null, which renderShadowMap accepts by drawing no shadows.
    std::vector<Camera*> cams = Camera::allCameras();
    Camera* primary = Camera::main();
    if (!primary && !cams.empty()) primary = cams.front();
    renderCameras(cams, primary, width, height, QualitySettings::current().resolutionScale);
}

// Renders one camera at full resolution into the same frame target the window uses, then reads it
// back, so the previous frame's contents and stats are replaced. Returns false when the renderer
// is not ready, the size is not positive or the frame read back has another size.
bool Renderer::renderPicture(Camera& camera, int width, int height, std::vector<unsigned char>& rgba) {
    if (!d_->ready || width <= 0 || height <= 0) return false;
    // The camera's viewport and aspect follow the screen size: for this picture the screen is
    // the picture.
    Vec2 screen = Input::screenSize();
    Input::setScreenSize({float(width), float(height)});
    renderCameras({&camera}, &camera, width, height, 1.0f);
    Input::setScreenSize(screen);
    int w = 0, h = 0;
    return readFrame(rgba, w, h) && w == width && h == height;
}

void Renderer::renderCameras(const std::vector<Camera*>& cams, Camera* primary, int width, int height,
                             float resolutionScale) {
    Impl& d = *d_;
    // Cleared before the ready check, so a renderer that is not ready reports fresh stats instead
    // of those of an earlier frame.
    stats_ = FrameStats{};
    if (!d.ready) return;
    ++d.frameNo;
    d.evictUnused();
    const QualitySettings::Level& q = QualitySettings::current();
    const RenderSettings::Environment& env = RenderSettings::environment();
    // The scene target follows the resolution scale while the frame target keeps the full size:
    // 1280 at scale 0.75 renders 960 wide. The floor of 1 keeps a tiny scale from asking for an
    // empty texture.
    int sw = std::max(1, int(std::lround(float(width) * resolutionScale)));
    int sh = std::max(1, int(std::lround(float(height) * resolutionScale)));
    d.scene.ensure(sw, sh, GL_RGBA16F, GL_RGBA, GL_HALF_FLOAT, true);
    d.frame.ensure(width, height, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, false);
    stats_.sceneWidth = sw;
    stats_.sceneHeight = sh;

    const FrameInputs in{q, env, RenderSettings::sun(), sw, sh};
    // Must run before renderShadowMap: it resets the whole lighting block, and the shadow pass
    // then reads the sun direction from it and adds the shadow fields.
    d.prepareLighting(in);
    if (d.passTiming) {
        // Waits for GL work already queued, so it is not charged to the first timed pass.
        glFinish();
        d.passMark = std::chrono::steady_clock::now();
    }

    // Sets the state the passes start from, whatever ran before. A depth clear does nothing while
    // the depth mask is off, and a scissor left on would clip the clears.
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_TRUE);
    glDepthFunc(GL_LESS);
    glEnable(GL_CULL_FACE);
    // Front faces wind clockwise here, the reverse of the GL default.
    glFrontFace(GL_CW);
    glCullFace(GL_BACK);
    glDisable(GL_BLEND);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_STENCIL_TEST);

    d.renderShadowMap(in, primary, stats_);
    d.lap(stats_.passMs.shadowMap);

    // ---- cameras ----
    glBindFramebuffer(GL_FRAMEBUFFER, d.scene.fbo);
    // The shadow pass leaves its own framebuffer and viewport behind when it draws, so both are
    // set again for the cameras.
    glViewport(0, 0, sw, sh);
    glClearColor(0.02f, 0.02f, 0.03f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // The shadow map sits on unit 1, and unit 0 is made active again so that later texture binds
    // do not replace it.
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, d.shadowTex);
    glActiveTexture(GL_TEXTURE0);

    Vec2 screen = Input::screenSize();
    // Camera rectangles are in screen pixels; these factors turn them into scene target pixels. A
    // 1920 wide screen and a 1440 wide target give 0.75.
    float kx = float(sw) / std::max(screen.x, 1.0f), ky = float(sh) / std::max(screen.y, 1.0f);
    bool post = false;
    for (Camera* cam : cams)
        if (d.renderCamera(*cam, in, kx, ky, stats_)) post = true;
    glBindVertexArray(0);

    d.compositeFrame(post, q.bloom, width, height, stats_);
}

// ---- lighting shared by all cameras ---------------------------------------------------------------------

void Renderer::Impl::prepareLighting(const FrameInputs& in) {
    const RenderSettings::Environment& env = in.env;
    FrameLighting& fl = light;
    // Starting from defaults also drops last frame's shadow fields, which matters when
    // renderShadowMap returns early.
    fl = FrameLighting{};
    if (Light* sun = in.sun) {
        fl.sunDir = sun->transform().forward().normalized();
        // A direction that could not be normalised falls back to straight down, since later steps
        // need a unit vector.
        if (fl.sunDir.sqrLength() < 0.5f) fl.sunDir = {0, -1, 0};
        fl.sunColor = toLinear(sun->color) * std::max(sun->intensity, 0.0f);
    }
    float amb = std::max(env.ambientIntensity, 0.0f);
    fl.ambSky = toLinear(env.ambientSky) * amb;
    fl.ambEq = toLinear(env.ambientEquator) * amb;
    fl.ambGround = toLinear(env.ambientGround) * amb;
    if (env.fog) {
        // The numbers are the FOG_MODE values the lighting shader is compiled with.
        fl.fogMode = env.fogMode == FogMode::Linear ? 1 : env.fogMode == FogMode::Exponential ? 2 : 3;
        // Pulls the fog's end inside the draw distance so linear fog hides geometry before the far
        // plane cuts it, and keeps the start at no more than 60% of the end. With a draw distance
        // of 500, a fog from 400 to 1000 becomes 294 to 490.
        float end = std::min(env.fogEndDistance, in.q.drawDistance * 0.98f);
        float start = std::min(env.fogStartDistance, end * 0.6f);
        fl.fogParams = {env.fogDensity, start, end};
        fl.fogColorLinear = toLinear(env.fogColor);
    }
}

// ---- shadow map -----------------------------------------------------------------------------------------

void Renderer::Impl::renderShadowMap(const FrameInputs& in, Camera* primary, FrameStats& stats) {
    const QualitySettings::Level& q = in.q;
    Light* sun = in.sun;
    FrameLighting& fl = light;
    LightShadows mode = LightShadows::None;
    // The weaker of the quality level's and the sun's own shadow setting wins, so either one can
    // switch shadows off.
    if (sun && primary && sun->intensity > 0.05f && q.shadowDistance > 0)
        mode = std::min(q.shadows, sun->shadows, [](LightShadows a, LightShadows b) { return int(a) < int(b); });
    if (mode == LightShadows::None) return;
    ensureShadowMap(q.shadowResolution);
    const Transform& ct = primary->transform();
    float dist = q.shadowDistance;
    // The map covers a ball placed ahead of the camera, as little behind it is seen. For a
    // distance of 100 the radius is 60 and the centre 45 ahead, reaching from 15 behind the camera
    // to 105 in front.
    float radius = dist * 0.6f;
    Vec3 centre = ct.position() + ct.forward() * (dist * 0.45f);
    Vec3 L = fl.sunDir;
    // With the sun almost vertical the usual up vector is nearly parallel to the view direction
    // and gives no stable basis.
    Vec3 up = std::fabs(L.y) > 0.99f ? Vec3::forward() : Vec3::up();
    Mat4 view = Mat4::lookTo(centre - L * (radius * 3.0f), L, up);
    float texel = 2.0f * radius / float(q.shadowResolution);
    Vec3 lc = view.multiplyPoint3x4(centre);
    float dx = std::round(lc.x / texel) * texel - lc.x, dy = std::round(lc.y / texel) * texel - lc.y;
    view = Mat4::translate({dx, dy, 0}) * view;
    // The eye stands three radii before the centre and the range is six radii deep, so casters
    // well outside the ball towards the sun still reach the map.
    Mat4 proj = Mat4::ortho(-radius, radius, -radius, radius, 0.1f, radius * 6.0f);
    Mat4 lvp = proj * view;
    auto planes = frustumPlanes(lvp);
    glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo);
    glViewport(0, 0, q.shadowResolution, q.shadowResolution);
    glClear(GL_DEPTH_BUFFER_BIT);
    glUseProgram(depth);
    GLint mLoc = glGetUniformLocation(depth, "uModel"), vpLoc = glGetUniformLocation(depth, "uViewProj");
    uniform(vpLoc, lvp);
    glEnable(GL_POLYGON_OFFSET_FILL);
    // Pushes the stored depth away from the sun, more on steep slopes, to keep surfaces from
    // shadowing themselves.
    glPolygonOffset(1.5f, 3.0f);
    // Draws the faces turned away from the sun, which moves depth errors off the lit side. Culling
    // must be set back after the loop, as the camera passes rely on it.
    glCullFace(GL_FRONT);
    for (MeshRenderer* r : MeshRenderer::all()) {
        if (!r->mesh || !r->castShadows || r->mesh->indices.empty()) continue;
        const Material* m = r->activeMaterial();
        // Only opaque, lit materials cast a shadow; a renderer without a material still casts one.
        if (m && (m->renderMode != RenderMode::Opaque || m->unlit)) continue;
        Mesh::Bounds b = r->worldBounds();
        if (!sphereVisible(planes, b.center, b.extents.length())) continue;
        const Transform& t = r->transform();
        uniform(mLoc, Mat4::trs(t.position(), t.rotation(), t.lossyScale()));
        GpuMesh& g = meshOf(*r->mesh);
        glBindVertexArray(g.vao);
        glDrawElements(GL_TRIANGLES, g.count, GL_UNSIGNED_INT, nullptr);
        ++stats.shadowCasters;
    }
    glCullFace(GL_BACK);
    glDisable(GL_POLYGON_OFFSET_FILL);
    Mat4 bias;
    // Maps clip space from -1..1 to the 0..1 of texture coordinates and depth: -1 becomes 0, 0
    // becomes 0.5 and 1 stays 1.
    bias.at(0, 0) = bias.at(1, 1) = bias.at(2, 2) = 0.5f;
    bias.at(0, 3) = bias.at(1, 3) = bias.at(2, 3) = 0.5f;
    fl.shadowMat = bias * lvp;
    fl.shadowMode = mode == LightShadows::Soft ? 2 : 1;
    // This is a texel in texture coordinates, for the filter taps, while the offset below is one
    // and a half texels in world units: radius 60 at 2048 gives about 0.088.
    fl.shadowTexel = 1.0f / float(q.shadowResolution);
    fl.shadowNormalOffset = texel * 1.5f;
    fl.shadowDistance = dist;
}

// ---- one camera -----------------------------------------------------------------------------------------

bool Renderer::Impl::renderCamera(Camera& cam, const FrameInputs& in, float kx, float ky, FrameStats& stats) {
    CameraView view;
    view.cam = &cam;
    Rect pr = cam.pixelRect();
    view.vx = GLint(std::lround(pr.x * kx));
    view.vy = GLint(std::lround(pr.y * ky));
    view.vw = std::max(1, int(std::lround(pr.width * kx)));
    view.vh = std::max(1, int(std::lround(pr.height * ky)));
    glViewport(view.vx, view.vy, view.vw, view.vh);
    // glClear ignores the viewport but obeys the scissor, so this keeps one camera from wiping the
    // area of another.
    glEnable(GL_SCISSOR_TEST);
    glScissor(view.vx, view.vy, view.vw, view.vh);
    if (cam.clearFlags == CameraClearFlags::SolidColor) {
        Vec3 bg = toLinear(cam.backgroundColor);
        glClearColor(bg.x, bg.y, bg.z, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    } else {
        // The other modes keep the colour already there, so a later camera can draw over an
        // earlier one; the skybox is filled in after the opaque pass.
        glClear(GL_DEPTH_BUFFER_BIT);
    }
    // True when a post-processing layer sits on this camera's object and a volume is active. One
    // such camera is enough to turn it on for the whole frame.
    bool post = false;
    for (PostProcessLayer* l : PostProcessLayer::all())
        if (&l->gameObject() == &cam.gameObject() && PostProcessVolume::active()) post = true;

    Mat4 proj = projectionFor(cam, in.q.drawDistance);
    view.vp = proj * cam.worldToCameraMatrix();
    view.planes = frustumPlanes(view.vp);
    const Transform& ct = cam.transform();
    view.camPos = ct.position();
    view.camFwd = ct.forward();
    view.lamps = nearestLamps(view.camPos);

    collectVisible(view);
    MeshDrawState st;
    drawOpaque(view, st, stats);
    lap(stats.passMs.opaque);
    // The sky goes in after the opaque surfaces and before the blended passes, which need their
    // final background beneath them.
    if (cam.clearFlags == CameraClearFlags::Skybox) drawSky(view, in);
    lap(stats.passMs.sky);
    drawBlobShadows(view, stats);
    lap(stats.passMs.blobShadows);
    drawTransparent(st, stats);
    lap(stats.passMs.transparent);
    drawParticles(view, in, stats);
    lap(stats.passMs.particles);
    // Left on, the scissor would clip the composite to this camera's rectangle.
    glDisable(GL_SCISSOR_TEST);
    return post;
}

}  // namespace engine::gl
