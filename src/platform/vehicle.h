// The vehicle-physics package: the car controller, its wheels, the AI driver with waypoints
// and brake zones, the following camera, on-screen driving controls and the one input feed.
//
// Sections:
//   VehiclePackage    package-wide state: behaviour type, active player vehicle and camera
//   VehicleInput      the input feed that keyboard, gamepad and on-screen controls write
//   MobileControls    control modes, the current gas and brake controls, the class-wide lock;
//                     OnScreenControl (buttons, pedals), OnScreenSteeringWheel
//   WheelSmoke        a wheel's smoke emitter; CarWheel, the package's wheel
//   CarController     engine, gears, clutch, brakes, steering, aids, boosters, fuel, lights,
//                     per-axle customisation
//   AIDriver          the computer driver; WaypointsContainer, BrakeZone
//   FollowCamera      the following camera and its modes
//   VehicleInfoLabel, CustomizerPanel   small UI pieces the package offers
//   buildCar          a whole car assembled in code (content and tests share it)
//
// Units: speeds in km/h where a name or doc says so (the game's speedometer, maxspeed), else
// m/s; torques N m; forces N; spring rates N/m; angles degrees; engine speed rpm; fuel litres;
// times seconds of game time.
//
// Frame order: the input feed is computed once per frame in the input phase (after the user
// interface has delivered its pointer events); AI drivers write their car's inputs in
// fixedUpdate before the car controllers read them (they run earlier); the controllers set the
// wheels' torques and angles in fixedUpdate; the physics step then moves the cars; wheels,
// smoke and cameras follow in lateUpdate.
//
// Decisions the game relies on (tests/physics/controls_test.cpp and vehicle_test.cpp check them):
//  - A car controller whose object is tagged "Player" becomes the active player vehicle when it
//    is enabled (the last one enabled wins); setActivePlayerVehicle and registerPlayerVehicle
//    put any car on top. When the active one is disabled or destroyed, the most recently
//    enabled remaining one takes over, else there is none.
//  - The behaviour type is one setting for the whole package; "drift mode off" means Racing.
//    Engine::reset() puts it back to Racing and clears the other package-wide state (active
//    vehicle, lock, mobile mode 0, current gas and brake controls, tilt).
//  - While the class-wide lock of the on-screen controls is set, every on-screen control
//    reports 0 and not pressed each frame and forgets a press in progress (a finger already
//    down must lift and press again). Keyboard and gamepad are not locked by it.
//  - A car that is neither player-controlled nor controlled from outside holds still: no gas,
//    no steering, full handbrake.
#pragma once

#include <string>
#include <vector>

#include "platform/input.h"
#include "platform/math.h"
#include "platform/object.h"
#include "platform/physics.h"

namespace engine {

class CarController;
class FollowCamera;
class VehicleInfoLabel;
class OnScreenControl;

// ---- VehiclePackage ---------------------------------------------------------------------------

enum class BehaviourType {
    Racing,  ///< full grip all round
    Drift,   ///< rear tyres grip less sideways, handbrake turns swing wider, counter-steering helps
};

class VehiclePackage {
public:
    /// Registers the package's systems with the engine: the physics world, then the vehicle
    /// system, each at its SystemOrder slot. Call once at engine start, before the first
    /// frame; a package first used without it registers itself then.
    static void install();

    static BehaviourType behaviourType();
    static void setBehaviourType(BehaviourType type);

