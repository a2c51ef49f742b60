/*
 * Builds the wheel catalogue from the fixed tables and keeps each purchase flag in the preferences
 * store, not in the Wheel record. The constructor fills the spring, damper and name tables first,
 * because the two loops that create the disks and tyres read them by index. Later lookups share
 * those same records.
 */
#include "state/Wheels.h"

#include <optional>

#include "platform/engine.h"
#include "platform/process_wide.h"

bool Wheel::IsBuyed() const { return engine::Prefs::getInt(Name + "buyed", 0) == 1; }
void Wheel::setIsBuyed(bool bought) { engine::Prefs::setInt(Name + "buyed", bought ? 1 : 0); }

Wheels& Wheels::Instance() {
    // Rebuilt on the first use after a reset, so the purchase flags go to the store then open.
    static engine::ProcessWide<std::optional<Wheels>> catalogue;
    // The constructor is private, so the optional cannot build its value itself; a temporary made
    // here is moved in.
    if (!catalogue->has_value()) catalogue->emplace(Wheels());
    return **catalogue;
}

Wheels::Wheels() {
    wheelSpring.fill(6512);
    wheelSpring[0] = 1000;
    wheelSpring[1] = 6530;
    wheelSpring[2] = 1230;
    // Index 3 has its own damper, 135, but the filled spring 6512; from index 4 on both values are
    // the filled ones.
    wheelDamper.fill(680);
    wheelDamper[0] = 236;
    wheelDamper[1] = 650;
    wheelDamper[2] = 210;
    wheelDamper[3] = 135;
    for (int i = 0; i < diskCount; ++i) diskNames[static_cast<std::size_t>(i)] = std::to_string(i);

    auto fill = [this](Wheel& w, int i, const std::string& name, int price, const char* kind) {
        const auto at = static_cast<std::size_t>(i);
        w.Name = name;
        w.Price = price;
        w.Spring = wheelSpring[at];
        w.Damper = wheelDamper[at];
        w.iconPath = std::string("Wheels/Sprites/") + kind + std::to_string(i);
        w.wheelObjectPath = std::string("Wheels/Moulds/") + kind + "_" + std::to_string(i);
        w.wheelIndex = i;
        // Name must be set by now, as the flag's key is built from it: tyre 0 writes
        // "Touringbuyed". Other entries are not written, so earlier purchases survive a rebuild.
        if (i == 0 || i == 1) w.setIsBuyed(true);
    };
    for (int i = 0; i < diskCount; ++i) {
        auto d = std::make_shared<Disks>();
        fill(*d, i, diskNames[static_cast<std::size_t>(i)], diskPrice[static_cast<std::size_t>(i)], "Disk");
        disks.add(d->Name, d);
    }
    for (int i = 0; i < tyreCount; ++i) {
        auto t = std::make_shared<Tyres>();
        fill(*t, i, tyreNames[static_cast<std::size_t>(i)], tyrePrice[static_cast<std::size_t>(i)], "Tyre");
        tyres.add(t->Name, t);
    }
}

WheelMap<std::shared_ptr<Wheel>> Wheels::getDiskorWheel(ChooseDisksAndTyres::DiskOrTyre kind) const {
    // The list is new but its pointers are shared, so changing a record through it changes the
    // catalogue.
    WheelMap<std::shared_ptr<Wheel>> out;
    if (kind == ChooseDisksAndTyres::DiskOrTyre::Disk)
        for (const auto& [name, d] : disks) out.add(name, d);
    else if (kind == ChooseDisksAndTyres::DiskOrTyre::Tyre)
        for (const auto& [name, t] : tyres) out.add(name, t);
    return out;
}
