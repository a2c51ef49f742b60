// The game state that outlives every scene: the chosen game type and pursuit difficulty, the
// graphics quality, handles to the running drive's controller and the local player's vehicle,
// the flags by which menus, choosers and the drive scene coordinate, and the arena economy.
// A plain object created on first use; Engine::reset() puts it back to its initial values
// (engine::ProcessWide).
#pragma once

#include <array>
#include <memory>
#include <string>

#include "platform/object.h"
#include "platform/process_wide.h"
#include "state/DriveController.h"
#include "state/Enums.h"

class CarData;

// Components of the modules above that the state only holds handles to; it never calls them
// (what it asks of the running drive goes through DriveController).
class AdditiveSceneManager;    ///< the drive scene's world loader
class AbstractBehaviourScript; ///< a networked vehicle's behaviour

class GameManager {
public:
    /// The single state, created with the initial values below on the first call.
    static GameManager& Instance();

    /// World scene picked for the next drive; while not empty, the default of the stored
    /// world name (PlayerModel::savedPositionSceneName).
    std::string choosedSceneName;
    /// True while the driver has left the car and walks.
    bool characterOutOfCar = false;
    /// True while a chooser or panel is open over the 3D garage (the garage camera ignores drags).
    bool blockRaycast = false;
    /// One-shot guard of the pursuit start button.
    bool buttonPressed = false;
    /// Set when a finished drive returns to the garage.
    bool fromGameToGarage = false;
    /// True while the chase of a pursuit level runs; the pursuit director counts only then.
    bool pursuitLevelTimer = false;
    /// True once an online race or arena match is decided.
    bool gameFinished = false;
    /// True while the contracts board pauses the drive.
    bool isShowingContracts = false;
    /// Set once the robots' route container is ready.
    bool allowSetArenaBotTarget = false;
    engine::Ref<AdditiveSceneManager> additiveSceneManager;
    /// The running drive's controller (a component implementing DriveController); empty
    /// outside a drive.
    engine::Ref<engine::Component> gameScript;
    /// Cache behind carDataHolder().
    std::shared_ptr<CarData> _carDataHolder;
    /// The local player's car controller (the vehicle package's controller component).
    engine::Ref<engine::Component> torq_CarController;
    Enums::GameType gameType = Enums::GameType::Local;
    /// Cache behind pursuitType(); -1 until the store has been read.
    int cachedPursuitType = -1;
    Enums::GamePhase gamePhase = Enums::GamePhase::NotStarted;
    Enums::Quality gameQuality = Enums::Quality::Low;
    /// The local player's vehicle object in online and arena drives.
    engine::Ref<engine::GameObject> localVehicle;
    /// The behaviour of the local player's own (non-robot) vehicle.
    engine::Ref<AbstractBehaviourScript> playerRefference;
    /// 1-based arena spawn platform; -1 while connecting.
    int arenaPlatformId = 0;
    /// The local arena player's health as last sent; a new local vehicle starts with it.
    float health = 100.0f;
    /// True when the online race was chosen.
    bool isOnline = false;
    /// Money per arena kill.
    int moneyPerKill = 1000;
    /// Money for winning an arena match.
    int winnerDefaultMoney = 2000;
    /// Names handed to robots; one is drawn uniformly for each robot.
    std::array<std::string, 21> playerNames{
        "Felix", "Magnus", "Logan",  "Roman",    "Kylo",     "Archie",   "Leo",
        "Chuck", "Bernard", "Chester", "Clark",  "Andy",     "Amanda",   "Amelia",
        "Chloe", "Scarlett", "Nora",   "Elisa",  "Charlotte", "Fiona",   "Natalie"};

    /// Set when the traffic mode is chosen; nothing depends on it.
    static inline engine::ProcessWide<bool> isTraffic;
    /// Only written (-1 when joining a random arena room fails).
    static inline engine::ProcessWide<int> currentStartPosIndex{[] { return -1; }};

    /// The data of the selected car (PlayerModel::SelectedCar). The cache is used while its
    /// carName equals the selected car; otherwise the registry is asked again and its answer,
    /// possibly empty, cached. An unknown car therefore reads empty, asking again each time.
    std::shared_ptr<CarData> carDataHolder();
    void setCarDataHolder(std::shared_ptr<CarData> data) { _carDataHolder = std::move(data); }

    /// The pursuit difficulty, read once from "cached_pursuit_type" (default Easy) and
    /// written through on every set.
    Enums::PursuitType pursuitType();
    void setPursuitType(Enums::PursuitType type);

    /// The behaviour of type Behaviour (the multiplayer's LocalVehicle) on localVehicle, or
    /// nullptr.
    template <class Behaviour>
    Behaviour* LocalBehaviourRefference() const {
        engine::GameObject* vehicle = localVehicle.get();
        return vehicle ? vehicle->template getComponent<Behaviour>() : nullptr;
    }

    /// The running drive's controller as the state sees it; nullptr outside a drive.
    DriveController* runningDrive() const { return dynamic_cast<DriveController*>(gameScript.get()); }

    /// Ends a pursuit run: the drive controller's levelFailedAction(); nothing outside a drive.
    void doDeathAction() {
        if (DriveController* d = runningDrive()) d->levelFailedAction();
    }

    /// Clears the per-drive flags (blockRaycast, buttonPressed, fromGameToGarage,
    /// pursuitLevelTimer, isShowingContracts, allowSetArenaBotTarget, isTraffic), health = 100
    /// and gamePhase = NotStarted. Everything else keeps its value.
    void initValues();

private:
    GameManager() = default;
};