    /// The car the player drives (see the decisions above), nullptr when none.
    static CarController* activePlayerVehicle();
    /// Puts `car` on top; nullptr forgets every car (until a Player car is enabled again).
    static void setActivePlayerVehicle(CarController* car);
    /// Makes `car` the active player vehicle and sets whether the player controls it.
    static void registerPlayerVehicle(CarController& car, bool isControllable = true);
    /// The most recently enabled following camera, nullptr when none is enabled.
    static FollowCamera* activePlayerCamera();
    /// The info label when the scene has an enabled one, else nullptr.
    static VehicleInfoLabel* infoLabel();
};

// ---- VehicleInput -------------------------------------------------------------------------------

/// The driving inputs of this frame, as the player gives them.
struct InputFeed {
    float throttle = 0;   ///< 0..1
    float brake = 0;      ///< 0..1
    float steering = 0;   ///< -1 (left) .. 1 (right)
    float clutch = 0;     ///< 0..1, 1 fully pressed
    float handbrake = 0;  ///< 0..1
    float boost = 0;      ///< 0..1 (NOS)
    int gear = 0;         ///< this frame's shift request: +1 up, -1 down, 0 none
};

/// One feed for every input device. Keyboard: W/Up throttle, S/Down brake, A/D or Left/Right
/// steer (ramping to full in 0.25 s and back in 0.15 s, real time), Space handbrake, Left Shift
/// boost, Left Ctrl clutch, E/Q shift up/down. Gamepad: right trigger throttle, left trigger
/// brake, left stick x steer (dead zone 0.15), A handbrake, X boost, right/left shoulder shift.
/// On-screen: the current gas and brake controls, the steering of the current mobile mode and
/// any active handbrake, boost, clutch and shift controls. Each value is the largest of its
/// sources (steering: their sum, clamped); the game writes none of them.
class VehicleInput {
public:
    static const InputFeed& feed();
};

// ---- MobileControls ------------------------------------------------------------------------------

/// Steering methods of the on-screen controls; the game passes its control type unchanged.
enum class MobileControlMode { Buttons = 0, Tilt = 1, SteeringWheel = 2 };

class MobileControls {
public:
    /// 0 buttons (left and right buttons steer), 1 tilt, 2 steering wheel. Any other number is
    /// kept as given and steers like 0.
    static int mode();
    static void setMode(int mode);
    /// The class-wide lock of every on-screen control (see the decisions above).
    static bool uiLocked();
    static void setUILocked(bool locked);
    /// The mobile-button set: the gas and brake controls that count. While none is set, any
    /// active control of that role counts.
    static void setGasControl(OnScreenControl* gas);
    static void setBrakeControl(OnScreenControl* brake);
    static OnScreenControl* gasControl();
    static OnScreenControl* brakeControl();
    /// Sideways tilt of the device, -1 (left, 90 degrees) .. 1 (right), written by the device
    /// layer; tilt mode steers with tilt x tiltSensitivity, clamped.
    static float tilt();
    static void setTilt(float x);
    /// The tilt a device's accelerometer reads: `sideways` is gravity along the screen's
    /// horizontal axis, m/s^2. A hand never holds still, so tilts under tiltDeadZone read as
    /// level and the rest is scaled to reach 1 at 90 degrees. While a key or a gamepad stick
    /// steers, tilt mode ignores the tilt.
    static float tiltFromGravity(float sideways);
    static constexpr float tiltDeadZone = 0.06f;
    static float tiltSensitivity();
    static void setTiltSensitivity(float s);
};

enum class OnScreenRole { Gas, Brake, SteerLeft, SteerRight, Handbrake, Boost, Clutch, GearUp, GearDown };

/// A touch button or pedal of the driving panel. Its input rises towards 1 at `sensitivity`
/// per second while pressed and falls back at `gravity` per second when released (shift
/// buttons give one request per press).
class OnScreenControl : public Component, public IPointerDownHandler, public IPointerUpHandler {
public:
    explicit OnScreenControl(OnScreenRole role = OnScreenRole::Gas) : role(role) {}
    OnScreenRole role;
    float sensitivity = 5.0f;  ///< 1/s
    float gravity = 5.0f;      ///< 1/s
    /// 0..1, this frame.
    float input() const { return input_; }
    bool pressed() const { return pressed_; }

