// One car: its authored values (price, ranges of every tuning value, wheel sizes per
// tyre, default wheels and colours) and the player's settings of that car, which live in the
// preference store under keys that begin with the car's name. CarData is the only place that
// knows those keys; the garage, the drive start and the online publishers go through it.
//
// Loaded from assets/CarsData/<carName>.json (GameData::getCarData) and shared per path.
// Ranges hold the minimum at index 0 and the maximum at index 1 and are mapped linearly:
// value = min + (max - min) * slider position.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "platform/asset.h"
#include "platform/math.h"
#include "state/ChooseDisksAndTyres.h"
#include "state/ColorPickerHolder.h"
#include "state/Enums.h"

class CarData {
public:
    /// What wheelSize() computes.
    struct WheelDimensions {
        float size = 0;         ///< the wheel-size slider value as given
        float radius = 0;       ///< physics wheel radius, world units
        float holderScale = 1;  ///< scale of the wheel holder (1 = as modelled)
    };

    // ---- authored values; the asset supplies those without a default here ----
    /// Resource name under "Vehicles/" and prefix of all the car's stored keys.
    std::string carName;
    /// Purchase price, money.
    int price = 0;
    /// Owned from the start.
    bool isBought = false;
    /// Percent by which arena damage to this car is reduced (0..100).
    float defence = 0;
    std::array<float, 2> antiRollMinMax{0.05f, 1.0f};
    std::array<float, 2> tcDefaultMinMax{0.05f, 1.0f};
    std::array<float, 2> brakeAssistMinMax{0.05f, 0.5f};
    std::array<float, 2> steeringAssistMinMax{0.0f, 1.0f};
    /// Default engine-balance slider position: 0 rear-wheel, 1 all-wheel, 2 front-wheel drive.
    float engineBalance = 0;
    /// Per tyre index: scale of the wheel holder, percent.
    std::vector<float> wheelSizeInPercents;
    /// Per tyre index: wheel radius at the maximum wheel size, world units.
    std::vector<float> wheelColliderSize;
    /// Range of the wheel-size slider (the garage slider's bounds).
    std::array<float, 2> wheelSizeMinMax{0.0f, 0.0f};
    /// Range of the front and back body heights (suspension distance), world units.
    std::array<float, 2> bodyHeightMinMax{0.0f, 1.0f};
    /// Range of the camber angle, degrees.
    std::array<int, 2> camberMinMaxValues{-10, 10};
    std::array<float, 2> enginePowerMinMax{0.0f, 0.0f};
    std::array<float, 2> brakesPowerMinMax{0.0f, 0.0f};
    std::array<float, 2> transmissionPowerMinMax{0.0f, 0.0f};
    std::array<float, 2> turboPowerMinMax{0.0001f, 1.0f};
    ColorPickerHolder bodyColorHolder;
    ColorPickerHolder glassColorHolder;
    ColorPickerHolder caliperColorHolder;
    ColorPickerHolder diskColorHolder;
    /// Disk and tyre fitted while the player has chosen none.
    int defaultDiskIndex = 0;
    int defaultTyreIndex = 0;
    float defaultSizeSliderValue = 1.5f;
    float defaultWheelThickness = 1.0f;
    /// Front and back body height before the player moves the sliders, world units.
    float defaultBodyHeight = 0;

    /// In-memory cache of the stored tyre index; -1 until loaded.
    int cachedTyreIndex = -1;

    CarData();

    // ---- slider positions ----
    /// The stored position, or the slider's default; a value that names no slider reads 0.
    float getCarSettingsSliderValue(Enums::Sliders slider) const;
    /// Stores the position; a value that names no slider stores nothing.
    void setCarSettingsSliderValue(float value, Enums::Sliders slider);
    /// Whether a position is stored for the slider (the player has set it).
    bool hasCarSettingsSliderValue(Enums::Sliders slider) const;

