// The car controller and the package's wheel.
//
// Sections: set-up | inputs | gearbox | engine | drive | brakes | steering | aids |
//           fuel and heat | read-outs | operations | CarWheel
//
// One physics step, in fixedUpdate (before the world steps): read the inputs, run the gearbox,
// the engine speed and torque, share the torque among the driven wheels (TCS), set the brakes
// (ABS, handbrake, engine braking), the steering (speed limit, counter-steering, traction
// helper), then the aids that act on the body (ESP, steering helper, anti-roll bars, downforce,
// drag, air levelling), fuel and heat.
#include <algorithm>
#include <cmath>

#include "engine/vehicle/vehicle_system.h"

namespace engine {

namespace {
// Share of the engine's torque that reaches the wheels; updateEngine multiplies it in once.
constexpr float kDriveEfficiency = 0.9f;
constexpr float kMsToKmh = 3.6f;
constexpr float kTwoPi = 6.28318530718f;

float wheelRpmAt(float kmh, float radius) { return kmh / kMsToKmh / std::max(radius, 0.01f) * 60.0f / kTwoPi; }
}  // namespace

// ---- set-up -----------------------------------------------------------------------------------------

CarController::CarController() = default;
CarController::~CarController() = default;

void CarController::awake() {
    rigid_ = gameObject().getComponent<Rigidbody>();
    VehicleSystem::get();
}

void CarController::start() {
    // A second lookup, for a body that was added after awake ran. fixedUpdate looks once more, so
    // a late body still gets the car going.
    if (!rigid_) rigid_ = gameObject().getComponent<Rigidbody>();
    if (!rigid_)
        Log::error("CarController on '" + gameObject().name() +
                   "' needs a Rigidbody on the same object; the car will not drive until one is added");
    findWheels();
}

void CarController::onEnable() {
    // The tag is read at the moment of enabling, so it has to be set by then; buildCar tags the
    // root before it adds this component.
    if (gameObject().compareTag("Player")) VehiclePackage::setActivePlayerVehicle(this);
}

void CarController::onDisable() { VehicleSystem::remove(VehicleSystem::get().players, this); }

// Fills the wheel slots by position when none is set, then measures the wheel base. One slot set
// by hand is enough to skip the search, and the other slots then stay as they are.
void CarController::findWheels() {
    if (frontLeftWheel || frontRightWheel || rearLeftWheel || rearRightWheel) {
        // Set by the template; measure the wheel base from them.
    } else {
        auto all = gameObject().getComponentsInChildren<WheelCollider>();
        if (all.empty()) return;
        Transform& t = transform();
        struct W {
            WheelCollider* w;
            Vec3 local;
        };
        std::vector<W> ws;
        float minZ = 1e9f, maxZ = -1e9f;
        for (WheelCollider* w : all) {
            // Positions are taken in the car's own space, so the sorting into front, rear, left
            // and right doesn't depend on where the car stands or faces.
            Vec3 l = t.inverseTransformPoint(w->transform().position());
            ws.push_back({w, l});
            minZ = std::min(minZ, l.z);
            maxZ = std::max(maxZ, l.z);
        }
        // The middle lies between the extreme wheels, not at the car's origin. With axles at z =
        // 1.3, -1.3 and -2.6 it is -0.65, which makes the last two rear axles.
        float mid = (minZ + maxZ) * 0.5f;
        // Front wheels: the pair nearest the front; rear: the pair nearest the rear; the rest
        // behind the middle are extra rear wheels.
        std::stable_sort(ws.begin(), ws.end(), [](const W& a, const W& b) { return a.local.z > b.local.z; });
        for (const W& w : ws) {
            bool left = w.local.x < 0;
            if (w.local.z >= mid) {
                Ref<WheelCollider>& slot = left ? frontLeftWheel : frontRightWheel;
                if (!slot) slot = Ref<WheelCollider>(w.w);
            }
        }
        // Walks from the rearmost wheel forward, so with rear axles at -1.3 and -2.6 the pair at
        // -2.6 takes the rear slots and the pair at -1.3 becomes the extra wheels.
        for (auto it = ws.rbegin(); it != ws.rend(); ++it) {
            if (it->local.z >= mid) continue;
            bool left = it->local.x < 0;
            Ref<WheelCollider>& slot = left ? rearLeftWheel : rearRightWheel;
            if (!slot) slot = Ref<WheelCollider>(it->w);
            else extraRearWheels.emplace_back(it->w);
        }
    }
    Transform& t = transform();
    auto zOf = [&](const Ref<WheelCollider>& w) { return t.inverseTransformPoint(w->transform().position()).z; };
    float fz = 0, rz = 0;
    int nf = 0, nr = 0;
    for (auto* w : {&frontLeftWheel, &frontRightWheel})
        if (*w) {
            fz += zOf(*w);
            ++nf;
        }
    for (auto* w : {&rearLeftWheel, &rearRightWheel})
        if (*w) {
            rz += zOf(*w);
            ++nr;
        }
    // Distance between the mean z of the front slots and that of the rear slots, extra rear wheels
    // left out. Without a wheel at both ends the former value stays. The 0.5 floor keeps the yaw
    // rate computed from it in applyAids finite.
    if (nf && nr) wheelBase_ = std::max(0.5f, fz / nf - rz / nr);
}

// Lists the wheels present with their slot numbers: 0 and 1 front, 2 and 3 rear, 4 and up extra
// rear. An empty slot is skipped without renumbering, because isDriven, applyDrive and applyBrakes
// tell front from rear by the number.
std::vector<std::pair<int, WheelCollider*>> CarController::slots() const {
    std::vector<std::pair<int, WheelCollider*>> out;
    const Ref<WheelCollider>* mains[4] = {&frontLeftWheel, &frontRightWheel, &rearLeftWheel, &rearRightWheel};
    for (int i = 0; i < 4; ++i)
        if (WheelCollider* w = mains[i]->get()) out.emplace_back(i, w);
    for (size_t i = 0; i < extraRearWheels.size(); ++i)
        if (WheelCollider* w = extraRearWheels[i].get()) out.emplace_back(4 + static_cast<int>(i), w);
    return out;
}

bool CarController::isDriven(int slot) const {
    bool front = slot < 2;
    bool extra = slot >= 4;
    // Extra wheels need this switch whatever the drive type, AWD included.
    if (extra && !applyEngineTorqueToExtraRearWheelColliders) return false;
    switch (static_cast<WheelType>(_wheelTypeChoise)) {
        case WheelType::FWD: return front;
        case WheelType::RWD: return !front;
        case WheelType::AWD: return true;
        case WheelType::BIASED:
            // biasedWheelTorque is the percentage sent to the rear, so at 100 the front is not
            // driven and at 0 the rear is not. applyDrive splits the torque by the same reading.
            return front ? biasedWheelTorque < 100 : biasedWheelTorque > 0;
    }
    return !front;
}

// Spreads the gears evenly from 35% of maxspeed to all of it. With maxspeed 200 and five gears
// they top out at 70, 102.5, 135, 167.5 and 200 km/h. A single gear gets the full speed and avoids
// dividing by n - 1 = 0.
float CarController::gearTopSpeed(int g) const {
    int n = std::max(totalGears, 1);
    g = mathf::clamp(g, 0, n - 1);
    if (n == 1) return maxspeed;
    return maxspeed * (0.35f + 0.65f * static_cast<float>(g) / static_cast<float>(n - 1));
}

// Works the ratio back from the gear's top speed, so that the engine reaches maxEngineRPM just
// there. A gear ending at 100 km/h on 0.34 m wheels turns them at about 780 rpm, so 7000 rpm gives
// about 8.97. The final drive is thus included, and changing maxspeed or the wheel radius changes
// the ratios.
float CarController::gearRatio(int g) const {
    float radius = 0.34f;
    if (WheelCollider* w = rearLeftWheel.get()) radius = w->radius;
    else if (WheelCollider* w2 = frontLeftWheel.get()) radius = w2->radius;
    return maxEngineRPM / std::max(wheelRpmAt(std::max(gearTopSpeed(g), 1.0f), radius), 1.0f);
}

// Averages the magnitudes, so reversing gives a positive figure and wheels spinning opposite ways
// don't cancel out. It reads stepSlots_, which fixedUpdate must have filled first; with no driven
// wheel it returns 0.
float CarController::drivenWheelRpm() const {
    float sum = 0;
    int n = 0;
    for (auto [slot, w] : stepSlots_)
        if (isDriven(slot)) {
            sum += std::fabs(w->rpm());
            ++n;
        }
    return n ? sum / static_cast<float>(n) : 0.0f;
}

// ---- the step ---------------------------------------------------------------------------------------

void CarController::fixedUpdate() {
    if (!rigid_) {
        rigid_ = gameObject().getComponent<Rigidbody>();
        if (!rigid_) return;
    }
    if (!frontLeftWheel && !frontRightWheel && !rearLeftWheel && !rearRightWheel) findWheels();
    float dt = Time::deltaTime();
    if (dt <= 0) return;
    // The wheel list and the grounded count are taken once here and shared by the stages below, so
    // they work from the same set of wheels.
    stepSlots_ = slots();
    stepGrounded_ = 0;
    for (auto [slot, w] : stepSlots_) stepGrounded_ += w->isGrounded() ? 1 : 0;
    // Cleared before the stages run: applyDrive, applyBrakes and applyAids set these again if the
    // aid steps in during this step.
    absAct_ = tcsAct_ = espAct_ = false;
    // The order carries data forward. Fuel comes before the engine so an empty tank cuts the
    // throttle in the same step; the gearbox comes before it because the ratio and an open clutch
    // shape the torque. The engine leaves wheelTorque_ for applyDrive and engineBrake_ for
    // applyBrakes, and applySteering leaves steer_ for the yaw target in applyAids.
    readInputs(dt);
    updateFuelAndHeat(dt);
    updateGearbox(dt);
    updateEngine(dt);
    applyDrive(dt);
    applyBrakes(dt);
    applySteering(dt);
    applyAids(dt);
}

// ---- inputs -----------------------------------------------------------------------------------------

void CarController::readInputs(float) {
    float fwd = forwardSpeed();
    // Refreshed ahead of the early returns, since shiftDown relies on it for cars driven from
    // outside too.
    canGoReverseNow = std::fabs(fwd) < 3.0f;
    // An outside driver writes the input fields itself, so they must be left alone here.
    if (externalController) return;
    if (!canControl) {
        gasInput = brakeInput = steerInput = boostInput = 0;
        handbrakeInput = 1;
        return;
    }
    const InputFeed& f = VehicleInput::feed();
    // Arcade pedals: braking at a standstill selects reverse, gas at a standstill forward.
    if (direction > 0 && f.brake > 0.1f && f.throttle < 0.1f && canGoReverseNow && fwd < 1.0f) direction = -1;
    else if (direction < 0 && f.throttle > 0.1f && canGoReverseNow && fwd > -1.0f) direction = 1;
    // The direction has been settled above, so the pedals swap roles in the same step: in reverse
    // the brake pedal drives the car backwards and the throttle pedal slows it.
    if (direction > 0) {
        gasInput = f.throttle;
        brakeInput = f.brake;
    } else {
        gasInput = f.brake;
        brakeInput = f.throttle;
    }
    steerInput = f.steering;
    handbrakeInput = f.handbrake;
    boostInput = f.boost;
    // The feed's shift request belongs to the frame; several steps of one frame use it once.
    if (f.gear != 0 && Time::frameCount() != lastShiftFrame_) {
        lastShiftFrame_ = Time::frameCount();
        if (f.gear > 0) shiftUp();
        else shiftDown();
    }
}

// ---- gearbox --------------------------------------------------------------------------------------

void CarController::shiftUp() {
    // One request does one thing: out of reverse, or else out of neutral, or else one gear up. The
    // first two take effect at once, without the shifting delay.
    if (direction < 0) {
        direction = 1;
        return;
    }
    if (NGear) {
        NGear = false;
        return;
    }
    // A request made during a shift counts from the gear being shifted to: in gear 1 on the way to
    // 2, another one aims for 3 and restarts the delay. The result stops at the top gear.
    int to = std::min((changingGear ? targetGear_ : gear) + 1, std::max(totalGears, 1) - 1);
    if (to == gear && !changingGear) return;
    targetGear_ = to;
    changingGear = true;
    shiftTimer_ = gearShiftingDelay;
}

void CarController::shiftDown() {
    int from = changingGear ? targetGear_ : gear;
    // Below the first gear lies reverse, reachable only near standstill; at speed the request is
    // dropped.
    if (from == 0) {
        if (canGoReverseNow) direction = -1;
        return;
    }
    targetGear_ = from - 1;
    changingGear = true;
    shiftTimer_ = gearShiftingDelay;
}

void CarController::updateGearbox(float dt) {
    // The settings can be changed while driving, so the gear count and the gear are brought back
    // into range before they are used.
    totalGears = std::max(totalGears, 1);
    gear = mathf::clamp(gear, 0, totalGears - 1);
    // Reverse runs on the first gear's ratio and drops a shift in progress, so no stale target
    // gear is applied later.
    if (direction < 0) {
        gear = 0;
        changingGear = false;
        return;
    }
    if (changingGear) {
        shiftTimer_ -= dt;
        if (shiftTimer_ <= 0) {
            gear = mathf::clamp(targetGear_, 0, totalGears - 1);
            changingGear = false;
        }
        return;
    }
    if (semiAutomaticGear || NGear) return;
    // Shift points use wheel speed times ratio, not engineRPM_, so a slipping clutch can't trigger
    // them. With threshold 0.85, 7000 rpm and gears ending at 70 and 102.5 km/h, first gear shifts
    // up at 59.5 km/h (5950 rpm). Second returns once first would turn below 80% of that, at 47.6
    // km/h. The gap keeps the box from hunting between two gears.
    float up = gearShiftingThreshold * maxEngineRPM;
    float wheelRpm = drivenWheelRpm();
    bool grounded = false;
    for (auto [slot, w] : stepSlots_)
        if (isDriven(slot) && w->isGrounded()) grounded = true;
    // Up-shifts need a driven wheel on the ground, so wheels racing in the air don't run through
    // the gears, and some gas, so coasting holds the gear.
    if (gear < totalGears - 1 && grounded && wheelRpm * gearRatio(gear) > up && gasInput > 0.05f) {
        targetGear_ = gear + 1;
        changingGear = true;
        shiftTimer_ = gearShiftingDelay;
    } else if (gear > 0 && wheelRpm * gearRatio(gear - 1) < up * 0.8f) {
        targetGear_ = gear - 1;
        changingGear = true;
        shiftTimer_ = gearShiftingDelay * 0.6f;
    }
}

// ---- engine -------------------------------------------------------------------------------------------

namespace {
/// Share of peak torque at a fraction of the red line: rising to the peak at 60%, falling to 75% at it.
float torqueCurve(float rpmN) {
    // Starts at 0.6 when the engine stands, and both branches meet at 1.0. Beyond the red line the
    // fall goes on, to 0.6875 at 1.1, the highest value updateEngine can pass in.
    if (rpmN < 0.6f) return 0.6f + 0.4f * std::max(rpmN, 0.0f) / 0.6f;
    return 1.0f - 0.25f * (rpmN - 0.6f) / 0.4f;
}
}  // namespace

void CarController::updateEngine(float dt) {
    float throttle = mathf::clamp01(gasInput) * (engineRunning ? 1.0f : 0.0f) * (fuelInput > 0 ? 1.0f : 0.0f);
    float ratio = gearRatio(gear);
    // The speed the engine would have if locked to the driven wheels.
    float coupled = drivenWheelRpm() * ratio;
    // The clutch: open while shifting, in neutral or with the engine off; a pressed pedal opens
    // it as far as it is pressed; otherwise closed, slipping only to keep the engine at idle
    // and, in first gear with the margin on, at its launch revs.
    bool open = changingGear || NGear || !engineRunning;
    // The pedal belongs to the player's feed, so it must not open the clutch of a car driven from
    // outside or one without control.
    float pedal = (!externalController && canControl) ? mathf::clamp01(VehicleInput::feed().clutch) : 0.0f;
    // Full throttle aims 5% past the red line, so that a free-revving engine can get to the rev
    // limiter.
    float freeRev = minEngineRPM + throttle * (maxEngineRPM * 1.05f - minEngineRPM);
    float held = std::max(coupled, minEngineRPM);
    if (gear == 0 && useClutchMarginAtFirstGear && direction > 0)
        held = std::max(held, minEngineRPM + (maxEngineRPM - minEngineRPM) * 0.45f * throttle);
    float rpmTarget = open ? freeRev : mathf::lerp(held, freeRev, pedal);
    if (!engineRunning) rpmTarget = 0;
    // How far the wheels lag behind the engine's target: 3700 wanted with 2960 at the wheels is a
    // slip of 0.2. A target near zero would make the division meaningless and gives 0.
    float slipShare = rpmTarget > 1.0f ? mathf::clamp01((rpmTarget - coupled) / rpmTarget) : 0.0f;
    float clutchTarget = open ? 1.0f : std::max(pedal, slipShare);
    // Eased for whoever reads the clutch. The torque below goes by engaged instead, which ignores
    // slip, so a slipping clutch at launch still passes full torque.
    clutchInput = mathf::moveTowards(clutchInput, clutchTarget, dt / std::max(clutchInertia, 0.01f));
    float engaged = open ? 0.0f : 1.0f - pedal;
    // Closes a share dt / engineInertia of the gap in this step. The clamp makes a step longer
    // than the inertia land on the target instead of overshooting it.
    engineRPM_ += (rpmTarget - engineRPM_) * mathf::clamp01(dt / std::max(engineInertia, 0.01f));
    engineRPM_ = mathf::clamp(engineRPM_, 0.0f, maxEngineRPM * 1.1f);
    // Fades in as the revs sink with the foot off: 0 from 1.1 times idle speed upwards, 1 at 0.6
    // times and below.
    idleInput = engineRunning && throttle < 0.05f
                    ? mathf::clamp01((minEngineRPM * 1.1f - engineRPM_) / std::max(minEngineRPM * 0.5f, 1.0f))
                    : 0.0f;

    float rpmN = engineRPM_ / std::max(maxEngineRPM, 1.0f);
    float curve = torqueCurve(rpmN);
    exhaustFlame_ = false;
    if (engineRPM_ >= maxEngineRPM) {
        // The limiter drops the torque to nothing at the red line. Without it the torque fades out
        // linearly and ends at 110%, which is also where engineRPM_ is clamped.
        if (useRevLimiter) {
            curve = 0;
            exhaustFlame_ = useExhaustFlame && throttle > 0.5f;
        } else {
            curve *= mathf::clamp01((maxEngineRPM * 1.1f - engineRPM_) / (maxEngineRPM * 0.1f));
        }
    }
    // Boost builds and falls at 1.5 a second, so full pressure takes two thirds of a second, and
    // it needs both throttle and revs.
    if (useTurbo) turbo_ = mathf::moveTowards(turbo_, throttle * mathf::clamp01(rpmN), dt * 1.5f);
    else turbo_ = 0;
    nosActive_ = useNOS && boostInput > 0.5f && NoS > 0 && throttle > 0.1f;
    if (nosActive_) {
        NoS = std::max(0.0f, NoS - NoSConsumption * dt);
        noSIdle_ = 0;
    } else {
        noSIdle_ += dt;
        // Refilling waits for two seconds without use, and using it again restarts the wait.
        if (noSIdle_ > 2.0f) NoS = std::min(100.0f, NoS + NoSRegenerateTime * dt);
    }
    float fwd = forwardSpeed();
    // Holding gas and brake together near standstill charges the launch, fully in 1.25 s. Letting
    // go of the brake turns the charge into launchBoost_, which then runs out at 1 per second.
    if (gasInput > 0.5f && brakeInput > 0.5f && std::fabs(fwd) < 3.0f && direction > 0) {
        launched = mathf::moveTowards(launched, 1.0f, dt * 0.8f);
    } else if (launched > 0 && brakeInput < 0.1f) {
        launchBoost_ = launched;
        launched = 0;
    }
    launchBoost_ = mathf::moveTowards(launchBoost_, 0.0f, dt);
    // The gains multiply: full turbo, nitrous and a fresh full launch give 1.35 * 1.6 * 1.5 = 3.24
    // times the torque.
    float boost = (1.0f + 0.35f * turbo_) * (nosActive_ ? 1.6f : 1.0f) * (1.0f + 0.5f * launchBoost_);
    float crank = engineTorque * curve * throttle * boost;
    wheelTorque_ = crank * ratio * engaged * kDriveEfficiency * static_cast<float>(direction >= 0 ? 1 : -1);
    float limit = maxspeed * (nosActive_ ? 1.1f : 1.0f);
    // Past the limit the drive is cut but nothing brakes the car, so it can still roll faster
    // downhill. Nitrous raises the forward limit by 10% and leaves the one for reverse alone.
    if ((direction > 0 && fwd > limit) || (direction < 0 && -fwd > maxReverseSpeed)) wheelTorque_ = 0;
    // With the foot off and the clutch closed, the engine resists with 8% of its torque through
    // the gear: 400 Nm, ratio 9 and half revs give 144 Nm. applyBrakes divides this among the
    // driven wheels.
    engineBrake_ = (throttle < 0.05f && engaged > 0.5f && engineRunning) ? 0.08f * engineTorque * ratio * mathf::clamp01(rpmN) : 0.0f;
}

// ---- drive ---------------------------------------------------------------------------------------------

void CarController::applyDrive(float dt) {
    const auto& s = stepSlots_;
    int nf = 0, nr = 0;
    for (auto [slot, w] : s)
        if (isDriven(slot)) (slot < 2 ? nf : nr)++;
    float frontShare = 0;
    switch (static_cast<WheelType>(_wheelTypeChoise)) {
        case WheelType::FWD: frontShare = 1; break;
        case WheelType::RWD: frontShare = 0; break;
        case WheelType::AWD: frontShare = 0.5f; break;
        case WheelType::BIASED: frontShare = 1.0f - mathf::clamp(biasedWheelTorque, 0.0f, 100.0f) / 100.0f; break;
    }
    // An axle without driven wheels hands its share to the other one, so no torque is lost when
    // wheels are missing.
    if (nf == 0) frontShare = 0;
    if (nr == 0) frontShare = nf ? 1.0f : 0.0f;
    for (auto [slot, w] : s) {
        // Slots above 15 share the last traction-control entry, which keeps the index within
        // bounds.
        int idx = std::min(slot, 15);
        if (!isDriven(slot)) {
            // Written even when there is no drive, so a wheel doesn't keep pulling with old torque
            // after the drive type changes.
            w->motorTorque = 0;
            tcsCut_[idx] = 0;
            continue;
        }
        bool front = slot < 2;
        // The axle's share is divided by its driven wheels: 1200 Nm in AWD gives 300 Nm to each of
        // two front wheels, and 150 Nm to each of four rear ones when two extra wheels are driven.
        float t = wheelTorque_ * (front ? frontShare / std::max(nf, 1) : (1.0f - frontShare) / std::max(nr, 1));
        // Traction control: hold the torque under what the tyre can put down, and back off
        // further while the wheel still spins.
        WheelHit hit;
        float cutTarget = 0;
        if (TCS && t != 0 && w->getGroundHit(hit)) {
            // Strength sets how much may exceed the grip: 1.6 times the tyre's limit at 0, down to
            // 0.9 times at 1. Multiplying the force by the radius makes it a torque.
            float grip = w->forwardGripLimit() * w->radius * mathf::lerp(1.6f, 0.9f, mathf::clamp01(TCSStrength));
            // Taking the sign of the torque makes wheelspin positive in reverse as well.
            float spin = hit.forwardSlip * mathf::sign(t);
            if (spin > TCSThreshold) grip *= 0.8f;
            // The fraction to remove: 1000 Nm against a permitted 800 gives 0.2. The cut then
            // moves by at most 25 per second, half the full range in a 0.02 s step, which softens
            // the on-off switching.
            if (std::fabs(t) > grip) cutTarget = 1.0f - grip / std::fabs(t);
        }
        tcsCut_[idx] = mathf::moveTowards(tcsCut_[idx], cutTarget, dt * 25.0f);
        if (tcsCut_[idx] > 0.01f) tcsAct_ = true;
        w->motorTorque = t * (1.0f - tcsCut_[idx]);
    }
}

// ---- brakes ---------------------------------------------------------------------------------------------

void CarController::applyBrakes(float) {
    float foot = mathf::clamp01(brakeInput);
    float hand = mathf::clamp01(handbrakeInput);
    bool drift = VehiclePackage::behaviourType() == BehaviourType::Drift;
    float fwd = forwardSpeed();
    int nDriven = 0;
    for (auto [slot, w] : stepSlots_) nDriven += isDriven(slot) ? 1 : 0;
    for (auto [slot, w] : stepSlots_) {
        bool front = slot < 2;
        // The factor 2 makes brakeTorque the average of a front and a rear wheel: 1500 Nm with a
        // bias of 0.6 puts 1800 on a front wheel and 1200 on a rear one.
        float t = foot * brakeTorque * 2.0f * (front ? brakeBias : 1.0f - brakeBias);
        if (isDriven(slot) && nDriven > 0) t += engineBrake_ / static_cast<float>(nDriven);
        // Anti-lock: hold the foot brake (and engine braking) under the tyre's grip, with room
        // left for steering, and release further while the wheel still locks.
        WheelHit hit;
        // Anti-lock stays out below 5 km/h, so the brakes can bring the car to a full stop and
        // hold it there.
        if (ABS && t > 0 && w->getGroundHit(hit) && std::fabs(fwd) > 5.0f) {
            // The cap falls from 0.9 of the grip with straight wheels to 0.6 at full steering
            // input.
            float cap = w->forwardGripLimit() * w->radius * (0.9f - 0.3f * std::fabs(steerInput));
            float lock = -hit.forwardSlip * mathf::sign(fwd);
            if (lock > ABSThreshold) cap *= 0.6f;  // below the locked grip, so the tyre rolls again
            if (t > cap) {
                t = cap;
                absAct_ = true;
            }
        }
        // Added after the anti-lock cap, so the handbrake can lock the rear wheels.
        if (!front) t += hand * handbrakeTorque;
        w->brakeTorque = t;
        // Grip: the behaviour type and the handbrake loosen the rear sideways.
        float side = 1.0f;
        if (!front) {
            if (drift) side *= 0.72f;
            // Pulling the handbrake at speed leaves 0.55 of the sideways grip, or 0.72 * 0.45 =
            // 0.324 in drift mode. Below 5 km/h it takes nothing away, so a parked car doesn't
            // slide off sideways.
            if (hand > 0 && std::fabs(fwd) > 5.0f) side *= 1.0f - (drift ? 0.55f : 0.45f) * hand;
        }
        // Set anew in each step, so the grip returns as soon as the handbrake is released.
        w->sidewaysGrip = side;
    }
}

// ---- steering ----------------------------------------------------------------------------------------

void CarController::applySteering(float dt) {
    float kmh = std::fabs(forwardSpeed());
    float atSpeed = std::max(highspeedsteerAngleAtspeed, 1.0f);
    // The lock shrinks with speed: 40 degrees at rest and 10 at 100 km/h make 25 at 50 km/h. The
    // min keeps the high-speed angle from exceeding the normal one.
    float lock = mathf::lerp(steerAngle, std::min(highspeedsteerAngle, steerAngle), kmh / atSpeed);
    float target = mathf::clamp(steerInput, -1.0f, 1.0f) * lock;
    Vec3 v = rigid_->velocity();
    Transform& t = transform();
    Vec3 local = t.inverseTransformDirection(v);
    bool drift = VehiclePackage::behaviourType() == BehaviourType::Drift;
    if ((applyCounterSteering || drift) && stepGrounded_ > 0 && kmh > 15.0f && local.z > 1.0f) {
        // Steer into a rear slide: towards where the car is going.
        float slideDeg = std::atan2(local.x, local.z) * mathf::Rad2Deg;
        if (std::fabs(slideDeg) > 4.0f) {
            // A slide of 10 degrees with a factor of 0.5 adds 5 degrees of steering. The clamp
            // uses the full steerAngle, not the reduced lock, so a slide at high speed can still
            // be caught.
            float factor = counterSteeringFactor * (drift ? 1.4f : 1.0f);
            target = mathf::clamp(target + slideDeg * factor, -steerAngle, steerAngle);
        }
    }
    if (tractionHelper && kmh > 20.0f) {
        float frontSlide = 0;
        int n = 0;
        WheelHit hit;
        for (auto* w : {frontLeftWheel.get(), frontRightWheel.get()})
            if (w && w->getGroundHit(hit)) {
                frontSlide += std::fabs(hit.sidewaysSlip);
                ++n;
            }
        // Eases the steering when the front tyres slide: an average slip of 2 at strength 0.5
        // leaves 0.75 of the angle. Coming last, it scales the counter-steering too.
        if (n) target *= 1.0f - mathf::clamp01(tractionHelperStrength) * mathf::clamp01(frontSlide / n / 4.0f);
    }
    // steer_ is the angle the wheels really have, turning at steeringSpeed degrees per second;
    // applyAids works out the wanted yaw from it.
    steer_ = mathf::moveTowards(steer_, target, steeringSpeed * dt);
    for (auto* w : {frontLeftWheel.get(), frontRightWheel.get()})
        if (w) w->steerAngle = steer_;
}

// ---- aids -----------------------------------------------------------------------------------------------

void CarController::applyAids(float dt) {
    Transform& t = transform();
    Vec3 up = t.up(), fwd = t.forward();
    Vec3 v = rigid_->velocity();
    Vec3 w = rigid_->angularVelocity();
    int grounded = stepGrounded_;
    float vf = Vec3::dot(v, fwd);
    float kmh = std::fabs(vf) * kMsToKmh;
    float steerRad = steer_ * mathf::Deg2Rad;
    // The turning rate a car without slip would have at this speed and steering angle, v *
    // tan(steer) / wheel base. At 20 m/s, 5 degrees and 2.6 m it is about 0.67 rad/s.
    float desiredYaw = vf * std::tan(steerRad) / std::max(wheelBase_, 0.5f);
    float yaw = Vec3::dot(w, up);
    overSteering_ = underSteering_ = false;

    if (grounded >= 2 && kmh > 20.0f) {
        float err = yaw - desiredYaw;
        float thr = std::max(ESPThreshold, 0.0f);
        // Oversteer means turning faster than the wheels ask, in the same sense. With straight
        // wheels the product is 0, so a spin on the straight counts as well.
        overSteering_ = std::fabs(yaw) > std::fabs(desiredYaw) + thr && yaw * desiredYaw >= 0;
        underSteering_ = std::fabs(yaw) + thr < std::fabs(desiredYaw);
        if (ESP && std::fabs(err) > thr) {
            // Only the part beyond the threshold is corrected: an error of 0.5 with a threshold of
            // 0.2 gives 0.3. The torque therefore starts from zero at the edge instead of jumping.
            float excess = err - mathf::sign(err) * thr;
            rigid_->addTorque(up * (-excess * mathf::clamp01(ESPStrength) * 6.0f), ForceMode::Acceleration);
            espAct_ = true;
        }
    }
    if (steeringHelper && grounded >= 3 && kmh > 5.0f && vf > 0) {
        // Splits off the motion along the car's up axis; it is added back unchanged below, so the
        // helper doesn't disturb bounces or slopes.
        Vec3 vh = v - up * Vec3::dot(v, up);
        float slip = std::atan2(Vec3::dot(vh, t.right()), Vec3::dot(vh, fwd));
        if (std::fabs(slip) < 1.4f) {
            // Share of the slip angle removed in this step: strength 0.1 and 0.02 s give 2%.
            // Turning the velocity instead of cutting its sideways part keeps the speed.
            float k = mathf::clamp01(steerHelperLinearVelStrength * dt * 10.0f);
            Quat turn = Quat::angleAxis(-slip * k * mathf::Rad2Deg, up);
            rigid_->setVelocity(turn * vh + up * Vec3::dot(v, up));
        }
        float ka = mathf::clamp01(steerHelperAngularVelStrength * dt * 10.0f);
        // Moves just the yaw towards the wanted rate; pitch and roll keep their values.
        rigid_->setAngularVelocity(w - up * ((yaw - desiredYaw) * ka));
    }

    // Anti-roll bars: a wheel hanging lower than its partner pulls its side down, the other up.
    auto bar = [&](WheelCollider* a, WheelCollider* b, float k) {
        if (!a || !b || k <= 0) return;
        // A wheel in the air counts as fully extended, but gets no force itself as it has no
        // ground to press on. Lengths of 0.2 and 0.1 with a stiffness of 5000 give 500 N.
        float ea = a->isGrounded() ? a->suspensionLength() : a->suspensionDistance;
        float eb = b->isGrounded() ? b->suspensionLength() : b->suspensionDistance;
        float force = (ea - eb) * k;
        if (a->isGrounded()) rigid_->addForceAtPosition(up * -force, a->transform().position());
        if (b->isGrounded()) rigid_->addForceAtPosition(up * force, b->transform().position());
    };
    bar(frontLeftWheel.get(), frontRightWheel.get(), antiRollFrontHorizontal);
    bar(rearLeftWheel.get(), rearRightWheel.get(), antiRollRearHorizontal);
    // The same idea lengthwise, against pitching: the axle with the greater average extension is
    // pulled down and the other pushed up, half the force at each wheel. It needs the four main
    // wheels.
    if (antiRollVertical > 0) {
        auto extension = [](WheelCollider* x) { return x->isGrounded() ? x->suspensionLength() : x->suspensionDistance; };
        WheelCollider* fl = frontLeftWheel.get();
        WheelCollider* fr = frontRightWheel.get();
        WheelCollider* rl = rearLeftWheel.get();
        WheelCollider* rr = rearRightWheel.get();
        if (fl && fr && rl && rr) {
            float force = ((extension(fl) + extension(fr)) - (extension(rl) + extension(rr))) * 0.5f * antiRollVertical;
            for (WheelCollider* x : {fl, fr})
                if (x->isGrounded()) rigid_->addForceAtPosition(up * (-force * 0.5f), x->transform().position());
            for (WheelCollider* x : {rl, rr})
                if (x->isGrounded()) rigid_->addForceAtPosition(up * (force * 0.5f), x->transform().position());
        }
    }

    float speed2 = v.sqrLength();
    if (grounded > 0) rigid_->addForce(up * (-downforce * speed2));
    // The velocity times its own length gives a force that grows with the square of the speed and
    // points against the motion.
    rigid_->addForce(v * (-aeroDrag * std::sqrt(speed2)));

    if (grounded == 0 && airStabilizer > 0) {
        // In the air: damp the tumble and turn the roof back up, so that a jump lands on the wheels.
        float k = mathf::clamp01(airStabilizer);
        // The spin about the world's vertical is left out, so the car keeps turning in the air
        // while pitch and roll die down.
        Vec3 tumble = w - Vec3::up() * Vec3::dot(w, Vec3::up());
        rigid_->addTorque(tumble * (-3.0f * k), ForceMode::Acceleration);
        // The axis that tips the roof towards the vertical. Its length is the sine of the tilt, so
        // the torque vanishes once the car is level.
        Vec3 axis = Vec3::cross(up, Vec3::up());
        rigid_->addTorque(axis * (6.0f * k), ForceMode::Acceleration);
    }
}

// ---- fuel and heat ------------------------------------------------------------------------------------------

void CarController::updateFuelAndHeat(float dt) {
    // Runs before updateEngine, so these are the revs of the previous step.
    float rpmN = mathf::clamp01(engineRPM_ / std::max(maxEngineRPM, 1.0f));
    if (useFuelConsumption) {
        if (engineRunning) {
            float load = 0.1f + 0.9f * mathf::clamp01(gasInput);
            // The rate is per minute at full gas and full revs: 6 burns 0.1 a second. With the
            // foot off a tenth of the load remains, so idling uses fuel too.
            fuelTank = std::max(0.0f, fuelTank - fuelConsumptionRate / 60.0f * load * rpmN * dt);
        }
        fuelInput = fuelTank > 0 ? 1.0f : 0.0f;
        if (fuelTank <= 0 && engineRunning) killEngine();
    }
    float ambient = 15.0f;
    // A running engine tends to 85, and up to 45 more when it is pushed above three quarters of
    // its revs: full gas gives 107.5 at 0.875 and 130 at the red line.
    float target = engineRunning ? 85.0f + 45.0f * std::max(0.0f, rpmN - 0.75f) * 4.0f * mathf::clamp01(gasInput) : ambient;
    float cooling = 1.0f + speed() / 100.0f;
    // Airflow speeds up the cooling alone: heating runs at 1.5 a second, cooling at 0.5 at rest
    // and 1.0 at 100 km/h, before the multiplier.
    float rate = std::max(engineHeatMultiplier, 0.0f) * (target > engineHeat ? 1.5f : 0.5f * cooling);
    engineHeat = mathf::moveTowards(engineHeat, target, rate * dt);
}

// ---- read-outs ----------------------------------------------------------------------------------------------

float CarController::speed() const { return rigid_ ? rigid_->velocity().length() * kMsToKmh : 0.0f; }

// Signed, unlike speed(): negative when rolling backwards, and near zero in a pure sideways slide.
float CarController::forwardSpeed() const {
    return rigid_ ? Vec3::dot(rigid_->velocity(), transform().forward()) * kMsToKmh : 0.0f;
}

// Keeps the slot order but closes the gaps, so with a wheel missing an index here is not the slot
// number.
std::vector<WheelCollider*> CarController::wheelColliders() const {
    std::vector<WheelCollider*> out;
    for (auto [slot, w] : slots()) out.push_back(w);
    return out;
}

std::vector<CarWheel*> CarController::allWheels() const {
    std::vector<CarWheel*> out;
    for (auto [slot, w] : slots())
        if (CarWheel* cw = w->gameObject().getComponent<CarWheel>()) out.push_back(cw);
    return out;
}

bool CarController::isGrounded() const { return groundedWheelCount() > 0; }

// Counts afresh instead of using stepGrounded_, so callers outside the physics step get the
// present state.
int CarController::groundedWheelCount() const {
    int n = 0;
    for (auto [slot, w] : slots()) n += w->isGrounded() ? 1 : 0;
    return n;
}

// ---- operations ----------------------------------------------------------------------------------------------

void CarController::startEngine() {
    if (useFuelConsumption && fuelTank <= 0) return;
    engineRunning = true;
    // Jumps straight to idle, and leaves the revs alone if the engine is still spinning faster.
    if (engineRPM_ < minEngineRPM) engineRPM_ = minEngineRPM;
}

// Clearing the flag is enough: updateEngine then shuts the throttle, opens the clutch and lets the
// revs run down to zero.
void CarController::killEngine() { engineRunning = false; }

// Sets the car upright one metre higher with the same heading and takes away its motion, so it
// drops back onto its wheels instead of carrying on with the crash.
void CarController::resetVehicle() {
    Transform& t = transform();
    Vec3 f = t.forward();
    float yaw = std::atan2(f.x, f.z) * mathf::Rad2Deg;
    // With the nose straight up or down, forward has no horizontal part to take a heading from, so
    // the Euler yaw stands in.
    if (std::fabs(f.x) < 1e-4f && std::fabs(f.z) < 1e-4f) yaw = t.eulerAngles().y;
    t.setPositionAndRotation(t.position() + Vec3{0, 1, 0}, Quat::euler(0, yaw, 0));
    if (rigid_) {
        rigid_->setVelocity({});
        rigid_->setAngularVelocity({});
    }
    direction = 1;
    steer_ = 0;
}

namespace {
// Applies fn to the wheels of a pair that exist, so the setters below work on cars with missing
// wheels.
template <class Fn>
void forAxle(const Ref<WheelCollider>& a, const Ref<WheelCollider>& b, Fn fn) {
    if (WheelCollider* w = a.get()) fn(*w);
    if (WheelCollider* w = b.get()) fn(*w);
}
}  // namespace

void CarController::setFrontSuspensionSpring(float k) {
    forAxle(frontLeftWheel, frontRightWheel, [&](WheelCollider& w) { w.suspensionSpring.spring = k; });
}
// The rear setters cover the extra rear wheels too, which have no slot of their own in the pair.
void CarController::setRearSuspensionSpring(float k) {
    forAxle(rearLeftWheel, rearRightWheel, [&](WheelCollider& w) { w.suspensionSpring.spring = k; });
    for (auto& e : extraRearWheels)
        if (e) e->suspensionSpring.spring = k;
}
void CarController::setFrontSuspensionDamper(float c) {
    forAxle(frontLeftWheel, frontRightWheel, [&](WheelCollider& w) { w.suspensionSpring.damper = c; });
}
void CarController::setRearSuspensionDamper(float c) {
    forAxle(rearLeftWheel, rearRightWheel, [&](WheelCollider& w) { w.suspensionSpring.damper = c; });
    for (auto& e : extraRearWheels)
        if (e) e->suspensionSpring.damper = c;
}
void CarController::setFrontSuspensionDistance(float d) {
    forAxle(frontLeftWheel, frontRightWheel, [&](WheelCollider& w) { w.suspensionDistance = std::max(d, 0.0f); });
}
void CarController::setRearSuspensionDistance(float d) {
    forAxle(rearLeftWheel, rearRightWheel, [&](WheelCollider& w) { w.suspensionDistance = std::max(d, 0.0f); });
    for (auto& e : extraRearWheels)
        if (e) e->suspensionDistance = std::max(d, 0.0f);
}
void CarController::setFrontCambers(float deg) {
    forAxle(frontLeftWheel, frontRightWheel, [&](WheelCollider& w) { w.camber = deg; });
}
void CarController::setRearCambers(float deg) {
    forAxle(rearLeftWheel, rearRightWheel, [&](WheelCollider& w) { w.camber = deg; });
    for (auto& e : extraRearWheels)
        if (e) e->camber = deg;
}

// The index is checked against each wheel's own list, as the lists may differ in length; wheels
// without that emitter are passed over.
void CarController::setWheelSmokeColor(int index, Color color) {
    for (CarWheel* w : allWheels())
        if (index >= 0 && index < static_cast<int>(w->particleEffects.size()))
            if (WheelSmoke* s = w->particleEffects[index].get()) s->color = color;
}

// While preview is on, CarWheel::lateUpdate holds the emission at 1 whatever the slip.
void CarController::setWheelSmokeParticles(bool on) {
    for (CarWheel* w : allWheels())
        for (auto& p : w->particleEffects)
            if (WheelSmoke* s = p.get()) s->preview = on;
}

// ---- CarWheel ------------------------------------------------------------------------------------------------

WheelCollider* CarWheel::wheelCollider() const { return gameObject().getComponent<WheelCollider>(); }

void CarWheel::awake() {
    // The search runs only for an empty list, so emitters assigned beforehand are kept.
    if (particleEffects.empty())
        for (WheelSmoke* s : gameObject().getComponentsInChildren<WheelSmoke>(true)) particleEffects.emplace_back(s);
}

float CarWheel::totalSlip() const {
    WheelCollider* w = wheelCollider();
    WheelHit hit;
    if (!w || !w->getGroundHit(hit)) return 0;
    // Sideways slip counts a quarter: 0.3 forward and 2 sideways give 0.8. The sum is capped at
    // 1.5, and a wheel off the ground gives 0.
    return std::min(1.5f, std::fabs(hit.forwardSlip) + std::fabs(hit.sidewaysSlip) / 4.0f);
}

namespace {
// Compares exactly on purpose: placeOnBody leaves scale out of its sums, so even a slight scale
// has to take the route through world space.
bool unitScale(const Transform& t) {
    Vec3 s = t.localScale();
    return s.x == 1 && s.y == 1 && s.z == 1;
}
}  // namespace

bool CarWheel::placeOnBody(const WheelCollider& w, Transform& model) {
    // The model hangs under the body's object, directly or through one holder: its local pose
    // follows from the pose on the body without going through world space.
    Transform* holder = model.parent();
    Rigidbody* rb = w.attachedRigidbody();
    if (!holder || !rb) return false;
    Transform& body = rb->transform();
    // Accepts the model directly under the body or one unscaled level down, as with buildCar's
    // "Wheels" object. For a deeper hierarchy it returns false, and lateUpdate then places the
    // model by its world pose.
    if (holder != &body && (holder->parent() != &body || !unitScale(*holder))) return false;
    for (const Transform* t = &body; t; t = t->parent())
        if (!unitScale(*t)) return false;
    Vec3 p;
    Quat q;
    if (!w.getBodyPose(p, q)) return false;
    if (holder != &body) {
        // Undoes the holder's own pose: the offset is subtracted first and the rotation taken off
        // after, the reverse of how a parent applies them.
        Quat inv = holder->localRotation().inverse();
        p = inv * (p - holder->localPosition());
        q = inv * q;
    }
    model.setLocalPosition(p);
    model.setLocalRotation(q);
    return true;
}

void CarWheel::lateUpdate() {
    WheelCollider* w = wheelCollider();
    if (!w) return;
    WheelHit hit;
    bool grounded = w->getGroundHit(hit);
    GameObject* m = wheelModel.get();
    bool placed = !m || placeOnBody(*w, m->transform());
    Vec3 p;
    Quat q;
    // The world pose is fetched just for its two uses: a model that couldn't be placed on the
    // body, and the smoke point of a wheel in the air. Otherwise p and q stay unset and are not
    // read.
    if (!placed || (!grounded && !particleEffects.empty())) {
        w->getWorldPose(p, q);
        if (!placed) m->transform().setPositionAndRotation(p, q);
    }
    // totalSlip() of the hit just read.
    float slip = grounded ? std::min(1.5f, std::fabs(hit.forwardSlip) + std::fabs(hit.sidewaysSlip) / 4.0f) : 0.0f;
    for (auto& e : particleEffects)
        if (WheelSmoke* s = e.get()) {
            // Smoke starts at a slip of 0.2 and is full from about 0.87, so ordinary rolling
            // leaves none.
            s->emission = s->preview ? 1.0f : mathf::clamp01(slip * 1.5f - 0.3f);
            // Without a contact point the lowest point of the wheel is used, one radius below its
            // centre along its own axis.
            s->emitPoint = grounded ? hit.point : p - q * Vec3{0, w->radius, 0};
        }
}

}  // namespace engine