    void onPointerDown(PointerEventData& e) override;
    void onPointerUp(PointerEventData& e) override;
    void onEnable() override;
    void onDisable() override;

private:
    friend class VehicleSystem;
    bool down_ = false, pressed_ = false, edge_ = false;
    float input_ = 0;
};

/// An on-screen steering wheel: dragging turns it up to `maximumSteeringAngle` degrees either
/// way; released, it turns back at `resetSpeed` degrees per second. With `centre` set (screen
/// pixels) the drag turns it by angle around that point; otherwise a horizontal drag of
/// `dragPixelsForFullLock` pixels turns it fully.
class OnScreenSteeringWheel : public Component, public IPointerDownHandler, public IPointerUpHandler, public IDragHandler {
public:
    float maximumSteeringAngle = 270.0f;
    float resetSpeed = 720.0f;
    Vec2 centre{};
    bool useCentre = false;
    float dragPixelsForFullLock = 150.0f;
    /// -1..1, this frame.
    float input() const;
    /// The wheel picture's turn, degrees (positive clockwise).
    float angle() const { return angle_; }
    bool pressed() const { return pressed_; }

    void onPointerDown(PointerEventData& e) override;
    void onPointerUp(PointerEventData& e) override;
    void onDrag(PointerEventData& e) override;
    void onEnable() override;
    void onDisable() override;

private:
    friend class VehicleSystem;
    float pointerAngle(Vec2 p) const;
    bool pressed_ = false;
    float angle_ = 0, grabAngle_ = 0, grabPointer_ = 0;
};

// ---- wheels ------------------------------------------------------------------------------------------

/// A wheel's smoke emitter, a child of the wheel. The renderer draws billboard puffs at the
/// contact point in `color`, `emission` (0..1) of the full rate.
class WheelSmoke : public Component {
public:
    Color color{0.85f, 0.85f, 0.85f, 0.6f};
    /// 0..1 this frame: from the tyre's slip, or 1 while `preview` is on.
    float emission = 0;
    /// Emits continuously (a colour preview in the garage) whatever the tyre does.
    bool preview = false;
    Vec3 emitPoint;  ///< world, the contact point (or under the wheel when airborne)
};

/// The package's wheel, on the object of its WheelCollider: poses the visible wheel model
/// every frame (suspension travel, steering, camber and spin) and drives its smoke.
class CarWheel : public Component {
public:
    /// The visible wheel; posed in world space every frame. Empty: nothing is posed.
    Ref<GameObject> wheelModel;
    /// Particle effects of this wheel; index 0 is the tyre smoke.
    std::vector<Ref<WheelSmoke>> particleEffects;

    WheelCollider* wheelCollider() const;
    /// Combined slip for sounds and smoke: 0 gripping .. about 1 sliding hard.
    float totalSlip() const;

    void awake() override;
    void lateUpdate() override;

private:
    /// Poses `model` from the wheel's pose on its body; false when the hierarchy does not allow it.
    static bool placeOnBody(const WheelCollider& w, Transform& model);
};

// ---- CarController ---------------------------------------------------------------------------------

/// Driven-wheel choices, as the integer _wheelTypeChoise holds them.
enum class WheelType { FWD = 0, RWD = 1, AWD = 2, BIASED = 3 };

/// How a car controller is tuned: drive layout, engine and gearbox, driving aids and boosters,
/// fuel use, handling. The defaults live here, once; CarController is built from these
/// (it inherits them) and CarSettings carries them into buildCar.
struct CarControllerSettings {
    // ---- drive layout ----
    /// Gears change only on request (the feed's shift or shiftUp/shiftDown); else automatic.
    bool semiAutomaticGear = false;
    /// Extra rear wheels are driven too.
    bool applyEngineTorqueToExtraRearWheelColliders = true;
    /// Driven wheels: 0 front, 1 rear, 2 all, 3 biased (WheelType).
    int _wheelTypeChoise = static_cast<int>(WheelType::RWD);
    /// Biased layout: percent of the torque that goes to the rear axle (0..100).
    float biasedWheelTorque = 70;
    /// Sets the drive layout (WheelType as int).
    void setWheelType(int choice) { _wheelTypeChoise = choice; }

