/*
 * Reads and writes the player's profile through the Pref keys, nearly every property going
 * straight to the store. The selected car and the diamonds are also mirrored in members that their
 * setters update together with the store, so a write to those two keys that bypasses the setters
 * goes unnoticed once the mirror is filled. Currency changes read the balance, compute in long
 * long, narrow the result with saturate and hand it to the setter. The getters for the high score
 * and the install date may write to the store too.
 */
#include "state/PlayerModel.h"

#include <chrono>
#include <cstdio>
#include <limits>
#include <string_view>

#include "platform/engine.h"
#include "platform/process_wide.h"
#include "platform/render.h"

using engine::Prefs;

namespace {

using Clock = engine::Time::WallClock;

/// A balance computed wide and brought back into the int range.
int saturate(long long v) {
    // Clamping replaces wrap-around: 2147483000 + 1000 gives 2147484000, which comes back as
    // 2147483647 and not as a negative balance.
    if (v > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
    if (v < std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
    return static_cast<int>(v);
}

// The install date is written as "YYYY-MM-DDTHH:MM:SSZ" in UTC: digits and fixed separators
// only, so neither the process locale nor the time zone can change how it reads back.
std::string formatInstallDate(Clock::time_point t) {
    using namespace std::chrono;
    auto secs = floor<seconds>(t);
    // Flooring, unlike truncation, keeps secs - day between 00:00:00 and 23:59:59 even for a time
    // before 1970.
    auto day = floor<days>(secs);
    year_month_day ymd{day};
    hh_mm_ss hms{secs - day};
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02dZ", static_cast<int>(ymd.year()),
                  static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()),
                  static_cast<int>(hms.hours().count()), static_cast<int>(hms.minutes().count()),
                  static_cast<int>(hms.seconds().count()));
    return text;
}

// Accepts exactly the layout formatInstallDate writes and gives nullopt for anything else, which
// getInstallDate takes as "no date yet". The two functions must change together, or dates already
// stored stop parsing and are replaced.
std::optional<Clock::time_point> parseInstallDate(std::string_view s) {
    using namespace std::chrono;
    constexpr std::string_view shape = "dddd-dd-ddTdd:dd:ddZ";
    if (s.size() != shape.size()) return std::nullopt;
    for (std::size_t i = 0; i < shape.size(); ++i) {
        // A 'd' in the shape demands a digit and any other character must match itself. Passing
        // this loop is what lets num below convert without checks of its own.
        bool ok = shape[i] == 'd' ? (s[i] >= '0' && s[i] <= '9') : s[i] == shape[i];
        if (!ok) return std::nullopt;
    }
    auto num = [&](std::size_t at, std::size_t len) {
        int v = 0;
        // Builds the number digit by digit: "2024" goes 2, 20, 202, 2024.
        for (std::size_t i = at; i < at + len; ++i) v = v * 10 + (s[i] - '0');
        return v;
    };
    year_month_day ymd{year{num(0, 4)}, month{static_cast<unsigned>(num(5, 2))}, day{static_cast<unsigned>(num(8, 2))}};
    int h = num(11, 2), m = num(14, 2), sec = num(17, 2);
    // The digits may still name no real moment, such as 2023-02-29 or 24:00:00. The test has to
    // come before sys_days, which would turn 2023-02-30 into 2 March without complaint.
    if (!ymd.ok() || h > 23 || m > 59 || sec > 59) return std::nullopt;
    return Clock::time_point{duration_cast<Clock::duration>(sys_days{ymd}.time_since_epoch() + hours{h} +
                                                            minutes{m} + seconds{sec})};
}

}  // namespace

PlayerModel& PlayerModel::instance() {
    // The factory is a lambda inside this member function because the constructor is private and
    // code outside the class could not call it.
    static engine::ProcessWide<PlayerModel> model{[] { return PlayerModel(); }};
    return model;
}

std::string PlayerModel::Character() const { return Keys::character.get(); }
void PlayerModel::setCharacter(const std::string& name) { Keys::character.set(name); }

const std::string& PlayerModel::SelectedCar() {
    // An empty optional means "not read yet", so a stored name that is itself empty still counts
    // as read. The returned reference points at this cache, so its text changes with the next
    // setSelectedCar.
    if (!selectedCar) selectedCar = Keys::selectedCar.get();
    return *selectedCar;
}

void PlayerModel::setSelectedCar(const std::string& name) {
    selectedCar = name;
    Keys::selectedCar.set(name);
}

int PlayerModel::SelectedCarIndexInMenu() const { return Keys::carMenuIndex.get(); }
void PlayerModel::setSelectedCarIndexInMenu(int index) { Keys::carMenuIndex.set(index); }

