// The built-in catalogue of wheel disks and tyres that the garage's wheel shop lists and fits.
// Built from the fixed tables below on first use; only the purchase flags live in the store.
#pragma once

#include <array>
#include <memory>
#include <string>

#include "state/ChooseDisksAndTyres.h"
#include "state/Wheel.h"

class Wheels {
public:
    static constexpr int diskCount = 43;
    static constexpr int tyreCount = 6;

    /// The catalogue, built on first use. Building marks disks 0 and 1 and tyres 0 and 1 as
    /// bought in the store (every time it is built: once a run, and after Engine::reset).
    static Wheels& Instance();

    /// 43 disks keyed "0".."42", 6 tyres keyed by tyreNames, both in index order.
    WheelMap<std::shared_ptr<Disks>> disks;
    WheelMap<std::shared_ptr<Tyres>> tyres;

    std::array<std::string, diskCount> diskNames;
    /// The tyre names: catalogue keys and prefixes of their purchase flags.
    std::array<std::string, tyreCount> tyreNames{"Touring", "Sport", "Eco", "Slick", "AllTerrain", "Retread"};

    /// Prices in money by disk index (index 43 is never used).
    std::array<int, 44> diskPrice{500,  650,  800,  1000, 1100, 1200, 1250, 1500, 1700, 1800,
                                  2000, 2500, 2700, 2800, 2900, 3200, 3600, 3700, 3800, 3900,
                                  4300, 4400, 4600, 4700, 4900, 5000, 5200, 5500, 5100, 5250,
                                  5400, 5600, 5600, 5750, 5800, 6000, 6500, 7000, 7500, 8000,
                                  8300, 8800, 9300, 9600};
    /// Prices in money by tyre index (indices 6 to 8 are never read).
    std::array<int, 9> tyrePrice{2000, 6000, 1000, 15000, 2500, 200, 630, 5000, 5000};
    /// Suspension spring and damper by index, shared by disks and tyres of the same index.
    std::array<int, 44> wheelSpring{};
    std::array<int, 44> wheelDamper{};

    /// A new list of the disks or the tyres as Wheel records, in catalogue order; empty for a
    /// value that names neither.
    WheelMap<std::shared_ptr<Wheel>> getDiskorWheel(ChooseDisksAndTyres::DiskOrTyre kind) const;

private:
    Wheels();
};