    // ---- engine and gearbox ----
    float engineTorque = 450;        ///< N m at the crank, peak of the curve
    float brakeTorque = 2200;        ///< N m per wheel at full brake (split by brakeBias)
    float minEngineRPM = 900;        ///< idle
    float maxEngineRPM = 7000;       ///< red line
    float engineInertia = 0.15f;     ///< s for the engine speed to close most of a gap
    bool useRevLimiter = true;       ///< cut fuel at maxEngineRPM (else torque fades above it)
    bool useExhaustFlame = true;     ///< flames while the limiter cuts (exhaustFlame())
    bool useClutchMarginAtFirstGear = true;  ///< the clutch slips in first gear to hold launch revs
    float highspeedsteerAngle = 12;  ///< degrees of lock left at highspeedsteerAngleAtspeed
    float highspeedsteerAngleAtspeed = 110;  ///< km/h
    float antiRollFrontHorizontal = 15000;   ///< N/m of left-right extension difference, front axle
    float antiRollRearHorizontal = 10000;    ///< N/m, rear axle
    float antiRollVertical = 4000;           ///< N/m of front-rear extension difference (pitch)
    float maxspeed = 200;            ///< km/h in top gear
    float engineHeatMultiplier = 1;  ///< heat rate
    int totalGears = 6;              ///< forward gears
    float gearShiftingDelay = 0.2f;      ///< s with the clutch open while shifting
    float gearShiftingThreshold = 0.85f; ///< upshift at this share of maxEngineRPM
    float clutchInertia = 0.12f;         ///< s for the clutch to close most of a gap

    // ---- aids and boosters ----
    bool ABS = true, TCS = true, ESP = true, steeringHelper = true, tractionHelper = true;
    bool applyCounterSteering = true, useNOS = false, useTurbo = false;
    /// ABS holds each foot brake just under its tyre's grip and releases it further once the
    /// tyre's lock (forward slip) passes this; higher lets the tyres lock more before it acts.
    float ABSThreshold = 0.05f;
    float TCSThreshold = 0.1f;    ///< wheel spin at which TCS backs off further
    /// 0..1 traction-control strength: at 1 the torque is held at 90% of what the tyre can put
    /// down, at 0 at 160% (the wheels spin).
    float TCSStrength = 0.7f;
    float ESPThreshold = 0.35f;   ///< rad/s of yaw-rate error ESP tolerates
    float ESPStrength = 0.5f;     ///< 0..1 stability-program strength
    float steerHelperLinearVelStrength = 0.1f;   ///< 0..1: turns the velocity towards the heading
    float steerHelperAngularVelStrength = 0.1f;  ///< 0..1: damps yaw beyond the steering
    float tractionHelperStrength = 0.2f;         ///< 0..1: takes lock off sliding front tyres
    float counterSteeringFactor = 0.5f;          ///< steer degrees per degree of rear slide
    float NoSConsumption = 25;       ///< NOS units per second while boosting
    float NoSRegenerateTime = 10;    ///< NOS units per second of regeneration after 2 s unused

    // ---- fuel ----
    float fuelTankCapacity = 62;     ///< litres
    bool useFuelConsumption = false; ///< the fuel use switch
    float fuelConsumptionRate = 2.8f;///< litres per minute at full throttle and maximum engine speed