    // ---- body and wheel geometry ----
    /// Height over bodyHeightMinMax; stores it as "front_height" and the slider position.
    float frontBodyHeight(float sliderValue);
    float backBodyHeight(float sliderValue);
    float getFrontBodyHeight() const;
    float getBackBodyHeight() const;
    /// Thickness = sliderValue + 1; stores it and the slider position.
    float wheelThickness(float sliderValue);
    float getWheelThickness() const;
    /// getWheelThickness() / 18: how far the wheel moves out per unit of thickness.
    float getWheelPosDepenceOfThickness() const;
    /// Camber angle (degrees) over camberMinMaxValues; stores it and the slider position.
    float wheelChambers(float sliderValue);
    /// The stored camber angle. Reads 0.5 until the camber slider is first moved.
    float getWheelCambers() const;
    /// Whether a camber angle is stored (the camber slider has been moved).
    bool hasWheelCambers() const;
    /// Wheel size for the stored tyre (first form) or the given tyre. Always stores the slider
    /// value clamped to wheelSizeMinMax as "wheel_root_scale"; with changeValue also stores
    /// radius, holder scale and the slider position. A tyre index outside the car's tables
    /// uses the default tyre's sizes (logged), never reading past a table.
    WheelDimensions wheelSize(float sliderValue, bool changeValue);
    WheelDimensions wheelSize(float sliderValue, int tyreIndex, bool changeValue);

    // ---- technical values ----
    /// For EnginePower, Turbo, Brakes and Transmission only: the value over the slider's range,
    /// stored with the fill amount as the slider position. Any other slider is a caller error:
    /// it logs, stores nothing and returns 0.
    float carPowerAttributes(float imageFillAmount, Enums::Sliders technical);
    float getTC() const;
    float getBrakeAssist() const;
    float getAntiRoll() const;
    float getSteeringAssist() const;
    bool getEngineBalanceEnabled() const;
    void setGetEngineBalanceEnabled(bool enabled);
    bool getBrakeBalanceEnabled() const;
    void setGetBrakeBalanceEnabled(bool enabled);

    // ---- wheels ----
    int tyreIndex();
    void setTyreIndex(int index);
    int diskIndex() const;
    void setDiskIndex(int index);
    int getAlreadySelectedCarDiskTyreSiblingIndex(ChooseDisksAndTyres::DiskOrTyre kind);
    void setAlreadySelectedCarDiskTyreSiblingIndex(int index, ChooseDisksAndTyres::DiskOrTyre kind);
    /// Resource path of the fitted disk; "Wheels/Moulds/Disk_" + defaultDiskIndex until chosen.
    std::string getSelectedCarDiskPath() const;
    void setSelectedCarDiskPath(const std::string& path);
    /// Resource path of the fitted tyre; "Wheels/Moulds/Tyre_" + defaultTyreIndex until chosen.
    std::string getSelectedCarTyrePath() const;
    void setSelectedCarTyrePath(const std::string& path);

    // ---- colours; defined for the four parts only (other values read as defaults and store
    // nothing) ----
    ColorPickerHolder* getColorHolder(Enums::Colors part);
    const ColorPickerHolder* getColorHolder(Enums::Colors part) const;
    engine::Color getCarSpecificColor(Enums::Colors part) const;
    void setCarSpecificColor(Enums::Colors part, const engine::Color& c);
    engine::Vec2 getColorPickerPointerPosition(Enums::Colors part) const;
    void setColorPickerPointerPosition(Enums::Colors part, engine::Vec2 p);
    bool hasColorPickerPointerPosition(Enums::Colors part) const;
    float getColorPickerSliderPointerPosition(Enums::Colors part) const;
    void setColorPickerSliderPointerPosition(Enums::Colors part, float v);

    // ---- purchase and paths ----
    /// True when the purchase is stored, otherwise the authored isBought: storing false cannot
    /// un-own a car authored as owned.
    bool isBoughtVehicle() const;
    void setIsBoughtVehicle(bool bought);
    /// Marks the car bought when the garage shows the first car of its list, so that car is
    /// always owned. `garageCarIndex` is the garage's index of the car shown
    /// (MainMenuManager::carIndex).
    void setBoughtVehicle(int garageCarIndex) {
        if (garageCarIndex == 0) setIsBoughtVehicle(true);
    }
    /// "Vehicles/" + carName
    std::string GetCarPath() const;
    /// "Vehicles/Icons/" + carName
    std::string GetCarIconPath() const;

    void read(const engine::AssetReader& r);

private:
    std::string key(const char* suffix) const { return carName + suffix; }
    float mapRange(const std::array<float, 2>& range, float t) const { return range[0] + (range[1] - range[0]) * t; }
    /// Entry `tyre` of a per-tyre table, falling back to the default tyre's entry and then to
    /// `fallback`, with one log line when the asked tyre has no entry.
    float tyreTableEntry(const std::vector<float>& table, const char* tableName, int tyre, float fallback) const;
};
