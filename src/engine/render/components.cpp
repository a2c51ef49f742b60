// Materials, renderers, blob shadows, cameras, lights, post-processing switches, animator.
#include <algorithm>
#include <cmath>

#include "engine/render/registry.h"
#include "platform/input.h"
#include "platform/render.h"

namespace engine {

using detail::registryOf;

// ---- Material, MeshRenderer ------------------------------------------------------------------------

std::shared_ptr<Material> Material::create(Color color, const std::string& name) {
    auto m = std::make_shared<Material>();
    m->color = color;
    m->name = name;
    // The mode is chosen once, from the alpha passed in; an alpha of 1 or more keeps the default
    // mode.
    if (color.a < 1.0f) m->renderMode = RenderMode::Transparent;
    return m;
}

// Dropping the instance makes the next material() call clone the new material. Changes made to the
// old instance are lost to this renderer, and references to it may no longer be valid.
void MeshRenderer::setSharedMaterial(std::shared_ptr<Material> m) {
    shared_ = std::move(m);
    instance_.reset();
}

// The first call clones the shared material, so changes touch this renderer alone; even a caller
// that only reads causes the clone. Later calls return the same instance until setSharedMaterial
// drops it.
Material& MeshRenderer::material() {
    if (!instance_) {
        instance_ = shared_ ? shared_->clone() : std::make_shared<Material>();
        instance_->name += " (Instance)";
    }
    return *instance_;
}

// Gives an axis-aligned box around the transformed mesh bounds, so it can be larger than the mesh
// itself. Extents of (2, 1, 1) turned 90 degrees about y become (1, 1, 2); without the absolute
// values, negative matrix entries would cancel part of the size.
Mesh::Bounds MeshRenderer::worldBounds() const {
    if (!mesh) return {transform().position(), {}};
    Mesh::Bounds b = mesh->bounds();
    const Transform& t = transform();
    Mat4 m = Mat4::trs(t.position(), t.rotation(), t.lossyScale());
    Vec3 c = m.multiplyPoint3x4(b.center);
    // Extents of a rotated box: sum of the absolute axis contributions.
    Vec3 e;
    for (int row = 0; row < 3; ++row)
        e[row] = std::fabs(m.at(row, 0)) * b.extents.x + std::fabs(m.at(row, 1)) * b.extents.y +
                 std::fabs(m.at(row, 2)) * b.extents.z;
    return {c, e};
}

void MeshRenderer::onEnable() { registryOf<MeshRenderer>().add(this); }
void MeshRenderer::onDisable() { registryOf<MeshRenderer>().remove(this); }
// This is the live list of enabled renderers: enabling or disabling one while walking it changes
// the list under the loop.
const std::vector<MeshRenderer*>& MeshRenderer::all() { return registryOf<MeshRenderer>().items(); }

// ---- BlobShadow ---------------------------------------------------------------------------------------

namespace {
// One probe serves all shadows. As a function-local static it is built on first use, so it can be
// set or read during start-up in whatever order.
BlobShadow::GroundProbe& probeSlot() {
    static BlobShadow::GroundProbe p;
    return p;
}
}  // namespace

void BlobShadow::setGroundProbe(GroundProbe probe) { probeSlot() = std::move(probe); }
const BlobShadow::GroundProbe& BlobShadow::groundProbe() { return probeSlot(); }

// Without a probe the patch lies groundOffset below the object at full opacity. With one, an
// object at y 5, offset 0.5 and ground at 2.5 has height 2; a fadeHeight of 4 then halves the
// opacity.
void BlobShadow::placement(Vec3& center, Vec3& normal, float& alpha) const {
    Vec3 p = transform().position();
    float groundY = p.y - groundOffset;
    normal = Vec3::up();
    float height = 0;
    if (const auto& probe = groundProbe()) {
        float gy;
        Vec3 n;
        if (probe(p, gy, n)) {
            groundY = gy;
            // A proper normalised vector has squared length 1, so this test catches a degenerate
            // normal and falls back to up.
            normal = n.normalized().sqrLength() > 0.5f ? n.normalized() : Vec3::up();
            height = std::max(0.0f, p.y - groundOffset - gy);
        } else {
            alpha = 0;  // nothing below: no patch
            center = p;
            return;
        }
    }
    center = {p.x, groundY, p.z};
    // A fadeHeight of 0 or less turns fading off and avoids the division.
    float fade = fadeHeight > 0 ? mathf::clamp01(1.0f - height / fadeHeight) : 1.0f;
    alpha = mathf::clamp01(opacity) * fade;
}

void BlobShadow::onEnable() { registryOf<BlobShadow>().add(this); }
void BlobShadow::onDisable() { registryOf<BlobShadow>().remove(this); }
const std::vector<BlobShadow*>& BlobShadow::all() { return registryOf<BlobShadow>().items(); }

// ---- Camera -------------------------------------------------------------------------------------------------

void Camera::onEnable() { registryOf<Camera>().add(this); }
void Camera::onDisable() { registryOf<Camera>().remove(this); }

// Returns the first enabled camera with the tag, in registry order, or null when there is none, so
// callers must check.
Camera* Camera::main() {
    for (Camera* c : registryOf<Camera>().items())
        if (c->gameObject().compareTag("MainCamera")) return c;
    return nullptr;
}

// Sorts a copy, leaving the registry's order alone. Lower depth comes first, and cameras of equal
// depth keep their registry order.
std::vector<Camera*> Camera::allCameras() {
    std::vector<Camera*> v = registryOf<Camera>().items();
    std::stable_sort(v.begin(), v.end(), [](Camera* a, Camera* b) { return a->depth < b->depth; });
    return v;
}

// The edges are clamped, not the size, so a part off the screen is cut away: x -0.25 with width
// 0.5 becomes 0 to 0.25, which is 200 pixels on a screen 800 wide.
Rect Camera::pixelRect() const {
    Vec2 s = Input::screenSize();
    float x0 = mathf::clamp01(rect.x), y0 = mathf::clamp01(rect.y);
    float x1 = mathf::clamp01(rect.x + rect.width), y1 = mathf::clamp01(rect.y + rect.height);
    return {x0 * s.x, y0 * s.y, std::max(0.0f, x1 - x0) * s.x, std::max(0.0f, y1 - y0) * s.y};
}

float Camera::aspect() const {
    Rect r = pixelRect();
    return r.height > 0 ? r.width / r.height : 1.0f;
}

// Moves the world by the negated position first, then undoes the rotation. Scale is left out, so a
// scaled camera object doesn't distort the view.
Mat4 Camera::worldToCameraMatrix() const {
    const Transform& t = transform();
    return Mat4::rotate(t.rotation().inverse()) * Mat4::translate(-t.position());
}

// The limits keep near above 0, far beyond near and the field of view short of 180 degrees, where
// the tangent blows up. The conversions below repeat the field-of-view clamp, and must, to agree
// with what is drawn.
Mat4 Camera::projectionMatrix() const {
    float n = std::max(nearClipPlane, 0.001f);
    float f = std::max(farClipPlane, n + 0.01f);
    if (orthographic) {
        // orthographicSize is half the visible height: 5 at an aspect of 1.6 shows 16 by 10 units.
        float h = orthographicSize, w = h * aspect();
        return Mat4::ortho(-w, w, -h, h, n, f);
    }
    return Mat4::perspective(mathf::clamp(fieldOfView, 1.0f, 179.0f), aspect(), n, f);
}

Mat4 Camera::viewProjectionMatrix() const { return projectionMatrix() * worldToCameraMatrix(); }

namespace {
/// Screen pixels to normalised device x, y (-1..1 across the camera's viewport).
Vec2 toNdc(const Camera& c, Vec2 s) {
    Rect r = c.pixelRect();
    // At least one pixel, so an empty viewport doesn't divide by zero.
    float w = std::max(r.width, 1.0f), h = std::max(r.height, 1.0f);
    return {(s.x - r.x) / w * 2.0f - 1.0f, (s.y - r.y) / h * 2.0f - 1.0f};
}
}  // namespace

// The ray starts on the near plane, not at the camera's position, so distances along it are
// measured from there.
Ray Camera::screenPointToRay(Vec2 screen) const {
    Vec2 ndc = toNdc(*this, screen);
    const Transform& t = transform();
    Quat q = t.rotation();
    float n = std::max(nearClipPlane, 0.001f);
    if (orthographic) {
        float h = orthographicSize, w = h * aspect();
        Vec3 local{ndc.x * w, ndc.y * h, n};
        return {t.position() + q * local, q * Vec3::forward()};
    }
    float ty = std::tan(mathf::clamp(fieldOfView, 1.0f, 179.0f) * mathf::Deg2Rad * 0.5f);
    Vec3 dirLocal{ndc.x * ty * aspect(), ndc.y * ty, 1.0f};
    Vec3 dir = (q * dirLocal).normalized();
    // dirLocal has z 1, so scaling it by n lands exactly on the near plane; the normalised dir
    // would fall short away from the centre.
    return {t.position() + q * (dirLocal * n), dir};
}

// The returned z is the depth along the camera's forward axis. In perspective, a point behind the
// camera has a negative z and mirrored x and y, so check z before using them.
Vec3 Camera::worldToScreenPoint(Vec3 world) const {
    Vec3 v = worldToCameraMatrix().multiplyPoint3x4(world);
    Rect r = pixelRect();
    float nx, ny;
    if (orthographic) {
        float h = orthographicSize, w = h * aspect();
        nx = v.x / w;
        ny = v.y / h;
    } else {
        float ty = std::tan(mathf::clamp(fieldOfView, 1.0f, 179.0f) * mathf::Deg2Rad * 0.5f);
        float z = std::fabs(v.z) < 1e-6f ? 1e-6f : v.z;
        nx = v.x / (z * ty * aspect());
        ny = v.y / (z * ty);
    }
    return {r.x + (nx + 1.0f) * 0.5f * r.width, r.y + (ny + 1.0f) * 0.5f * r.height, v.z};
}

// Undoes worldToScreenPoint: screen.z is depth along the forward axis, not distance along the ray.
Vec3 Camera::screenToWorldPoint(Vec3 screen) const {
    Vec2 ndc = toNdc(*this, {screen.x, screen.y});
    Vec3 local;
    if (orthographic) {
        float h = orthographicSize, w = h * aspect();
        local = {ndc.x * w, ndc.y * h, screen.z};
    } else {
        float ty = std::tan(mathf::clamp(fieldOfView, 1.0f, 179.0f) * mathf::Deg2Rad * 0.5f);
        local = {ndc.x * ty * aspect() * screen.z, ndc.y * ty * screen.z, screen.z};
    }
    const Transform& t = transform();
    return t.position() + t.rotation() * local;
}

// Works from either side of the plane, since the normal's sign cancels in the division. A ray
// nearly parallel to the plane, or a plane behind the ray's start, returns false and leaves out
// untouched.
bool Camera::screenPointToPlane(Vec2 screen, Vec3 planePoint, Vec3 planeNormal, Vec3& out) const {
    Ray ray = screenPointToRay(screen);
    Vec3 n = planeNormal.normalized();
    float den = Vec3::dot(n, ray.direction);
    if (std::fabs(den) < 1e-6f) return false;
    float d = Vec3::dot(n, planePoint - ray.origin) / den;
    if (d < 0) return false;
    out = ray.getPoint(d);
    return true;
}

// ---- Light, post-processing ------------------------------------------------------------------------------------

void Light::onEnable() { registryOf<Light>().add(this); }
void Light::onDisable() { registryOf<Light>().remove(this); }
const std::vector<Light*>& Light::all() { return registryOf<Light>().items(); }

void PostProcessLayer::onEnable() { registryOf<PostProcessLayer>().add(this); }
void PostProcessLayer::onDisable() { registryOf<PostProcessLayer>().remove(this); }
const std::vector<PostProcessLayer*>& PostProcessLayer::all() { return registryOf<PostProcessLayer>().items(); }

void PostProcessVolume::onEnable() { registryOf<PostProcessVolume>().add(this); }
void PostProcessVolume::onDisable() { registryOf<PostProcessVolume>().remove(this); }
const std::vector<PostProcessVolume*>& PostProcessVolume::all() { return registryOf<PostProcessVolume>().items(); }

// The strict comparison lets the earliest registered volume win a tie; with none enabled the
// result is null.
PostProcessVolume* PostProcessVolume::active() {
    PostProcessVolume* best = nullptr;
    for (PostProcessVolume* v : all())
        if (!best || v->priority > best->priority) best = v;
    return best;
}

// ---- Animator -----------------------------------------------------------------------------------------------------

void Animator::setFloat(const std::string& name, float value) {
    for (auto& [n, v] : floats_)
        if (n == name) {
            v = value;
            return;
        }
    floats_.emplace_back(name, value);
}

// A name that was never set reads as 0, just as getBool gives false, so a misspelt name goes
// unnoticed.
float Animator::getFloat(const std::string& name) const {
    for (const auto& [n, v] : floats_)
        if (n == name) return v;
    return 0.0f;
}

void Animator::setBool(const std::string& name, bool value) {
    for (auto& [n, v] : bools_)
        if (n == name) {
            v = value;
            return;
        }
    bools_.emplace_back(name, value);
}

bool Animator::getBool(const std::string& name) const {
    for (const auto& [n, v] : bools_)
        if (n == name) return v;
    return false;
}

// Setting a trigger again before it is consumed has no further effect, so it fires once.
void Animator::setTrigger(const std::string& name) {
    if (std::find(triggers_.begin(), triggers_.end(), name) == triggers_.end()) triggers_.push_back(name);
}

// Reading the trigger clears it: of several callers asking for the same name, just the first gets
// true.
bool Animator::consumeTrigger(const std::string& name) {
    auto it = std::find(triggers_.begin(), triggers_.end(), name);
    if (it == triggers_.end()) return false;
    triggers_.erase(it);
    return true;
}

}  // namespace engine
