// The garage camera: its default place behind the walking character (the third-person camera
// carries it), a glide to a customise position, an orbit around the car while customising with
// the held "OrbitCameraSlide", and taps on the room's customise markers (layer 9, names ending
// in "customize"), which register the marker's name as a press.
//
// Put it on the camera, a child of the object that carries the ThirdPersonCamera.
#pragma once

#include <string>

#include "platform/math.h"
#include "platform/object.h"
#include "platform/sequence.h"
#include "platform/third_person_camera.h"

namespace engine {
class PostProcessVolume;
class PostProcessLayer;
}  // namespace engine

class CameraController : public engine::Component {
public:
    /// The garage's camera, or nullptr outside a garage.
    static CameraController* Instance();

    /// Follows the walking character; switched off while the camera glides or orbits.
    engine::Ref<engine::ThirdPersonCamera> thirdPersonCamera;
    /// The customise position used when returning from a sub-page.
    engine::Ref<engine::GameObject> cameraHolder;
    /// The target of the running glide; cleared by the default position and by orbiting.
    engine::Ref<engine::GameObject> goToTransform;
    /// Glide speed factor: the fraction of the way covered per second (times the frame time).
    float transitionSpeed = 3.0f;
    /// The car to orbit; set when customising starts, cleared when it ends.
    engine::Ref<engine::GameObject> target;
    /// Orbit degrees per unit of pointer movement.
    float speed = 8.0f;
    /// Orbit radius, m.
    float distance = 3.0f;
    /// m above the target's origin that the orbit circles (its origin is on the ground).
    float lookHeight = 0.0f;
    /// Lower and upper limit of the orbit's vertical input, degrees.
    engine::Vec2 topButtom{-35.0f, 15.0f};
    engine::Ref<engine::PostProcessVolume> postProcessVolume;
    engine::Ref<engine::PostProcessLayer> postProcessLayer;
    /// Accumulated orbit input (x: around the car, y: up and down), degrees.
    engine::Vec2 input{};
    /// Name of the customise marker under the pointer when it went down; "NONE" after a failed tap.
    std::string customizeMenuName;

    /// Third-person camera on, no glide, the camera at (0, 0.8, 0) under its carrier.
    void changeCameraToDefaultPosition();
    /// Third-person camera off and a glide to `to`.
    void callChangeCameraPositionCorutine(engine::GameObject* to);
    /// Switches the post-processing volume and layer on or off.
    void setPostProcessing(bool on);
    /// One orbit step by a pointer movement (the "Mouse X", "Mouse Y" axes); nothing without
    /// a target.
    void orbitBy(engine::Vec2 pointerMovement);
    /// Whether a glide is under way.
    bool isGliding() const { return glides_ > 0; }

    void awake() override;
    void onDestroy() override;
    void update() override;

private:
    int glides_ = 0;
    engine::Sequence glide();
    /// The customise marker under the pointer, or "" when the ray hits nothing on layer 9.
    bool markerUnderPointer(std::string& name) const;
};
