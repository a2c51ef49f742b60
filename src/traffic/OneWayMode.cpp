/*
 * Runs a traffic drive from the car's arrival to the results card. Physics steps adopt the car
 * from GameManager, then turn its progress along the road and its passes of other cars into score;
 * frames refresh the texts and fade the bonus. The sensor that adoptCar puts on the car reaches
 * the mode through running(), and its report of a hard enough hit starts the ending. Once the
 * score has ended, no more distance or passes are counted.
 */
#include "traffic/OneWayMode.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "drive/GameScript.h"
#include "platform/engine.h"
#include "platform/physics.h"
#include "platform/process_wide.h"
#include "platform/traffic.h"
#include "platform/ui.h"
#include "platform/vehicle.h"
#include "state/GameManager.h"
#include "state/PlayerModel.h"
#include "traffic/PlayerVehicleLightScript.h"

using namespace engine;

namespace {
Ref<OneWayMode>& running() {
    static ProcessWide<Ref<OneWayMode>> mode;
    return mode;
}

/// 12345 -> "12 345".
std::string grouped(int v) {
    std::string digits = std::to_string(v < 0 ? -v : v), out;
    int n = static_cast<int>(digits.size());
    for (int i = 0; i < n; ++i) {
        out += digits[static_cast<std::size_t>(i)];
        // A space follows a digit when the number of digits after it is a multiple of 3 but not 0:
        // in 12345 that is the 2, with three digits to go.
        if ((n - 1 - i) % 3 == 0 && i != n - 1) out += ' ';
    }
    return v < 0 ? "-" + out : out;
}

void setActive(const Ref<GameObject>& g, bool on) {
    if (GameObject* o = g.get()) o->setActive(on);
}

void setText(const Ref<Text>& t, const std::string& s) {
    if (Text* text = t.get()) text->setText(s);
}
}  // namespace

OneWayMode* OneWayMode::Instance() { return running().get(); }

CarController* OneWayMode::car() const { return car_.get(); }

void OneWayMode::awake() {
    running() = Ref<OneWayMode>(this);
    GameManager& state = GameManager::Instance();
    state.gameType = Enums::GameType::Traffic;
    GameManager::isTraffic = true;
    if (TrafficGameplayHandler* h = handler.get())
        h->setMode(TrafficGameplayHandler::parse(PlayerModel::instance().dayAndNightMode()));
    setActive(resultsCard, false);
    setActive(crashBanner, false);
    if (Text* b = bonusText.get()) b->gameObject().setActive(false);
}

void OneWayMode::start() {
    // Until the car is placed the traffic gathers round the start, and fills the road now.
    if (TrafficManager* t = traffic.get())
        if (GameObject* startPos = GameObject::findWithTag("StartPosition")) {
            t->player = Ref<GameObject>(startPos);
            t->prefill();
        }
}

void OneWayMode::onDestroy() {
    // Clears the registration only if it is still this mode's, so a mode that woke in the meantime
    // stays registered.
    if (running().get() == this) running().reset();
}

void OneWayMode::adoptCar(CarController& c) {
    car_ = Ref<CarController>(c);
    GameObject& g = c.gameObject();
    // Added only when missing, so adopting the same car twice cannot make one collision report
    // twice.
    if (!g.getComponent<TrafficCrashSensor>()) g.addComponent<TrafficCrashSensor>();
    // The car's night lights: an object of the car that stays only by night.
    if (!g.transform().find("NightLights")) {
        GameObject& lights = GameObject::create("NightLights", g.transform());
        lights.addComponent<PlayerVehicleLightScript>();
    }
    if (TrafficManager* t = traffic.get()) {
        t->player = Ref<GameObject>(g);
        lastS_ = t->playerS();
    }
    // Makes fixedUpdate take a fresh reference position before it counts distance.
    tracking_ = false;
}

void OneWayMode::fixedUpdate() {
    // The handle reads empty again when its car is destroyed, so a replacement car is adopted the
    // same way.
    if (!car_) {
        auto* c = dynamic_cast<CarController*>(GameManager::Instance().torq_CarController.get());
        if (!c || !c->gameObject().activeInHierarchy()) return;
        adoptCar(*c);
    }
    TrafficManager* t = traffic.get();
    CarController* c = car_.get();
    if (!t || !c || score.ended()) return;
    // The manager's position figures belong to the object it follows; if that is not this car,
    // they must not be scored.
    if (t->playerObject() != &c->gameObject()) return;
    TrafficRoad* road = t->road.get();
    if (!road) return;
    // Where the traffic manager placed the car along the road (in the last step: the mode runs
    // before the manager, so that it wakes before the gameplay handler).
    float s = t->playerS();
    if (!tracking_) {
        lastS_ = s;
        tracking_ = true;
        return;
    }
    float ds = road->delta(lastS_, s) * t->playerDirection();
    lastS_ = s;
    float kmh = c->speed();
    // A reset or a jump of the car is no distance.
    if (ds > 0 && ds < 10) score.drive(ds, kmh);
    // Also runs in steps that add no distance, since traffic can draw level or pull away while the
    // car stands still.
    trackNearMisses(kmh);
}