    // ---- handling ----
    float steerAngle = 38;           ///< degrees of lock at a standstill
    float steeringSpeed = 220;       ///< degrees per second the wheels turn
    float brakeBias = 0.6f;          ///< share of the brake on the front axle
    float handbrakeTorque = 4500;    ///< N m per rear wheel
    float maxReverseSpeed = 40;      ///< km/h
    float downforce = 1.2f;          ///< N per (m/s)^2, while on the ground
    float aeroDrag = 0.32f;          ///< N per (m/s)^2
    float airStabilizer = 1.0f;      ///< 0..1: levels the car in the air so jumps land on the wheels
};

/// A car on Bullet's raycast vehicle (through its WheelColliders): engine with a torque curve
/// between idle and maximum speed, automatic and semi-automatic gearbox with neutral, clutch,
/// brakes and handbrake, speed-sensitive steering, drive layouts, driving aids (ABS, TCS, ESP,
/// steering and traction helpers, counter-steering), NOS and turbo, fuel, heat, lights.
///
/// Set-up: on the object with the car's Rigidbody; the wheels are the WheelColliders below it.
/// The four main wheels are found at start when not set: the front pair is the one nearest the
/// front, the rear pair the one nearest the back, left and right by side; any other wheels
/// behind the middle of the car are extra rear wheels (trucks).
///
/// Gears: gear g (0 = first) reaches its top at maxspeed x (0.35 + 0.65 g / (totalGears - 1))
/// km/h with the engine at maxEngineRPM, so the top gear tops out at maxspeed and a more
/// powerful engine only gets there sooner. Reverse is `direction` -1 in first gear, up to
/// maxReverseSpeed.
///
/// Pedals: gasInput drives in the current direction and brakeInput brakes, as written by the
/// AI or the network. From the player's feed, braking at a standstill (below 3 km/h,
/// canGoReverseNow) selects reverse, and the brake pedal then drives backwards while the gas
/// pedal brakes, until gas at a standstill selects forward again.
///
/// Every public field is read each physics step, so a write takes effect at the next step.
/// Pitfall: write inputs only with externalController set; otherwise the controller replaces
/// them every step from the player's feed (canControl) or with "hold still".
class CarController : public Component, public CarControllerSettings {
public:
    CarController();
    ~CarController() override;

    // ---- inputs (0..1, steering -1..1) ----
    float gasInput = 0, brakeInput = 0, steerInput = 0, handbrakeInput = 0, boostInput = 0, clutchInput = 0;
    /// The throttle the idle governor adds to hold the engine at minEngineRPM (read-out, 0..1).
    float idleInput = 0;
    /// Current forward gear, 0 = first.
    int gear = 0;
    /// 1 forward, -1 reverse.
    int direction = 1;
    bool changingGear = false;
    /// 1 while the engine gets fuel, 0 when the tank is empty (with fuel use on).
    float fuelInput = 1;
    bool engineRunning = true;
    /// True while the car is slow enough (below 3 km/h) for the feed to change direction.
    bool canGoReverseNow = false;
    float engineHeat = 15;           ///< degrees Celsius
    /// In neutral: the engine is disconnected.
    bool NGear = false;
    /// 0..1: launch charge built by holding gas and brake at a standstill; released as extra
    /// drive for about a second.
    float launched = 0;
    float NoS = 100;                 ///< NOS left, 0..100




    // ---- lights ----
    bool lowBeamHeadLightsOn = false, highBeamHeadLightsOn = false;
    /// 0 off, 1 right, 2 left, 3 all.
    int indicatorsOn = 0;

    // ---- fuel ----
    float fuelTank = 62;             ///< litres in the tank (up to fuelTankCapacity)

    // ---- control ----
    /// The player's feed drives the car (player control).
    bool canControl = true;
    /// Inputs come from outside (AI driver, network mirror): the controller leaves them as written.
    bool externalController = false;

    // ---- wheels (found at start when empty) ----
    Ref<WheelCollider> frontLeftWheel, frontRightWheel, rearLeftWheel, rearRightWheel;
    std::vector<Ref<WheelCollider>> extraRearWheels;

