/*
 * Sets up the drive in one call: layer names first, then the ground probe for blob shadows, then
 * the moulds, car templates, pursuit content, worlds and scene, most of it by handing over to
 * other functions.
 */
#include "content/drive_content.h"
#include "content/pursuit_content.h"

#include "content/drive_parts.h"
#include "content/traffic_content.h"
#include "content/wheel_moulds.h"
#include "platform/engine.h"
#include "platform/physics.h"
#include "platform/render.h"

namespace content {

void registerDriveContent() {
    drive::nameLayers();
    // Blob shadows lie on the ground (the ground layer) under the car, wherever it is.
    engine::BlobShadow::setGroundProbe([](engine::Vec3 from, float& groundY, engine::Vec3& normal) {
        engine::RaycastHit hit;
        // The ray starts half a metre above the point, so a point lying on the road or slightly
        // under it still finds the surface.
        if (!engine::Physics::raycast(from + engine::Vec3{0, 0.5f, 0}, engine::Vec3::down(), hit, 40.0f,
                                      1 << drive::kGroundLayer, engine::QueryTriggers::Ignore))
            return false;
        groundY = hit.point.y;
        normal = hit.normal;
        return true;
    });
    drive::registerWheelMoulds();
    drive::registerCarTemplates();
    drive::registerPursuitContent();
    drive::registerWorlds();
    drive::registerDriveScene();
    traffic::registerTrafficWorlds();
}

}  // namespace content
