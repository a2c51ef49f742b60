// A car assembled in code, for content and tests alike.
#include "engine/vehicle/vehicle_system.h"

namespace engine {

// ---- buildCar ------------------------------------------------------------------------------------------

GameObject& buildCar(const CarSettings& s) {
    GameObject& root = GameObject::create(s.name);
    root.transform().setPositionAndRotation(s.position, s.rotation);
    return buildCar(root, s);
}

// Fits a car onto an object that already exists: tag, layer, parts and components are added, while
// the root keeps the name and pose it came with. The other overload sets those first and then
// calls this one.
GameObject& buildCar(GameObject& root, const CarSettings& s) {
    root.setTag(s.tag);
    root.setLayer(s.layer);

    GameObject& body = GameObject::create("Body", root.transform());
    body.setLayer(s.layer);
    body.setTag(s.tag);
    // Raising the object by half the height puts the underside of a box centred on it at
    // bodyBottom: a bottom of 0.3 and a height of 0.6 give a centre at 0.6.
    body.transform().setLocalPosition({0, s.bodyBottom + s.bodySize.y * 0.5f, 0});
    auto& box = body.addComponent<BoxCollider>();
    box.setSize(s.bodySize);
    box.setFriction(0.3f);  // slides along walls instead of sticking

    auto& rb = root.addComponent<Rigidbody>();
    rb.setMass(s.mass);
    rb.setCenterOfMass({0, s.centerOfMassHeight, 0});

    GameObject& colliders = GameObject::create("WheelColliders", root.transform());
    GameObject& models = GameObject::create("Wheels", root.transform());
    struct Place {
        const char* name;
        float x, z;
    };
    const Place places[4] = {{"FrontLeft", -s.track * 0.5f, s.wheelBase * 0.5f},
                             {"FrontRight", s.track * 0.5f, s.wheelBase * 0.5f},
                             {"RearLeft", -s.track * 0.5f, -s.wheelBase * 0.5f},
                             {"RearRight", s.track * 0.5f, -s.wheelBase * 0.5f}};
    const WheelColliderSettings& ws = s.wheel;
    // Height at which a wheel resting at its spring target just touches the root's y = 0. Radius
    // 0.34, travel 0.2 and target 0.5 give 0.34 + 0.1 = 0.44.
    float mountY = ws.radius + ws.suspensionDistance * (1.0f - ws.suspensionSpring.targetPosition);
    WheelCollider* wheels[4] = {};
    for (int i = 0; i < 4; ++i) {
        const Place& pl = places[i];
        GameObject& w = GameObject::create(pl.name, colliders.transform());
        w.setLayer(s.layer);
        w.transform().setLocalPosition({pl.x, mountY, pl.z});
        auto& wc = w.addComponent<WheelCollider>();
        static_cast<WheelColliderSettings&>(wc) = ws;
        GameObject& smoke = GameObject::create("Smoke", w.transform());
        auto& smokeEmitter = smoke.addComponent<WheelSmoke>();
        auto& cw = w.addComponent<CarWheel>();
        // assign replaces the list instead of adding to it, so the emitter stands there once even
        // if CarWheel::awake has already collected it from the children.
        cw.particleEffects.assign(1, Ref<WheelSmoke>(smokeEmitter));
        GameObject& model = GameObject::create(std::string(pl.name) + "Wheel", models.transform());
        model.transform().setLocalPosition({pl.x, ws.radius, pl.z});
        GameObject::create(std::string(pl.name) + "Holder", model.transform());
        cw.wheelModel = Ref<GameObject>(model);
        wheels[i] = &wc;
    }

    auto& car = root.addComponent<CarController>();
    car.frontLeftWheel = Ref<WheelCollider>(wheels[0]);
    car.frontRightWheel = Ref<WheelCollider>(wheels[1]);
    car.rearLeftWheel = Ref<WheelCollider>(wheels[2]);
    car.rearRightWheel = Ref<WheelCollider>(wheels[3]);
    static_cast<CarControllerSettings&>(car) = s;
    if (s.aiDriver) {
        auto& ai = root.addComponent<AIDriver>();
        // Half-way up the body and 5 cm ahead of its front face, so the driver's rays start
        // outside the car's own box.
        ai.rayOrigin = {0, s.bodyBottom + s.bodySize.y * 0.5f, s.bodySize.z * 0.5f + 0.05f};
        // Both flags matter: readInputs returns at externalController before it looks at
        // canControl, which would otherwise zero the driver's inputs and pull the handbrake.
        car.canControl = false;
        car.externalController = true;
    }
    return root;
}

}  // namespace engine
