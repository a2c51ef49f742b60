// The enumerations the whole game shares. Values are stored in the preference store and sent
// over the network as these integers; where a value's *name* is used as text (a lobby name, a
// record key, a world scene name, a hint), toString gives it, and renaming a value would then
// change behaviour.
#pragma once

#include <cstdint>
#include <string>

class Enums {
public:
    /// The kind of drive. The arena joins the lobby named toString(Arena).
    enum class GameType : std::int32_t {
        Local = 0,    ///< free drive in a world picked in the world chooser
        Online = 1,   ///< online race against one other player
        Arena = 2,    ///< online arena: up to six players and a robot
        Pursuit = 3,  ///< police pursuit levels
        Traffic = 4,  ///< free drive in a traffic world
    };

    /// Pursuit difficulty, stored as an int under "cached_pursuit_type". The name is part of
    /// the record keys ("Easy", "Normal", "Hard").
    enum class PursuitType : std::int32_t { Easy = 0, Normal = 1, Hard = 2 };

    /// Playing is never entered.
    enum class GamePhase : std::int32_t { NotStarted = 0, Started = 1, Playing = 2 };

    /// Graphics quality. The numbers are not consecutive; the garage picks its preset at
    /// index value - 1, clamped at 0.
    enum class Quality : std::int32_t { Low = 0, Medium = 2, High = 3, Ultra = 5 };

    /// Steering method; the number is the vehicle package's mobile control mode as is.
    enum class ControlType : std::int32_t { LR = 0, Gyro = 1, Wheel = 2 };

    /// Paintable parts; the part word of the per-car colour keys.
    enum class Colors : std::int32_t { Body = 0, Glass = 1, Caliper = 2, Disk = 3 };

    enum class Currency : std::int32_t { Money = 0, Diamond = 1 };

    /// The tuning values of a car, each with its stored key and default in CarData.
    enum class Sliders : std::int32_t {
        WheelSize = 0,
        FrontHeight = 1,
        BackHeight = 2,
        WheelThickness = 3,
        SuspensionBalance = 4,
        Suspension = 5,
        AntiRoll = 6,
        TC = 7,
        BrakeAssist = 8,
        SteeringAssist = 9,
        EngineBalance = 10,
        BrakeBalance = 11,
        EnginePower = 12,
        Turbo = 13,
        Brakes = 14,
        Transmission = 15,
        Camber = 16,
    };

    /// Distance unit of UnitConverter.
    enum class SpeedType : std::int32_t { KMH = 0, MILE = 1 };

    /// The free-drive worlds; the name is the world's scene name.
    enum class Scenes : std::int32_t { ModernCity = 0, SanFrancisco = 1, GTA = 2, Winterpark = 3 };

    /// Stunt kinds shown as hints ("Drift 3"); None is the state before any hint.
    enum class Bonuses : std::int32_t { Drift = 0, Jump = 1, None = 2 };

    /// Garage customisation pages.
    enum class Menus : std::int32_t {
        Main = 0,
        ChooseWheelsPage = 1,
        PaintPage = 2,
        BodyAndGlassColorPage = 3,
        CaliperAndDiskColorPage = 4,
        TechnicalPage = 5,
        SuspensionPage = 6,
        SystemsPage = 7,
    };

    /// How a touch control reports; the same names and values as ClickableItem::Type.
    enum class Type : std::int32_t { SingleClick = 0, Switchable = 1, Holdable = 2 };

    // Shared vocabulary; no behaviour depends on these.
    enum class Movement : std::int32_t { Walking = 0, Driving = 1 };
    enum class DrivingState : std::int32_t { Jumping = 0, Drifting = 1 };
    enum class Cars : std::int32_t { Mustang = 0, W222 = 1, CLS53 = 2, G63 = 3, s63Coupe = 4, GleCoupe = 5 };

    // Value names as text. A number that names no value reads as its decimal digits, so an
    // unexpected stored number still yields a stable (if unknown) name.
    static std::string toString(GameType v);
    static std::string toString(PursuitType v);
    static std::string toString(Scenes v);
    static std::string toString(Bonuses v);
    static std::string toString(Sliders v);
};