    // ---- read-outs ----
    /// Speed in km/h (length of the velocity).
    float speed() const;
    /// Signed speed along the car's forward axis, km/h.
    float forwardSpeed() const;
    float engineRPM() const { return engineRPM_; }
    /// The wheels of the package (CarWheel on each wheel collider), in wheel order.
    std::vector<CarWheel*> allWheels() const;
    /// Every wheel collider of the car: the four main ones, then the extra rear ones.
    std::vector<WheelCollider*> wheelColliders() const;
    /// At least one wheel touched the ground in the last step.
    bool isGrounded() const;
    int groundedWheelCount() const;
    bool brakeLightsOn() const { return brakeInput > 0.05f; }
    bool reverseLightsOn() const { return direction < 0; }
    bool exhaustFlame() const { return exhaustFlame_; }
    bool ABSAct() const { return absAct_; }
    bool TCSAct() const { return tcsAct_; }
    bool ESPAct() const { return espAct_; }
    bool overSteering() const { return overSteering_; }
    bool underSteering() const { return underSteering_; }
    float turboBoost() const { return turbo_; }
    /// Gear g's top speed, km/h.
    float gearTopSpeed(int g) const;
    Rigidbody* rigidbody() const { return rigid_.get(); }

    // ---- operations ----
    void startEngine();
    void killEngine();
    /// Puts the car back on its wheels where it stands: upright with its heading, 1 m up, at rest.
    void resetVehicle();
    void shiftUp();
    void shiftDown();
    void setFrontSuspensionSpring(float newtonsPerMetre);
    void setRearSuspensionSpring(float newtonsPerMetre);
    void setFrontSuspensionDamper(float newtonSecondsPerMetre);
    void setRearSuspensionDamper(float newtonSecondsPerMetre);
    void setFrontSuspensionDistance(float metres);
    void setRearSuspensionDistance(float metres);
    void setFrontCambers(float degrees);
    void setRearCambers(float degrees);
    /// Colour of particle effect `index` (0: tyre smoke) on every wheel.
    void setWheelSmokeColor(int index, Color color);
    /// Continuous smoke on every wheel (a colour preview) on, or back to slip-driven smoke.
    void setWheelSmokeParticles(bool on);

    void awake() override;
    void start() override;
    void onEnable() override;
    void onDisable() override;
    void fixedUpdate() override;

private:
    void findWheels();
    void readInputs(float dt);
    void updateGearbox(float dt);
    void updateEngine(float dt);
    void applyDrive(float dt);
    void applyBrakes(float dt);
    void applySteering(float dt);
    void applyAids(float dt);
    void updateFuelAndHeat(float dt);
    float gearRatio(int g) const;
    float drivenWheelRpm() const;
    bool isDriven(int slot) const;
    /// Wheels with their slot: 0 FL, 1 FR, 2 RL, 3 RR, 4+ extra rear.
    std::vector<std::pair<int, WheelCollider*>> slots() const;

    Ref<Rigidbody> rigid_;  ///< empty once the body is destroyed: the car then stands still
    std::vector<std::pair<int, WheelCollider*>> stepSlots_;  ///< slots(), taken once a step
    int stepGrounded_ = 0;
    float engineRPM_ = 0;
    float wheelTorque_ = 0;   ///< N m at the driven axles this step
    float engineBrake_ = 0;   ///< N m of engine braking this step
    float steer_ = 0;
    float shiftTimer_ = 0;
    int targetGear_ = 0;
    float noSIdle_ = 0;
    float turbo_ = 0;
    float launchBoost_ = 0;
    float wheelBase_ = 2.6f;
    std::int64_t lastShiftFrame_ = -1;
    bool exhaustFlame_ = false, absAct_ = false, tcsAct_ = false, espAct_ = false;
    bool overSteering_ = false, underSteering_ = false, nosActive_ = false;
    float tcsCut_[16] = {};
};

// ---- AI ------------------------------------------------------------------------------------------

/// A route for AI drivers: its waypoints in order (its children when the list is empty) and
/// the chase target, the scene point that chasing drivers hunt.
class WaypointsContainer : public Component {
public:
    std::vector<Ref<GameObject>> waypoints;
    Ref<GameObject> target;
    int count() const;
    /// Waypoint `i` (wrapped into range), nullptr when there are none.
    GameObject* waypoint(int i) const;
};

/// An area (a trigger collider on the same object) where AI drivers slow to `targetSpeed`.
class BrakeZone : public Component {
public:
    float targetSpeed = 50;  ///< km/h
};

enum class NavigationMode {
    FollowWaypoints,  ///< drive the route's waypoints in a loop
    ChaseTarget,      ///< hunt the route's chase target (or the nearest target in the zone)
    FollowTarget,     ///< follow the chase target and stop near it
};

/// The computer driver of a car: steers towards its next waypoint or its chase target,
/// keeps to corner, zone and limit speeds, looks ahead with rays for obstacles, and backs out
/// when it is stuck or against a barrier. It drives through the car controller's inputs with
/// externalController set. Disabled, it leaves the car standing (handbrake on, no gas).
/// Rays are cast every 5th physics step per car, targets in its zone every 10th; the steps are
/// staggered by the order the drivers of a scene woke in, so a car drives the same whatever
/// else the game has made.
class AIDriver : public Component {
public:
    Ref<WaypointsContainer> waypointsContainer;
    NavigationMode navigationMode = NavigationMode::FollowWaypoints;

