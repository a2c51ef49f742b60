// The vehicle package's process-wide state and its engine system (the input feed, once a
// frame). Private to the engine.
#pragma once

#include <vector>

#include "platform/engine.h"
#include "platform/vehicle.h"

namespace engine {

class VehicleSystem final : public System {
public:
    /// The package state; registered at SystemOrder::Vehicles by VehiclePackage::install or
    /// on first use.
    static VehicleSystem& get();

    void input() override;
    void reset() override;

    /// Drops handles whose target went and returns the last live one, or nullptr.
    template <class T>
    static T* lastLive(std::vector<Ref<T>>& v) {
        while (!v.empty() && !v.back()) v.pop_back();
        return v.empty() ? nullptr : v.back().get();
    }
    template <class T>
    static void remove(std::vector<Ref<T>>& v, T* p) {
        std::vector<Ref<T>> kept;
        for (auto& r : v)
            if (r && r.get() != p) kept.push_back(r);
        v.swap(kept);
    }

    InputFeed feed;
    BehaviourType behaviour = BehaviourType::Racing;
    std::vector<Ref<CarController>> players;   // enable order; the last is active
    std::vector<Ref<FollowCamera>> cameras;
    std::vector<Ref<VehicleInfoLabel>> labels;
    std::vector<Ref<OnScreenControl>> controls;
    std::vector<Ref<OnScreenSteeringWheel>> steeringWheels;
    int mode = 0;
    bool locked = false;
    Ref<OnScreenControl> gas, brake;
    float tilt = 0, tiltSensitivity = 1.5f;
    float keySteer = 0;

    void clearControls();

private:
    VehicleSystem() = default;
};

}  // namespace engine
