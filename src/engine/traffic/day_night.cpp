// Day and night in a traffic world: the gameplay handler and the lamps that follow it.
#include <algorithm>
#include <cctype>

#include "platform/engine.h"
#include "platform/process_wide.h"
#include "platform/render.h"
#include "platform/traffic.h"

namespace engine {

namespace {
/// The enabled handlers, in the order they were enabled.
std::vector<Ref<TrafficGameplayHandler>>& handlers() {
    static ProcessWide<std::vector<Ref<TrafficGameplayHandler>>> list;
    return list;
}
}  // namespace

const char* toString(DayNight mode) { return mode == DayNight::Night ? "Night" : "Day"; }

// ---- NightLights -------------------------------------------------------------------------------------

void NightLights::apply(bool night) {
    lit_ = night;
    // References whose object is gone are skipped, and setActive is called only where the state
    // differs.
    for (auto& ref : objects)
        if (GameObject* g = ref.get())
            if (g->activeSelf() != night) g->setActive(night);
}

void NightLights::onEnable() {
    // Lamps enabled after nightfall missed the handler's round, so they ask for the mode
    // themselves. Without a handler it counts as day.
    TrafficGameplayHandler* h = TrafficGameplayHandler::current();
    apply(h && h->isNight());
}

// ---- TrafficGameplayHandler ----------------------------------------------------------------------------

TrafficGameplayHandler* TrafficGameplayHandler::current() {
    auto& list = handlers();
    // References to destroyed handlers go first, because the loop below follows each entry without
    // a test.
    list.erase(std::remove_if(list.begin(), list.end(), [](const Ref<TrafficGameplayHandler>& r) { return !r; }),
               list.end());
    // Back to front, so the handler enabled last wins; when it is disabled the one before it takes
    // over again.
    for (auto it = list.rbegin(); it != list.rend(); ++it)
        if ((*it)->isActiveAndEnabled()) return it->get();
    return nullptr;
}

DayNight TrafficGameplayHandler::parse(const std::string& text) {
    std::string t;
    for (char c : text) t += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // Only "night", in upper or lower case, gives Night; an empty or misspelled text means Day.
    return t == "night" ? DayNight::Night : DayNight::Day;
}

void TrafficGameplayHandler::onEnable() {
    auto& list = handlers();
    Ref<TrafficGameplayHandler> me(this);
    if (std::find(list.begin(), list.end(), me) == list.end()) list.push_back(me);
}

void TrafficGameplayHandler::onDisable() {
    auto& list = handlers();
    Ref<TrafficGameplayHandler> me(this);
    list.erase(std::remove(list.begin(), list.end(), me), list.end());
}

void TrafficGameplayHandler::setMode(DayNight m) {
    bool changed = m != mode_;
    mode_ = m;
    // Before start() only the mode is stored, and start() applies it. Listeners below hear of a
    // change after the world has been altered; setting the same mode again reapplies it without
    // telling them.
    if (hasStarted()) apply();
    if (changed) modeChanged.invoke(m);
}

void TrafficGameplayHandler::start() { apply(); }

void TrafficGameplayHandler::apply() {
    RenderSettings::Environment& env = RenderSettings::environment();
    // A negative dayFogEnd_ means the day's values are not saved yet. They must be read before the
    // first night overwrites them, or day could not be restored.
    if (dayFogEnd_ < 0) {
        dayFogEnd_ = env.fogEndDistance;
        dayFogStart_ = env.fogStartDistance;
        dayAmbient_ = env.ambientIntensity;
    }
    const bool night = isNight();
    RenderSettings::setTimeOfDay(night ? nightHour : dayHour);
    RenderSettings::Environment& e = RenderSettings::environment();
    if (night) {
        // Night never reaches further than day. With a day fog end of 400 and nightFogEnd 250 the
        // fog ends at 250 and starts at 50.
        e.fogEndDistance = std::min(dayFogEnd_, nightFogEnd);
        e.fogStartDistance = e.fogEndDistance * 0.2f;
        // A little more sky light than the bare night, so the road and the cars still read.
        e.ambientIntensity = 2.2f;
    } else {
        e.fogEndDistance = dayFogEnd_;
        e.fogStartDistance = dayFogStart_;
        e.ambientIntensity = dayAmbient_;
    }
    // Disabled lamps are left out; their onEnable catches up later.
    for (NightLights* lights : findObjectsOfType<NightLights>())
        if (lights->isActiveAndEnabled()) lights->apply(night);
}

}  // namespace engine