    int currentWaypoint = 0;
    float detectorRadius = 150;      ///< m: objects tagged targetTag this close are in its zone
    bool ignoreWaypointNow = false;  ///< true while it heads for a target instead of the route
    int lap = 0;
    bool limitSpeed = false;
    float maximumSpeed = 100;        ///< km/h, with limitSpeed
    int nextWaypointPassRadius = 12; ///< m: a waypoint this close counts as passed
    int sideRayLength = 3;           ///< m
    bool smoothedSteer = true;
    std::string targetTag = "Player";
    int tightRayLength = 20;         ///< m
    int totalWaypointPassed = 0;
    int wideRayLength = 20;          ///< m

    /// Set while the car collides with a barrier (the barrier sensor writes it).
    bool barrierCollision = false;
    /// Name of the car's trigger zone a barrier is in ("" when none). A name with "Left" or
    /// "Right" steers away from that side; "Front" backs out; "Rear"/"Back" drives on.
    std::string collisionPoint;
    /// Objects tagged targetTag within detectorRadius, nearest first (a tagged part of a car
    /// counts as the car: its rigid body's object).
    std::vector<Ref<GameObject>> targetsInZone;

    int obstacleLayers = Physics::DefaultRaycastLayers;
    Vec3 rayOrigin{0, 0.6f, 2.0f};   ///< car-local start of the look-ahead rays, m
    float chaseSpeed = 0;            ///< km/h cap while chasing; 0 = the car's maxspeed
    float followDistance = 12;       ///< m, FollowTarget stops this close

    /// The target it hunts now, nullptr when it follows the route.
    GameObject* currentTarget() const;

    int executionOrder() const override { return -50; }
    void awake() override;
    void onEnable() override;
    void onDisable() override;
    void fixedUpdate() override;
    void onTriggerEnter(Collider& other) override;
    void onTriggerExit(Collider& other) override;

private:
    void scanZone();
    void castRays();
    Ref<CarController> car_;  ///< the car it drives; empty once destroyed
    Ref<Rigidbody> rigid_;
    int stepCounter_ = 0;
    float avoidSteer_ = 0;
    float obstacleAhead_ = 1e9f;
    float stuckTime_ = 0;
    float reverseTime_ = 0;
    float reverseSteer_ = 0;
    std::vector<Ref<BrakeZone>> zones_;
};

// ---- FollowCamera -----------------------------------------------------------------------------------

enum class CameraMode { Chase, Far, Hood, Top, Orbit };

/// A camera rig that follows a car; put it on the camera's object. Without a target it
/// follows the active player vehicle.
class FollowCamera : public Component {
public:
    Ref<GameObject> target;
    CameraMode mode = CameraMode::Chase;
    float distance = 6.5f, height = 2.3f;         ///< Chase: m behind and above
    float farDistance = 11.0f, farHeight = 4.0f;  ///< Far
    Vec3 hoodOffset{0, 1.15f, 0.4f};              ///< Hood: car-local seat of the camera
    float topHeight = 28.0f;                      ///< Top: m above the car
    float orbitDistance = 8.0f, orbitSpeed = 20.0f;  ///< Orbit: m, degrees per second
    float damping = 6.0f;                         ///< 1/s: how quickly it catches up