// Keeps one Pass for each traffic car alongside and settles it when that car leaves reach. The
// caller must have checked that the traffic manager and its road exist.
void OneWayMode::trackNearMisses(float speedKmh) {
    TrafficManager& t = *traffic;
    TrafficRoad& road = *t.road;
    const float dir = t.playerDirection();
    for (const auto& ref : t.cars()) {
        TrafficCar* c = ref.get();
        if (!c) continue;
        // Positive while the traffic car is ahead in the player's direction, negative once it is
        // behind.
        float d = road.delta(t.playerS(), c->s) * dir;
        // Half of both lengths plus 1 m: two cars of 4.5 m count as alongside while their centres
        // are less than 5.5 m apart.
        float reach = (c->length + playerLength) * 0.5f + 1.0f;
        // Side to side, not centre to centre: centres 3 m apart with both cars 1.9 m wide leave
        // 1.1 m. Overlapping sides give a negative gap, for which nearMiss pays nothing.
        float gap = std::fabs(t.playerLateral() - c->lateral) - (playerWidth + trafficCarSize(c->kind).x) * 0.5f;
        auto it = passes_.find(ref.id().index);
        if (std::fabs(d) < reach) {
            // A new Pass starts with a huge minGap, so its first sample is taken. The speed kept
            // is the one at the closest point, not the one when the pass ends.
            Pass& p = passes_[ref.id().index];
            if (gap < p.minGap) {
                p.minGap = gap;
                p.speedKmh = speedKmh;
            }
        } else if (it != passes_.end()) {
            // Passed: it is behind now. Back ahead (the player fell back) pays nothing.
            if (d < 0) showBonus(score.nearMiss(it->second.speedKmh, it->second.minGap));
            // Removed whether or not it paid, so a pass pays at most once and the next one starts
            // with a fresh gap.
            passes_.erase(it);
        }
    }
}

void OneWayMode::showBonus(int bonus) {
    // nearMiss returns 0 for a pass that earns nothing; a bonus already on screen then goes on
    // fading undisturbed.
    if (bonus <= 0) return;
    if (Text* b = bonusText.get()) {
        b->setText("NEAR MISS  +" + grouped(bonus));
        b->gameObject().setActive(true);
        b->color.a = 1;
    }
    // A second bonus during the first replaces its text and gets the full time again.
    bonusClock_ = bonusShowSeconds;
}

void OneWayMode::update() {
    setText(scoreText, grouped(score.score()));
    if (CarController* c = car_.get()) {
        float m = score.speedMultiplier(c->speed());
        char buf[32];
        // 80 km/h shows "x0.8". The text for 0 has no conversion, so the extra argument is
        // ignored; its escaped bytes are a middle dot in UTF-8.
        std::snprintf(buf, sizeof buf, m > 0 ? "x%.1f" : "x0  \xC2\xB7  speed up!", static_cast<double>(m));
        setText(multiplierText, score.ended() ? "" : buf);
    }
    char dist[32];
    std::snprintf(dist, sizeof dist, "%.1f km", static_cast<double>(score.distance() / 1000.0f));
    setText(distanceText, dist);
    if (bonusClock_ > 0) {
        // Unscaled time lets the bonus fade out even while the time scale is 0.
        bonusClock_ -= Time::unscaledDeltaTime();
        if (Text* b = bonusText.get()) {
            // Opaque until the last 0.4 s, then fading in proportion: with 0.1 s left the alpha is
            // 0.25.
            b->color.a = mathf::clamp01(bonusClock_ / 0.4f);
            if (bonusClock_ <= 0) b->gameObject().setActive(false);
        }
    }
}

void OneWayMode::onCrash(float kmh) {
    // ended() has to be asked first: crash() also returns true after the end, and each further
    // contact would start another results sequence.
    if (score.ended() || !score.crash(kmh)) return;
    GameScript::closeInputs();
    if (CarController* c = car_.get()) c->canControl = false;
    setActive(crashBanner, true);
    startSequence(showResults());
}

Sequence OneWayMode::showResults() {
    co_await waitSeconds(resultsDelay);
    // Read before finish(), which may overwrite the stored best.
    const int before = OneWayScore::storedBest();
    // Must run before isNewBest() is read below, as finish() sets that flag.
    const int paid = score.finish();
    const int best = std::max(before, score.score());
    setText(resultScore, grouped(score.score()));
    setText(resultBest, score.isNewBest() ? "NEW BEST!" : "BEST  " + grouped(best));
    setText(resultMoney, "+$" + grouped(paid));
    char detail[96];
    std::snprintf(detail, sizeof detail, "%.1f km  \xC2\xB7  %d near miss%s", static_cast<double>(score.distance() / 1000.0f),
                  score.nearMisses(), score.nearMisses() == 1 ? "" : "es");
    setText(resultDetail, detail);
    setActive(crashBanner, false);
    setActive(drivingPanel, false);
    setActive(scorePanel, false);
    setActive(resultsCard, true);
    resultsShown_ = true;
}

void TrafficCrashSensor::onCollisionEnter(const Collision& c) {
    if (!c.gameObject().getComponent<TrafficCar>()) return;
    // From m/s to km/h: 2 m/s becomes 7.2, under the default crash limit of 8, while 10 m/s
    // becomes 36. The whole relative velocity counts, sideways part included.
    if (OneWayMode* mode = OneWayMode::Instance()) mode->onCrash(c.relativeVelocity.length() * 3.6f);
}
