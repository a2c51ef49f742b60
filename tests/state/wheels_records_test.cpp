// The wheel catalogue, the pursuit records, the game-wide pause, units and interface sounds.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "pursuit/PolicePursuitManager.h"
#include "state/GameManager.h"
#include "state/PlayerModel.h"
#include "state/RecordsScript.h"
#include "state/SoundEffects.h"
#include "state/TimerUtil.h"
#include "state/UnitConverter.h"
#include "state/Wheels.h"
#include "state_fixture.h"

namespace {

using engine::Prefs;
using RT = RecordsScript::RecordType;
using DiskOrTyre = ChooseDisksAndTyres::DiskOrTyre;

// Exercises the state singletons through their public calls and then looks at the preference keys,
// audio log and time scale they change, so both the returned values and the stored form are
// pinned. The fixture adds nothing to StateTest. Order matters inside a test: building the wheel
// catalogue already writes purchases, a record goes under the difficulty set on GameManager
// beforehand, and a sound reaches the SoundEffects object created last.
class StateServicesTest : public StateTest {};

// ---- wheel catalogue ----

TEST_F(StateServicesTest, CatalogueListsFortyThreeDisksAndSixTyresInIndexOrder) {
    const Wheels& w = Wheels::Instance();
    ASSERT_EQ(w.disks.size(), 43u);
    ASSERT_EQ(w.tyres.size(), 6u);
    int i = 0;
    for (const auto& [name, disk] : w.disks) {
        // The names are numbers held as text, so a container sorted by name would put "10" before
        // "2" and fail here. The catalogue has to keep numeric order.
        EXPECT_EQ(name, std::to_string(i));
        EXPECT_EQ(disk->wheelIndex, i);
        ++i;
    }
    std::set<std::string> tyreNames;
    i = 0;
    for (const auto& [name, tyre] : w.tyres) {
        EXPECT_EQ(name, w.tyreNames[static_cast<std::size_t>(i)]);
        EXPECT_EQ(tyre->wheelIndex, i);
        // Both kinds store a purchase under the name followed by "buyed", so a shared name would
        // let buying a disk unlock a tyre.
        EXPECT_EQ(w.disks.find(name), nullptr) << "tyre and disk purchase keys must not collide";
        tyreNames.insert(name);
        ++i;
    }
    EXPECT_EQ(tyreNames.size(), 6u);

    struct Spot {
        DiskOrTyre kind;
        int index, price, spring, damper;
        const char *icon, *part;
    };
    // Spot checks from both ends and the middle of each list. Prices, spring and damper follow no
    // formula by index, so a row shifted by one shows up here.
    for (const Spot s : {Spot{DiskOrTyre::Disk, 10, 2000, 6512, 680, "Wheels/Sprites/Disk10", "Wheels/Moulds/Disk_10"},
                         Spot{DiskOrTyre::Disk, 0, 500, 1000, 236, "Wheels/Sprites/Disk0", "Wheels/Moulds/Disk_0"},
                         Spot{DiskOrTyre::Disk, 3, 1000, 6512, 135, "Wheels/Sprites/Disk3", "Wheels/Moulds/Disk_3"},
                         Spot{DiskOrTyre::Disk, 42, 9300, 6512, 680, "Wheels/Sprites/Disk42", "Wheels/Moulds/Disk_42"},
                         Spot{DiskOrTyre::Tyre, 1, 6000, 6530, 650, "Wheels/Sprites/Tyre1", "Wheels/Moulds/Tyre_1"},
                         Spot{DiskOrTyre::Tyre, 3, 15000, 6512, 135, "Wheels/Sprites/Tyre3", "Wheels/Moulds/Tyre_3"},
                         Spot{DiskOrTyre::Tyre, 5, 200, 6512, 680, "Wheels/Sprites/Tyre5", "Wheels/Moulds/Tyre_5"}}) {
        auto list = w.getDiskorWheel(s.kind);
        ASSERT_EQ(list.size(), s.kind == DiskOrTyre::Disk ? 43u : 6u);
        // The position in the list equals wheelIndex, which is what makes begin() + index the
        // right entry. The size is asserted first so that the offset stays in range.
        auto it = list.begin() + s.index;
        const Wheel& e = *it->second;
        EXPECT_EQ(e.wheelIndex, s.index);
        EXPECT_EQ(e.Price, s.price) << e.Name;
        EXPECT_EQ(e.Spring, s.spring) << e.Name;
        EXPECT_EQ(e.Damper, s.damper) << e.Name;
        EXPECT_EQ(e.iconPath, s.icon);
        EXPECT_EQ(e.wheelObjectPath, s.part);
        EXPECT_EQ(e.currencyType, Enums::Currency::Money);
    }
    // A value that is neither kind yields an empty list, not one of the two catalogues.
    EXPECT_TRUE(w.getDiskorWheel(static_cast<DiskOrTyre>(2)).empty());
}

TEST_F(StateServicesTest, BuildingTheCatalogueMarksTheFirstTwoOfEachBought) {
    // Has to come before the first Instance() call, because building the catalogue is what writes
    // the key.
    EXPECT_FALSE(Prefs::hasKey("0buyed"));
    Wheels& w = Wheels::Instance();
    // A copy, since it is read again after restart(), where the catalogue is fetched anew and w is
    // no longer used.
    const auto tyreNames = w.tyreNames;
    // The default of -1 tells a missing key from a stored 0.
    for (const std::string& name : {std::string("0"), std::string("1"), w.tyreNames[0], w.tyreNames[1]})
        EXPECT_EQ(Prefs::getInt(name + "buyed", -1), 1) << name;
    // A wheel not yet bought has no key at all, so absence has to read as not bought.
    for (const std::string& name : {std::string("2"), std::string("42"), w.tyreNames[2], w.tyreNames[5]})
        EXPECT_FALSE(Prefs::hasKey(name + "buyed")) << name;

    // find() returns a pointer to the stored wheel pointer, null for an unknown name, hence the
    // double dereference.
    Wheel& disk7 = **w.disks.find("7");
    EXPECT_FALSE(disk7.IsBuyed());
    disk7.setIsBuyed(true);
    EXPECT_EQ(Prefs::getInt("7buyed"), 1);
    // Looks the wheel up by the other route, which must agree with the purchase made through
    // disks.
    EXPECT_TRUE((*w.getDiskorWheel(DiskOrTyre::Disk).find("7"))->IsBuyed());

    // A fresh store after a reset gets the free wheels again when the catalogue is rebuilt.
    restart();
    // The store is emptied before the next Instance() call. Done after it, the deletion would also
    // remove the purchases that the rebuild writes.
    Prefs::deleteAll();
    EXPECT_TRUE((*Wheels::Instance().tyres.find(tyreNames[1]))->IsBuyed());
    EXPECT_FALSE((*Wheels::Instance().disks.find("7"))->IsBuyed());
}

// ---- records ----

TEST_F(StateServicesTest, EmptyRecordsPanelShowsZerosAndTheDifficultysPoliceStart) {
    // No run is registered in this test, so the panel shows the starting records: one police car
    // on Easy and Normal, four on Hard, zero for the rest.
    for (auto [difficulty, police] : {std::pair{Enums::PursuitType::Easy, "0001"}, std::pair{Enums::PursuitType::Normal, "0001"},
                                      std::pair{Enums::PursuitType::Hard, "0004"}}) {
        GameManager::Instance().setPursuitType(difficulty);
        Records panel;
        RecordsScript::Instance().initRecordsPopUp(&panel);
        EXPECT_EQ(panel.level, "0000");
        EXPECT_EQ(panel.earnedMoney, "0000");
        EXPECT_EQ(panel.passedDistance, "0000");
        EXPECT_EQ(panel.passedTime, "00:00");
        EXPECT_EQ(panel.policeCarsCount, police) << Enums::toString(difficulty);
    }
    // A null panel is accepted; the check is that the call returns.
    RecordsScript::Instance().initRecordsPopUp(nullptr);
}

TEST_F(StateServicesTest, RecordFormats) {
    struct TimeCase {
        float seconds;
        const char* text;
    };
    // Seconds are cut, not rounded, and minutes run on past an hour: 125.9 becomes 125, which is 2
    // * 60 + 5, and 3605.2 gives 60:05. Negative and NaN times fall back to zero.
    for (const TimeCase c : {TimeCase{125.9f, "02:05"}, TimeCase{6000.0f, "100:00"}, TimeCase{59.9f, "00:59"},
                             TimeCase{3605.2f, "60:05"}, TimeCase{0.0f, "00:00"}, TimeCase{60.0f, "01:00"},
                             TimeCase{-3.5f, "00:00"}, TimeCase{std::nanf(""), "00:00"}})
        EXPECT_EQ(RecordsScript::formatTime(c.seconds), c.text) << c.seconds;
    struct CountCase {
        int value;
        const char* text;
    };
    // Four digits are a minimum width, with the sign outside them, so -5 takes five characters and
    // 12345 is not cut. The smallest int has no positive counterpart, so formatting that negates
    // the value first would overflow on it.
    for (const CountCase c : {CountCase{0, "0000"}, CountCase{3, "0003"}, CountCase{12345, "12345"}, CountCase{-5, "-0005"},
                              CountCase{std::numeric_limits<int>::min(), "-2147483648"}})
        EXPECT_EQ(RecordsScript::formatCount(c.value), c.text) << c.value;
    struct DistanceCase {
        float km;
        const char* text;
    };
    // Whole kilometres, with halves going to the even neighbour: 2.5 gives 2 while 3.5 gives 4.
    // NaN has no integer value and must be caught before the conversion.
    for (const DistanceCase c : {DistanceCase{2.5f, "0002"}, DistanceCase{3.5f, "0004"}, DistanceCase{1234.4f, "1234"},
                                 DistanceCase{0.49f, "0000"}, DistanceCase{10.0f, "0010"}, DistanceCase{std::nanf(""), "0000"}})
        EXPECT_EQ(RecordsScript::formatDistance(c.km), c.text) << c.km;
}

TEST_F(StateServicesTest, RecordsRiseOnlyByStrictlyGreaterRunsPerCarAndDifficulty) {
    RecordsScript& r = RecordsScript::Instance();
    GameManager::Instance().setPursuitType(Enums::PursuitType::Easy);
    // The first five fields are the run handed in, the last five the records expected after it.
    // Records carry over from row to row, so the order of the rows matters.
    struct Run {
        float time;
        int level, police;
        float km;
        int money;
        float bestTime;
        int bestLevel, bestPolice;
        float bestKm;
        int bestMoney;
    };
    const std::vector<Run> runs = {
        {125.9f, 2, 1, 3.2f, 900, 125.9f, 2, 1, 3.2f, 900},    // police 1 equals the starting record: unchanged
        {100.0f, 3, 4, 3.2f, 900, 125.9f, 3, 4, 3.2f, 900},    // equal distance and money keep theirs
        {125.9f, 1, 2, 10.0f, 1500, 125.9f, 3, 4, 10.0f, 1500},
    };
    for (const Run& run : runs) {
        r.registerRecords("Jeep Wrangler", run.time, run.level, run.police, run.km, run.money);
        // The row is recognised by its address, which works because the loop takes references into
        // the vector. The police record still reads 1 below without a key, as that is the Easy
        // start.
        if (&run == &runs.front()) {
            EXPECT_FALSE(Prefs::hasKey("Jeep Wrangler_Max_Police_Cars_Count_Easy")) << "an equal value is not stored";
        }
        EXPECT_FLOAT_EQ(std::get<float>(r.record(RT::passedTime, "Jeep Wrangler")), run.bestTime);
        EXPECT_EQ(std::get<int>(r.record(RT::level, "Jeep Wrangler")), run.bestLevel);
        EXPECT_EQ(std::get<int>(r.record(RT::policeCarsCount, "Jeep Wrangler")), run.bestPolice);
        EXPECT_FLOAT_EQ(std::get<float>(r.record(RT::passedDistance, "Jeep Wrangler")), run.bestKm);
        EXPECT_EQ(std::get<int>(r.record(RT::money, "Jeep Wrangler")), run.bestMoney);
    }
    // Pins the key layout of car, record and difficulty. Changing any part of it would leave
    // players' saved records unread.
    EXPECT_FLOAT_EQ(Prefs::getFloat("Jeep Wrangler_Max_Passed_Time_Easy"), 125.9f);
    EXPECT_EQ(Prefs::getInt("Jeep Wrangler_Max_Passed_Level_Easy"), 3);
    EXPECT_EQ(Prefs::getInt("Jeep Wrangler_Max_Police_Cars_Count_Easy"), 4);
    EXPECT_FLOAT_EQ(Prefs::getFloat("Jeep Wrangler_Max_Passed_Distance_Easy"), 10.0f);
    EXPECT_EQ(Prefs::getInt("Jeep Wrangler_Max_Earned_Money_Easy"), 1500);

    Records easy;
    r.initRecordsPopUp(&easy);
    // The same bests through the panel's formats: 125.9 s is cut to 02:05 and 10.0 km is padded to
    // 0010.
    EXPECT_EQ(easy.passedTime, "02:05");
    EXPECT_EQ(easy.level, "0003");
    EXPECT_EQ(easy.policeCarsCount, "0004");
    EXPECT_EQ(easy.passedDistance, "0010");
    EXPECT_EQ(easy.earnedMoney, "1500");

    // Hard has records of its own; a run of 3 police cars does not beat its start of 4.
    GameManager::Instance().setPursuitType(Enums::PursuitType::Hard);
    r.registerRecords("Jeep Wrangler", 30.0f, 1, 3, 0.5f, 100);
    Records hard;
    r.initRecordsPopUp(&hard);
    EXPECT_EQ(hard.passedTime, "00:30");
    EXPECT_EQ(hard.policeCarsCount, "0004");
    EXPECT_FALSE(Prefs::hasKey("Jeep Wrangler_Max_Police_Cars_Count_Hard"));
    // The Hard run reached level 1 under its own key, so the Easy best of 3 stands.
    EXPECT_EQ(Prefs::getInt("Jeep Wrangler_Max_Passed_Level_Easy"), 3);

    // Another car's records are its own.
    EXPECT_EQ(std::get<int>(r.record(RT::level, "Kestrel GT")), 0);
}

TEST_F(StateServicesTest, RecordsOfARunGoToThePursuitsCar) {
    // The run's car is the car selected when the run began, not the one selected now.
    PlayerModel::instance().setSelectedCar("Vortex R");
    PolicePursuitManager& run = PolicePursuitManager::Instance();
    // init() takes the selected car into currentCarName, so it must run before the selection
    // changes on the next line.
    run.init();
    PlayerModel::instance().setSelectedCar("Jeep Wrangler");
    RecordsScript::Instance().registerRecords(run.currentCarName, 61.0f, 2, 3, 1.5f, 700);
    // The test sets no difficulty, so the key ends in Easy, the one in force at the start.
    EXPECT_EQ(Prefs::getInt("Vortex R_Max_Passed_Level_Easy"), 2);
    EXPECT_FALSE(Prefs::hasKey("Jeep Wrangler_Max_Passed_Level_Easy"));
}

TEST_F(StateServicesTest, RecordIndexerTypesAndUnknownTypes) {
    RecordsScript& r = RecordsScript::Instance();
    const auto unknown = static_cast<RT>(5);
    // An unknown type answers with an int of -1, which no count of a real run would give.
    EXPECT_EQ(std::get<int>(r.record(unknown, "Jeep Wrangler")), -1);
    // Writing an unknown type must simply return; the known records are checked after it.
    r.setRecord(unknown, "Jeep Wrangler", 9);
    r.setRecord(RT::level, "Jeep Wrangler", 2.5f);         // rounded half to even
    r.setRecord(RT::passedDistance, "Jeep Wrangler", 7);   // widened
    EXPECT_EQ(std::get<int>(r.record(RT::level, "Jeep Wrangler")), 2);
    EXPECT_FLOAT_EQ(std::get<float>(r.record(RT::passedDistance, "Jeep Wrangler")), 7.0f);
    // These two records were not set, so the alternative held depends on the record type and not
    // on a stored value. Callers rely on that, since std::get on the wrong alternative throws.
    EXPECT_TRUE(std::holds_alternative<float>(r.record(RT::passedTime, "Jeep Wrangler")));
    EXPECT_TRUE(std::holds_alternative<int>(r.record(RT::money, "Jeep Wrangler")));
}

// ---- pause, units ----

TEST_F(StateServicesTest, PauseAndReleaseDoNotStackAndKeepAMutedPlayerMuted) {
    // startScale and muted are set up before ops runs; scale and audioPaused are what must hold
    // after it.
    struct Case {
        const char* name;
        bool muted;
        float startScale;
        std::function<void()> ops;
        float scale;
        bool audioPaused;
    };
    // The time scale decides whether a call acts: pause() is ignored at 0 and release() at 1.
    // Release goes to 1 and not to the earlier scale, so slow motion at 0.2 ends at 1.0. The rows
    // where nothing should happen start with audio in the state the call would otherwise change.
    const std::vector<Case> cases = {
        {"pause twice, release once", false, 1.0f, [] { TimerUtil::pause(); TimerUtil::pause(); TimerUtil::release(); }, 1.0f, false},
        {"release while muted", true, 1.0f, [] { TimerUtil::pause(); TimerUtil::release(); }, 1.0f, true},
        {"pause from slow motion", false, 0.2f, [] { TimerUtil::pause(); }, 0.0f, true},
        {"release from slow motion", false, 0.2f, [] { engine::Audio::setPaused(true); TimerUtil::release(); }, 1.0f, false},
        {"release when running does nothing", false, 1.0f, [] { engine::Audio::setPaused(true); TimerUtil::release(); }, 1.0f, true},
        {"pause when paused does nothing", false, 0.0f, [] { TimerUtil::pause(); }, 0.0f, false},
    };
    for (const Case& c : cases) {
        // The reset comes first so that it cannot undo the mute and time scale set for the case.
        engine::Engine::reset();
        engine::Audio::setPaused(false);
        PlayerModel::instance().setSoundOFF(c.muted);
        engine::Time::setTimeScale(c.startScale);
        c.ops();
        EXPECT_FLOAT_EQ(engine::Time::timeScale(), c.scale) << c.name;
        // paused() follows the time scale and not the audio: after a release while muted the audio
        // is still paused, yet the game is not.
        EXPECT_EQ(TimerUtil::paused(), c.scale == 0.0f) << c.name;
        EXPECT_EQ(engine::Audio::paused(), c.audioPaused) << c.name;
    }
    // Some cases end with audio paused, which should not carry over into later tests.
    engine::Audio::setPaused(false);
}

TEST(UnitConverterTest, WorldUnitsToKilometresAndMiles) {
    // The world unit is the metre.
    EXPECT_FLOAT_EQ(UnitConverter::distanceTo(4000.0f, Enums::SpeedType::KMH), 4.0f);
    EXPECT_FLOAT_EQ(UnitConverter::distanceTo(1609.344f, Enums::SpeedType::MILE), 1.0f);
    // A speed type outside the named ones is converted as miles: 3218.688 / 1609.344 = 2.
    EXPECT_FLOAT_EQ(UnitConverter::distanceTo(3218.688f, static_cast<Enums::SpeedType>(5)), 2.0f);
    EXPECT_FLOAT_EQ(UnitConverter::distanceTo(0.0f, Enums::SpeedType::KMH), 0.0f);
}

// ---- interface sounds ----

int playedOn(const std::string& object, const std::string& clip, bool audible) {
    int n = 0;
    // The comparisons yield one bool, added as 0 or 1. An entry logged as inaudible is not counted
    // when audible ones are asked for, so a play swallowed by the pause shows up as a missing
    // count.
    for (const auto& p : engine::Audio::played()) n += p.source == object && p.clip == clip && p.oneShot && p.audible == audible;
    return n;
}

TEST_F(StateServicesTest, InterfaceSoundsPlayThroughThePauseButNotForAMutedPlayer) {
    auto& go = engine::GameObject::create("Sounds");
    auto& sounds = go.addComponent<SoundEffects>();
    ASSERT_EQ(SoundEffects::instance(), &sounds);
    ASSERT_TRUE(sounds.audioSource) << "a source is added when the object has none";
    // This flag is what lets clicks through while TimerUtil::pause() holds the audio listener.
    EXPECT_TRUE(sounds.audioSource->ignoreListenerPause);
    for (const auto& clip : {sounds.nfsClick, sounds.buttonClick2, sounds.buttonClickFail, sounds.collectCoin})
        ASSERT_TRUE(clip && !clip->samples.empty());

    SoundEffects::playSound(sounds.buttonClick2);
    TimerUtil::pause();
    // Played after the pause, as is the next one, which goes through the member function instead
    // of the static one.
    SoundEffects::playSound(sounds.buttonClickFail);
    sounds.playSoundInspector(sounds.nfsClick);
    EXPECT_EQ(playedOn("Sounds", SoundEffects::buttonClick2Path, true), 1);
    EXPECT_EQ(playedOn("Sounds", SoundEffects::buttonClickFailPath, true), 1) << "heard on the pause menu";
    EXPECT_EQ(playedOn("Sounds", SoundEffects::nfsClickPath, true), 1);

    PlayerModel::instance().setSoundOFF(true);
    // Empties the log of the three earlier plays, so that any entry found below came after muting.
    engine::Audio::clearPlayed();
    SoundEffects::playSound(sounds.collectCoin);
    sounds.playSoundInspector(sounds.buttonClick2);
    EXPECT_TRUE(engine::Audio::played().empty()) << "a muted player hears no clicks";
    // A null clip is ignored without a crash.
    SoundEffects::playSound(nullptr);
    engine::Audio::setPaused(false);
}

TEST_F(StateServicesTest, TheLatestSoundObjectIsTheSharedOneAndAGoneOneIsSilent) {
    auto& first = engine::GameObject::create("First");
    // The source is added before SoundEffects, which looks for one when it is itself added.
    auto& source = first.addComponent<engine::AudioSource>();
    auto& a = first.addComponent<SoundEffects>();
    EXPECT_EQ(a.audioSource.get(), &source) << "the object's own source is taken";
    EXPECT_FALSE(engine::Log::contains("Multiple instances of SoundEffects!"));

    auto& second = engine::GameObject::create("Second");
    auto& b = second.addComponent<SoundEffects>();
    EXPECT_TRUE(engine::Log::contains("Multiple instances of SoundEffects!"));
    EXPECT_EQ(SoundEffects::instance(), &b);
    SoundEffects::playSound(b.collectCoin);
    EXPECT_EQ(playedOn("Second", SoundEffects::collectCoinPath, true), 1);

    second.destroy();
    // A frame runs before the check so that the destruction has taken effect.
    frames(1);
    // The shared pointer becomes null and does not fall back to the first object, which still
    // exists.
    EXPECT_EQ(SoundEffects::instance(), nullptr);
    engine::Audio::clearPlayed();
    // The clip is valid and its object alive, but the static call plays through the shared
    // instance, and there is none.
    SoundEffects::playSound(a.collectCoin);
    EXPECT_TRUE(engine::Audio::played().empty());

    // The warning caused by the second object would otherwise still be found below.
    engine::Log::clearRecent();
    engine::GameObject::create("Third").addComponent<SoundEffects>();
    EXPECT_FALSE(engine::Log::contains("Multiple instances of SoundEffects!")) << "a destroyed one is no rival";
}

}  // namespace
