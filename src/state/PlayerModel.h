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

class PlayerModel {
public:
    /// Profile keys, declared once. Keys of the same store kept elsewhere: "cached_pursuit_type"
    /// (GameManager), per-car keys beginning with the car name (CarData, ColorPickerHolder),
    /// wheel purchase flags name + "buyed" (Wheel), record keys (RecordsScript).
    struct Keys {
        static constexpr const char* character = "character";                    ///< string, "Takashi"
        static constexpr const char* selectedCar = "selectedCar";                ///< string, "Jeep Wrangler"
        static constexpr const char* carMenuIndex = "carMenuIndex";              ///< int, 0
        static constexpr const char* quality = "quality";                        ///< int Enums::Quality, 2
        static constexpr const char* controlType = "controlType";                ///< string, "LR"
        static constexpr const char* playerName = "PlayerName";                  ///< string, ""
        static constexpr const char* kmMile = "kmmile";                          ///< int, 0 km/h, 1 mph
        static constexpr const char* sceneIndex = "_scene_index";                ///< int, 0
        static constexpr const char* isNameSet = "isNameSet";                    ///< int 0/1, 0
        static constexpr const char* soundOff = "soundoff";                      ///< int 0/1, 0 (sound on)
        static constexpr const char* dayAndNight = "selectedDayAndNightMode";    ///< string, "Day"
        static constexpr const char* money = "money";                            ///< int, 50000
        static constexpr const char* diamond = "diamond";                        ///< int, 50
        static constexpr const char* highScore = "highScore";                    ///< int, 0
        static constexpr const char* bestScoreOneWay = "bestScoreOneWay";        ///< int, 0 (traffic mode)
        static constexpr const char* savedSceneName = "saved_scene_name_1";      ///< string
        static constexpr const char* installDate = "first_installation_datetime_string";  ///< string
    };
    static constexpr const char* defaultCharacter = "Takashi";
    static constexpr const char* defaultCar = "Jeep Wrangler";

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