Enums::Quality PlayerModel::Quality() const {
    // Until the player picks one, a software renderer gets the lightest level: the others cost
    // it several frames' time.
    if (!Prefs::hasKey(Keys::quality.key) && engine::QualitySettings::softwareRendered()) return Enums::Quality::Low;
    return static_cast<Enums::Quality>(Keys::quality.get());
}
void PlayerModel::setQuality(Enums::Quality quality) { Keys::quality.set(static_cast<int>(quality)); }

std::string PlayerModel::ControlType() const { return Keys::controlType.get(); }
void PlayerModel::setControlType(const std::string& type) { Keys::controlType.set(type); }

std::string PlayerModel::PlayerName() const { return Keys::playerName.get(); }
void PlayerModel::setPlayerName(const std::string& name) { Keys::playerName.set(name); }

int PlayerModel::KmMile() const { return Keys::kmMile.get(); }
void PlayerModel::setKmMile(int unit) { Keys::kmMile.set(unit); }

int PlayerModel::lastCoosedSceneIndex() const { return Keys::sceneIndex.get(); }
void PlayerModel::setLastCoosedSceneIndex(int index) { Keys::sceneIndex.set(index); }

bool PlayerModel::isNameSet() const { return Keys::isNameSet.get(); }
void PlayerModel::setIsNameSet(bool set) { Keys::isNameSet.set(set); }

bool PlayerModel::soundOFF() const { return Keys::soundOff.get(); }
void PlayerModel::setSoundOFF(bool off) { Keys::soundOff.set(off); }

std::string PlayerModel::dayAndNightMode() const { return Keys::dayAndNight.get(); }
void PlayerModel::setDayAndNightMode(const std::string& mode) { Keys::dayAndNight.set(mode); }

int PlayerModel::money() const { return Keys::money.get(); }
void PlayerModel::setMoney(int value) { Keys::money.set(value); }

int PlayerModel::diamond() {
    // -1 marks the cache as unread; a real balance of -1 is therefore fetched from the store again
    // on each call.
    if (_diamond == -1) _diamond = Keys::diamond.get();
    return _diamond;
}

void PlayerModel::setDiamond(int value) {
    _diamond = value;
    Keys::diamond.set(value);
}

int PlayerModel::highScore() const {
    int oneWay = Keys::bestScoreOneWay.get();
    int best = Keys::highScore.get();
    // Brings the two keys into line on read: with 1200 stored here and 1500 for one-way, 1500 is
    // written and returned, and the next call finds them equal and writes nothing.
    if (best < oneWay) {
        Keys::highScore.set(oneWay);
        best = oneWay;
    }
    return best;
}

std::string PlayerModel::savedPositionSceneName() const {
    GameManager& state = GameManager::Instance();
    // The chosen world serves only as the fallback: a name already stored under savedSceneName
    // wins over it.
    if (!state.choosedSceneName.empty()) return storedWorldOr(state.choosedSceneName);
    Enums::Scenes world = Enums::Scenes::ModernCity;
    if (const DriveController* drive = state.runningDrive()) world = drive->defaultWorld();
    return storedWorldOr(Enums::toString(world));
}

std::string PlayerModel::storedWorldOr(const std::string& fallback) const {
    return Prefs::getString(Keys::savedSceneName, fallback);
}

void PlayerModel::setSavedPositionSceneName(const std::string& sceneName) {
    Keys::savedSceneName.set(sceneName);
}

engine::Time::WallClock::time_point PlayerModel::getInstallDate() {
    // Only a missing or unreadable text gets past this line; the date written below then makes
    // later calls return here.
    if (auto stored = parseInstallDate(Keys::installDate.get())) return *stored;
    auto now = std::chrono::floor<std::chrono::seconds>(engine::Time::now());
    Keys::installDate.set(formatInstallDate(now));
    return now;
}

void PlayerModel::earnCurrency(int value, Enums::Currency currency) {
    switch (currency) {
        // The cast comes before the addition so that the sum is formed in 64 bits; adding two ints
        // first could overflow before saturate sees the result.
        case Enums::Currency::Diamond: setDiamond(saturate(static_cast<long long>(diamond()) + value)); break;
        case Enums::Currency::Money: setMoney(saturate(static_cast<long long>(money()) + value)); break;
    }
}

bool PlayerModel::spendMoney(int value) {
    int balance = money();
    // A price equal to the balance is accepted: 300 spent from 300 leaves 0. Past this test the
    // difference cannot be negative.
    if (balance < value) return false;
    setMoney(saturate(static_cast<long long>(balance) - value));
    return true;
}

bool PlayerModel::spendDiamond(int value) {
    // Goes through diamond() and setDiamond(), so the cached balance and the stored one move
    // together.
    int balance = diamond();
    if (balance < value) return false;
    setDiamond(saturate(static_cast<long long>(balance) - value));
    return true;
}
