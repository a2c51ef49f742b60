// Process-wide state that Engine::reset() puts back: the one way the engine and the game keep
// class-wide instances, caches, registries and flags.
//
//   GameManager& GameManager::Instance() {
//       static engine::ProcessWide<GameManager> state{[] { return GameManager(); }};
//       return state;
//   }
//   static inline engine::ProcessWide<std::string> mainSceneName;   // a class-wide member
//   static inline engine::ProcessWide<int> maxLevel{[] { return 6; }};
//
// Rules:
//  - The value is made on first use, by the given function (or value-initialised without
//    one), and the first use registers its reset with Engine::onReset. A value never used
//    costs nothing and registers nothing.
//  - Engine::reset() destroys a value that was made and makes it again at once, in the same
//    storage, so a reference taken before the reset names the fresh value afterwards. The
//    making function therefore must be cheap and touch nothing else (no assets, no logs); a
//    value that needs more is kept as ProcessWide<std::unique_ptr<T>> (reset to empty) and
//    made by its owner on demand.
//  - The constructor is constexpr: a ProcessWide at namespace or class scope is constant-
//    initialised and safe to use from any static initialiser.
//  - Game thread only, like the rest of the engine.
#pragma once

#include <optional>
#include <type_traits>
#include <utility>

#include "platform/engine.h"

namespace engine {

template <class T>
class ProcessWide {
public:
    using Make = T (*)();

    constexpr ProcessWide() = default;
    constexpr explicit ProcessWide(Make make) : make_(make) {}
    ProcessWide(const ProcessWide&) = delete;
    ProcessWide& operator=(const ProcessWide&) = delete;

    T& get() {
        if (!value_) {
            if (!registered_) {
                registered_ = true;
                Engine::onReset([this] { resetNow(); });
            }
            value_.emplace(Maker{make_});
        }
        return *value_;
    }
    /// Making the value on first use is no change of it, so reading through const makes it too.
    const T& get() const { return const_cast<ProcessWide*>(this)->get(); }
    T& operator*() { return get(); }
    const T& operator*() const { return get(); }
    T* operator->() { return &get(); }
    const T* operator->() const { return &get(); }
    operator T&() { return get(); }
    operator const T&() const { return get(); }
    template <class U>
    friend bool operator==(const ProcessWide& a, const U& b) {
        return a.get() == b;
    }
    template <class U>
    ProcessWide& operator=(U&& v) {
        get() = std::forward<U>(v);
        return *this;
    }

private:
    /// Turns the making function into a value constructed straight in the storage.
    struct Maker {
        Make make;
        operator T() const {
            if constexpr (std::is_default_constructible_v<T>) {
                if (!make) return T{};
            } else if (!make) {
                fail("ProcessWide: a type without a public default constructor needs a making function: "
                     "ProcessWide<T> v{[] { return T(...); }}.");
            }
            return make();
        }
    };
    void resetNow() {
        if (!value_) return;
        value_.reset();
        value_.emplace(Maker{make_});
    }

    std::optional<T> value_;
    Make make_ = nullptr;
    bool registered_ = false;
};

}  // namespace engine
