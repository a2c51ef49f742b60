// Multicast events.
//
// Handlers run in subscription order. A raise works on the list as it was when the raise
// began: a handler subscribed during a raise first runs in the next raise, and a handler
// unsubscribed during a raise is not called later in that raise. A handler subscribed with an
// owner is dropped once the owner has been destroyed, so static events never call into
// objects of a scene that has gone.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/object.h"

namespace engine {

using Subscription = std::uint64_t;

template <class... Args>
class Event {
public:
    using Handler = std::function<void(Args...)>;

    Subscription subscribe(Handler fn) { return add(std::move(fn), ObjectId{}, false); }
    /// The handler lives as long as `owner` does.
    Subscription subscribe(const Object& owner, Handler fn) { return add(std::move(fn), owner.id(), true); }
    /// Returns false when no such subscription exists (already removed is harmless).
    bool unsubscribe(Subscription s) {
        for (auto it = subs_.begin(); it != subs_.end(); ++it)
            if ((*it)->id == s) {
                (*it)->removed = true;
                subs_.erase(it);
                return true;
            }
        return false;
    }
    void clear() {
        for (auto& s : subs_) s->removed = true;
        subs_.clear();
    }
    bool hasSubscribers() const {
        for (auto& s : subs_)
            if (alive(*s)) return true;
        return false;
    }
    int subscriberCount() const {
        int n = 0;
        for (auto& s : subs_) n += alive(*s) ? 1 : 0;
        return n;
    }
    void invoke(Args... args) {
        auto snapshot = subs_;
        for (auto& s : snapshot) {
            if (s->removed) continue;
            if (!alive(*s)) {
                unsubscribe(s->id);
                continue;
            }
            s->fn(args...);
        }
    }
    void operator()(Args... args) { invoke(args...); }

private:
    struct Sub {
        Subscription id;
        Handler fn;
        ObjectId owner;
        bool owned;
        bool removed = false;
    };
    static bool alive(const Sub& s) { return !s.owned || detail::resolve(s.owner) != nullptr; }
    Subscription add(Handler fn, ObjectId owner, bool owned) {
        auto s = std::make_shared<Sub>(Sub{++next_, std::move(fn), owner, owned});
        subs_.push_back(s);
        return s->id;
    }
    std::vector<std::shared_ptr<Sub>> subs_;
    Subscription next_ = 0;
};

}  // namespace engine
