// The one gateway to the player's profile in the preference store. Every getter reads its key
// with the default listed in Keys; every setter writes the key at once (no save step).
// Booleans are stored as ints 1/0 and read as true only for 1.
#pragma once

#include <optional>
#include <string>

#include "platform/object.h"
#include "platform/time.h"
#include "state/Enums.h"
#include "state/GameManager.h"
#include "state/Pref.h"

class PlayerModel {
public:
    /// The profile's keys, each once with its default and meaning. Keys of the same store
    /// made from names: per-car keys beginning with the car name (CarData, ColorPickerHolder),
    /// wheel purchase flags name + "buyed" (Wheel), record keys (RecordsScript).
    struct Keys {
        static constexpr Pref<const char*> character{"character", "Takashi", "chosen driver; its template is Characters/<name>"};
        static constexpr Pref<const char*> selectedCar{"selectedCar", "Jeep Wrangler", "chosen car; CarsData/<name>, Vehicles/<name>"};
        static constexpr Pref<int> carMenuIndex{"carMenuIndex", 0, "index of the chosen car in the garage's list"};
        static constexpr Pref<int> quality{"quality", static_cast<int>(Enums::Quality::Medium), "graphics quality, an Enums::Quality value"};
        static constexpr Pref<const char*> controlType{"controlType", "LR", "steering: \"LR\", \"Wheel\" or \"Gyroscope\""};
        static constexpr Pref<const char*> playerName{"PlayerName", "", "name shown to other players"};
        static constexpr Pref<int> kmMile{"kmmile", 0, "speed unit: 0 km/h, 1 mph"};
        static constexpr Pref<int> sceneIndex{"_scene_index", 0, "index at which the world chooser opens"};
        static constexpr Pref<bool> isNameSet{"isNameSet", false, "the player has chosen a name"};
        static constexpr Pref<bool> soundOff{"soundoff", false, "global mute"};
        static constexpr Pref<const char*> dayAndNight{"selectedDayAndNightMode", "Day", "\"Day\" or \"Night\""};
        static constexpr Pref<int> money{"money", 50000, "cash, $"};
        static constexpr Pref<int> diamond{"diamond", 50, "diamonds, the second currency"};
        static constexpr Pref<int> highScore{"highScore", 0, "best traffic score, never below bestScoreOneWay"};
        static constexpr Pref<int> bestScoreOneWay{"bestScoreOneWay", 0, "best score of the one-way traffic mode"};
        static constexpr Pref<const char*> savedSceneName{"saved_scene_name_1", "", "world of the next drive; \"\" = none stored"};
        static constexpr Pref<const char*> installDate{"first_installation_datetime_string", "", "first start, UTC \"YYYY-MM-DDTHH:MM:SSZ\""};
        static constexpr Pref<bool> absOn{"aid_abs", true, "anti-lock brakes of the player's car"};
        static constexpr Pref<bool> tcsOn{"aid_tcs", true, "traction control of the player's car"};
        static constexpr Pref<bool> espOn{"aid_esp", true, "stability program of the player's car"};
        static constexpr Pref<bool> steeringAssistOn{"aid_steering", true, "steering assist of the player's car"};
        static constexpr Pref<int> cachedPursuitType{"cached_pursuit_type", static_cast<int>(Enums::PursuitType::Easy), "pursuit difficulty, an Enums::PursuitType value"};
    };
    static constexpr const char* defaultCharacter = Keys::character.defaultValue;
    static constexpr const char* defaultCar = Keys::selectedCar.defaultValue;

    /// The single profile gateway, created on first use.
    static PlayerModel& instance();

    /// Chosen driver character; also its resource name under "Characters/". Not cached: the
    /// character chooser writes the key directly.
    std::string Character() const;
    void setCharacter(const std::string& name);
    /// Chosen car; its data is "CarsData/" + name, its model "Vehicles/" + name. Cached: read
    /// from the store once.
    const std::string& SelectedCar();
    void setSelectedCar(const std::string& name);
    int SelectedCarIndexInMenu() const;
    void setSelectedCarIndexInMenu(int index);
    /// The stored quality; until one is stored, Medium, or Low under a software renderer.
    Enums::Quality Quality() const;
    void setQuality(Enums::Quality quality);
    /// "LR", "Wheel" or "Gyroscope".
    std::string ControlType() const;
    void setControlType(const std::string& type);
    std::string PlayerName() const;
    void setPlayerName(const std::string& name);
    /// 0 = kilometres per hour, 1 = miles per hour.
    int KmMile() const;
    void setKmMile(int unit);
    /// Index at which the world chooser opens.
    int lastCoosedSceneIndex() const;
    void setLastCoosedSceneIndex(int index);
    bool isNameSet() const;
    void setIsNameSet(bool set);
    /// Global mute.
    bool soundOFF() const;
    void setSoundOFF(bool off);
    /// The driving aids the player's car drives with (each on by default).
    bool absOn() const { return Keys::absOn.get(); }
    void setAbsOn(bool on) { Keys::absOn.set(on); }
    bool tcsOn() const { return Keys::tcsOn.get(); }
    void setTcsOn(bool on) { Keys::tcsOn.set(on); }
    bool espOn() const { return Keys::espOn.get(); }
    void setEspOn(bool on) { Keys::espOn.set(on); }
    bool steeringAssistOn() const { return Keys::steeringAssistOn.get(); }
    void setSteeringAssistOn(bool on) { Keys::steeringAssistOn.set(on); }
    /// "Day" or "Night".
    std::string dayAndNightMode() const;
    void setDayAndNightMode(const std::string& mode);
    /// Money balance; never cached, no floor on direct writes.
    int money() const;
    void setMoney(int value);
    /// Diamond balance; cached after the first read.
    int diamond();
    void setDiamond(int value);
    /// Best traffic score: raised to "bestScoreOneWay" when that is higher, so it never falls.
    int highScore() const;

    /// World scene of the next or current drive. Default: choosedSceneName while a world has
    /// been chosen, otherwise the running drive controller's default world
    /// (GameManager::runningDrive), otherwise "ModernCity", the first world.
    std::string savedPositionSceneName() const;
    void setSavedPositionSceneName(const std::string& sceneName);

    /// Date and time of the first call, kept for ever. Stored as UTC text
    /// "YYYY-MM-DDTHH:MM:SSZ" (the same on every machine and locale); a stored text that does
    /// not parse is replaced by the current time. Whole seconds, so the first call returns
    /// what every later call returns.
    engine::Time::WallClock::time_point getInstallDate();

    /// Money or Diamond += value (value may be negative); any other currency changes nothing.
    /// Sums saturate at the int range.
    void earnCurrency(int value, Enums::Currency currency);
    /// False and no change when the balance is below value; otherwise subtracts and returns true.
    bool spendMoney(int value);
    bool spendDiamond(int value);

private:
    PlayerModel() = default;
    std::string storedWorldOr(const std::string& fallback) const;

    /// Cache of the selected car name; empty until first read.
    std::optional<std::string> selectedCar;
    /// Cache of the diamonds; -1 until first read.
    int _diamond = -1;
};