    void setTarget(GameObject& car) { target = Ref<GameObject>(car); snap_ = true; }
    void setMode(CameraMode m) { mode = m; snap_ = true; }
    /// The next mode in the order Chase, Far, Hood, Top, Orbit, then Chase again.
    void nextMode();
    static constexpr int modeCount = 5;

    int executionOrder() const override { return 100; }
    void onEnable() override;
    void onDisable() override;
    void lateUpdate() override;

private:
    bool snap_ = true;
    float orbitAngle_ = 0;
    float yaw_ = 0;
};

// ---- small UI pieces ---------------------------------------------------------------------------

/// The package's on-screen info label: a line of status text. Room managers write to it only
/// when it exists (VehiclePackage::infoLabel()).
class VehicleInfoLabel : public Component, public ITextDisplay {
public:
    std::string text;
    std::string displayedText() const override { return text; }
    void onEnable() override;
    void onDisable() override;
};

/// The package's example customisation panel. Its four UI operations are virtual so that a
/// game can replace them (with no-ops, to keep the panel from touching anything). The base
/// versions show and hide `menus` and track the customisation mode; update() checks the
/// panel's controls every frame.
class CustomizerPanel : public Component {
public:
    std::vector<Ref<GameObject>> menus;
    bool customizationMode = false;
    /// Re-reads what the panel's controls show from the active player vehicle.
    virtual void checkButtons();
    virtual void toggleCustomizationMode(bool on);
    virtual void closeAllMenus();
    virtual void openMenu(int index);
    void update() override;
    /// The car the panel last showed (by checkButtons).
    Ref<CarController> shownVehicle;
};

// ---- buildCar ------------------------------------------------------------------------------------

/// What buildCar makes: the car controller's tuning (inherited, with its defaults), the body
/// and the wheels. Distances in metres from the car's origin, which sits on the ground under
/// the middle of the car when it rests on its wheels.
struct CarSettings : CarControllerSettings {
    std::string name = "Car";
    std::string tag = "Untagged";
    int layer = 0;
    Vec3 position{};
    Quat rotation{};
    float mass = 1350;                 ///< kg
    Vec3 bodySize{1.8f, 0.75f, 4.3f};  ///< the body box
    float bodyBottom = 0.32f;          ///< height of the body box's underside
    float centerOfMassHeight = 0.42f;  ///< low, so that hard turns do not roll it over
    float wheelBase = 2.6f;            ///< front to rear axle
    float track = 1.56f;               ///< left to right wheel centres
    /// Every wheel's tuning: a car-sized wheel (0.34 m) on 0.2 m of travel with a spring of
    /// 38000 N/m and a damper of 4200 N s/m per wheel; the rest as WheelColliderSettings.
    WheelColliderSettings wheel = carWheel();
    bool aiDriver = false;             ///< add an AIDriver (and set the car for outside control)

    static WheelColliderSettings carWheel() {
        WheelColliderSettings w;
        w.radius = 0.34f;
        w.suspensionDistance = 0.2f;
        w.suspensionSpring.spring = 38000;
        w.suspensionSpring.damper = 4200;
        return w;
    }
};

/// Builds a car under the active scene: root "<name>" with Rigidbody and CarController (and
/// AIDriver), "Body" with the body's BoxCollider, "WheelColliders" with "FrontLeft",
/// "FrontRight", "RearLeft", "RearRight" (WheelCollider, CarWheel and a "Smoke" child with
/// WheelSmoke), and "Wheels" with the visible wheel holders "<Position>Wheel", each with a
/// "<Position>Holder" child for tyre and disk models.
GameObject& buildCar(const CarSettings& settings = {});
/// The same parts and components built onto `root` (an object template's root): its name and
/// pose stay, `settings.name`, `position` and `rotation` are not used.
GameObject& buildCar(GameObject& root, const CarSettings& settings);

}  // namespace engine
