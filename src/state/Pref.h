// One preference of the profile store in one line: its key, its default and what it means.
//
//   static constexpr Pref<int> money{"money", 50000, "cash, $"};
//   int cash = Keys::money.get();   Keys::money.set(cash + 100);
//
// A Pref converts to its key (const char* or std::string), so it can be handed to engine::Prefs
// as it stands.
// Booleans are stored as ints 1/0 and read as true only for 1; texts are read as std::string.
#pragma once

#include <string>
#include <type_traits>

#include "platform/prefs.h"

template <class T>
struct Pref {
    static_assert(std::is_same_v<T, int> || std::is_same_v<T, float> || std::is_same_v<T, bool> ||
                      std::is_same_v<T, const char*>,
                  "a Pref is an int, a float, a bool or a text (const char*)");
    using Value = std::conditional_t<std::is_same_v<T, const char*>, std::string, T>;

    const char* key;
    T defaultValue;
    /// What the value means, with its unit or its values.
    const char* description;

    constexpr operator const char*() const { return key; }
    operator std::string() const { return key; }

    Value get() const {
        if constexpr (std::is_same_v<T, int>) return engine::Prefs::getInt(key, defaultValue);
        else if constexpr (std::is_same_v<T, float>) return engine::Prefs::getFloat(key, defaultValue);
        else if constexpr (std::is_same_v<T, bool>) return engine::Prefs::getInt(key, defaultValue ? 1 : 0) == 1;
        else return engine::Prefs::getString(key, defaultValue);
    }
    void set(const Value& v) const {
        if constexpr (std::is_same_v<T, int>) engine::Prefs::setInt(key, v);
        else if constexpr (std::is_same_v<T, float>) engine::Prefs::setFloat(key, v);
        else if constexpr (std::is_same_v<T, bool>) engine::Prefs::setInt(key, v ? 1 : 0);
        else engine::Prefs::setString(key, v);
    }
};
