// One entry of the wheel catalogue (a disk or a tyre), and the name-keyed list that holds
// the entries in catalogue order.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "state/Enums.h"

class Wheel {
public:
    virtual ~Wheel() = default;

    /// Position in its catalogue, from 0; the shop shows index + 1 with two digits.
    int wheelIndex = 0;
    /// Catalogue key, and the prefix of the purchase flag.
    std::string Name;
    /// Always Money.
    Enums::Currency currencyType = Enums::Currency::Money;
    /// Money.
    int Price = 0;
    /// Resource path of the shop icon.
    std::string iconPath;
    /// Suspension spring and damper for this wheel.
    int Spring = 0;
    int Damper = 0;
    /// Resource path of the 3D part that the wheel fitter puts on the car; the same string a
    /// car stores as its chosen disk or tyre.
    std::string wheelObjectPath;

    /// Purchase flag, stored as int 0/1 under Name + "buyed" (default not bought).
    bool IsBuyed() const;
    void setIsBuyed(bool bought);
};

class Disks : public Wheel {};
class Tyres : public Wheel {};

/// Entries by name, iterated in the order they were added (the shop lists them so).
template <class V>
class WheelMap {
public:
    using Entry = std::pair<std::string, V>;

    /// Adds an entry, or replaces the value of an existing name in its place.
    void add(const std::string& name, V value) {
        if (V* v = find(name)) *v = std::move(value);
        else entries_.emplace_back(name, std::move(value));
    }
    /// nullptr when no entry has that name.
    V* find(std::string_view name) {
        for (auto& e : entries_)
            if (e.first == name) return &e.second;
        return nullptr;
    }
    const V* find(std::string_view name) const { return const_cast<WheelMap*>(this)->find(name); }
    std::size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }
    auto begin() const { return entries_.begin(); }
    auto end() const { return entries_.end(); }

private:
    std::vector<Entry> entries_;
};
