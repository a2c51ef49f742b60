// The player's profile and the game state on a real store: fresh-install defaults, write-through
// across a restart, the caches, guarded spending, the high score, the world name, the install
// date, the selected car's data and the per-drive reset.
#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <functional>
#include <locale>
#include <string>
#include <vector>

#include "platform/render.h"
#include "state/CarData.h"
#include "state/GameData.h"
#include "state/GameManager.h"
#include "state/PlayerData.h"
#include "state/PlayerModel.h"
#include "state_fixture.h"

namespace {

using engine::Prefs;
using Keys = PlayerModel::Keys;

PlayerModel& profile() { return PlayerModel::instance(); }
GameManager& state() { return GameManager::Instance(); }

class ProfileTest : public StateTest {};

// All the reads come first and the store is inspected last, so a getter that saved its default
// would be caught. Saving it would freeze that default for the player even if the game's default
// changed later.
TEST_F(ProfileTest, FreshInstallReadsTheDefaultsAndWritesNothing) {
    PlayerModel& p = profile();
    EXPECT_EQ(p.money(), 50000);
    EXPECT_EQ(p.diamond(), 50);
    EXPECT_EQ(p.SelectedCar(), "Jeep Wrangler");
    EXPECT_EQ(p.Character(), "Takashi");
    EXPECT_EQ(p.Quality(), Enums::Quality::Medium);
    EXPECT_EQ(static_cast<int>(p.Quality()), 2);
    EXPECT_EQ(p.ControlType(), "LR");
    EXPECT_EQ(p.KmMile(), 0);
    EXPECT_FALSE(p.soundOFF());
    EXPECT_EQ(p.lastCoosedSceneIndex(), 0);
    EXPECT_EQ(p.dayAndNightMode(), "Day");
    EXPECT_EQ(p.PlayerName(), "");
    EXPECT_FALSE(p.isNameSet());
    EXPECT_EQ(p.SelectedCarIndexInMenu(), 0);
    EXPECT_EQ(p.highScore(), 0);
    EXPECT_EQ(state().pursuitType(), Enums::PursuitType::Easy);

    // The pursuit type's key is spelled out because it belongs to the game manager and is not
    // taken from the profile's key list. A setting added to the profile is covered only once its
    // key is added here.
    for (const char* key : std::initializer_list<const char*>{Keys::money, Keys::diamond, Keys::selectedCar, Keys::character, Keys::quality,
                            Keys::controlType, Keys::kmMile, Keys::soundOff, Keys::sceneIndex, Keys::dayAndNight,
                            Keys::playerName, Keys::isNameSet, Keys::carMenuIndex, Keys::highScore,
                            "cached_pursuit_type"})
        EXPECT_FALSE(Prefs::hasKey(key)) << key << " was written by a read";
}

TEST_F(ProfileTest, AnUnchosenQualityIsLowOnlyUnderASoftwareRenderer) {
    struct Case {
        bool software;
        bool chosen;  ///< the player picked High
        Enums::Quality expected;
    };
    const Case cases[] = {
        {false, false, Enums::Quality::Medium},
        {true, false, Enums::Quality::Low},
        {true, true, Enums::Quality::High},
        {false, true, Enums::Quality::High},
    };
    for (const Case& c : cases) {
        // The cases share one store, so the choice made by the previous case has to go first.
        // Nothing resets the profile in between, which means the quality must be looked up again
        // on each read for these cases to hold.
        Prefs::deleteKey(Keys::quality);
        if (c.chosen) profile().setQuality(Enums::Quality::High);
        engine::QualitySettings::setSoftwareRendered(c.software);
        EXPECT_EQ(profile().Quality(), c.expected) << "software " << c.software << ", chosen " << c.chosen;
        // The stored key must exist exactly when the player chose. If the low default were saved
        // under a software renderer, it would look like a choice and stay in force after a move to
        // real graphics hardware.
        EXPECT_EQ(Prefs::hasKey(Keys::quality), c.chosen) << "reading the quality stored it";
    }
    // The renderer flag is set globally and not through the profile, so it is put back for
    // whatever runs next.
    engine::QualitySettings::setSoftwareRendered(false);
}

TEST_F(ProfileTest, EverySettingIsStoredAtOnceAndSurvivesARestart) {
    struct Case {
        const char* name;
        std::function<void()> write;
        std::function<bool()> readsBack;
    };
    PlayerModel& p = profile();
    // Each value differs from what a fresh profile returns, such as 123 money against the default
    // 50000. A row that used the default would pass even if its write were lost.
    const std::vector<Case> cases = {
        {"Character", [&] { p.setCharacter("Amara"); }, [&] { return p.Character() == "Amara"; }},
        {"SelectedCar", [&] { p.setSelectedCar("Kestrel GT"); }, [&] { return p.SelectedCar() == "Kestrel GT"; }},
        {"SelectedCarIndexInMenu", [&] { p.setSelectedCarIndexInMenu(4); }, [&] { return p.SelectedCarIndexInMenu() == 4; }},
        {"Quality", [&] { p.setQuality(Enums::Quality::Ultra); }, [&] { return p.Quality() == Enums::Quality::Ultra; }},
        {"ControlType", [&] { p.setControlType("Gyroscope"); }, [&] { return p.ControlType() == "Gyroscope"; }},
        {"PlayerName", [&] { p.setPlayerName("Night Owl"); }, [&] { return p.PlayerName() == "Night Owl"; }},
        {"KmMile", [&] { p.setKmMile(1); }, [&] { return p.KmMile() == 1; }},
        {"lastCoosedSceneIndex", [&] { p.setLastCoosedSceneIndex(3); }, [&] { return p.lastCoosedSceneIndex() == 3; }},
        {"isNameSet", [&] { p.setIsNameSet(true); }, [&] { return p.isNameSet(); }},
        {"soundOFF", [&] { p.setSoundOFF(true); }, [&] { return p.soundOFF(); }},
        {"dayAndNightMode", [&] { p.setDayAndNightMode("Night"); }, [&] { return p.dayAndNightMode() == "Night"; }},
        {"money", [&] { p.setMoney(123); }, [&] { return p.money() == 123; }},
        {"diamond", [&] { p.setDiamond(7); }, [&] { return p.diamond() == 7; }},
        {"savedPositionSceneName", [&] { p.setSavedPositionSceneName("Arena"); },
         [&] { return p.savedPositionSceneName() == "Arena"; }},
        {"pursuitType", [&] { state().setPursuitType(Enums::PursuitType::Hard); },
         [&] { return state().pursuitType() == Enums::PursuitType::Hard; }},
    };
    // Everything is written before anything is read. If two settings shared a key, the later write
    // would overwrite the earlier one and the earlier row would fail, which checking them one by
    // one would not show.
    for (const Case& c : cases) c.write();
    // The restart resets the engine and reopens the store file, so the values can only come from
    // disk. The lambdas still use the profile reference taken before it, so the profile object has
    // to outlive a reset.
    restart();
    for (const Case& c : cases) EXPECT_TRUE(c.readsBack()) << c.name;
}

TEST_F(ProfileTest, SelectedCarAndDiamondsAreCachedButTheCharacterIsNot) {
    PlayerModel& p = profile();
    // These first reads are what fill the caches. Without them the direct writes below would be
    // picked up by the first real read and the test would show nothing about caching.
    ASSERT_EQ(p.SelectedCar(), "Jeep Wrangler");
    ASSERT_EQ(p.diamond(), 50);
    ASSERT_EQ(p.Character(), "Takashi");
    // Another writer of the keys (the character chooser writes "character" directly).
    Prefs::setString(Keys::selectedCar, "Vortex R");
    Prefs::setInt(Keys::diamond, 999);
    Prefs::setString(Keys::character, "Lucia");
    EXPECT_EQ(p.SelectedCar(), "Jeep Wrangler");
    EXPECT_EQ(p.diamond(), 50);
    EXPECT_EQ(p.Character(), "Lucia");
    // Money is never cached.
    Prefs::setInt(Keys::money, 10);
    // Code that writes a key directly is therefore seen at once for money and the character, but
    // not for the selected car or diamonds. Those two must be changed through the profile's
    // setters while the game runs.
    EXPECT_EQ(p.money(), 10);
}

TEST_F(ProfileTest, SpendingIsGuardedAndEarningGoesThroughTheSetters) {
    struct Case {
        const char* name;
        Enums::Currency currency;
        int start;
        std::function<bool(PlayerModel&)> op;  ///< returns the operation's result (true for earnings)
        bool ok;
        int after;
    };
    // The contracts object is given no profile, yet its rows below change the money read through
    // the profile. Both work on the same balance.
    Vantori::PlayerData contracts;
    // Spending is allowed down to exactly 0 and refused as a whole beyond that: 101 from 100
    // leaves 100. Earning has no such floor, so 100 plus -130 gives -30. At the top it stops at
    // the limit: INT_MAX - 10 plus 1000 becomes INT_MAX instead of overflowing. An unknown
    // currency leaves the money unchanged.
    const std::vector<Case> cases = {
        {"spend all money", Enums::Currency::Money, 100, [](PlayerModel& p) { return p.spendMoney(100); }, true, 0},
        {"spend one too many", Enums::Currency::Money, 100, [](PlayerModel& p) { return p.spendMoney(101); }, false, 100},
        {"spend all diamonds", Enums::Currency::Diamond, 5, [](PlayerModel& p) { return p.spendDiamond(5); }, true, 0},
        {"spend a diamond too many", Enums::Currency::Diamond, 5, [](PlayerModel& p) { return p.spendDiamond(6); }, false, 5},
        {"earn money", Enums::Currency::Money, 100, [](PlayerModel& p) { p.earnCurrency(50, Enums::Currency::Money); return true; }, true, 150},
        {"earn negative money", Enums::Currency::Money, 100, [](PlayerModel& p) { p.earnCurrency(-130, Enums::Currency::Money); return true; }, true, -30},
        {"earn diamonds", Enums::Currency::Diamond, 5, [](PlayerModel& p) { p.earnCurrency(3, Enums::Currency::Diamond); return true; }, true, 8},
        {"unknown currency", Enums::Currency::Money, 100, [](PlayerModel& p) { p.earnCurrency(50, static_cast<Enums::Currency>(7)); return true; }, true, 100},
        {"earning saturates", Enums::Currency::Money, INT_MAX - 10, [](PlayerModel& p) { p.earnCurrency(1000, Enums::Currency::Money); return true; }, true, INT_MAX},
        {"contracts earn", Enums::Currency::Money, 100, [&](PlayerModel&) { contracts.earnMoney(25); return true; }, true, 125},
        {"contracts spend", Enums::Currency::Money, 100, [&](PlayerModel&) { return contracts.spendMoney(100); }, true, 0},
        {"contracts spend too much", Enums::Currency::Money, 99, [&](PlayerModel&) { return contracts.spendMoney(100); }, false, 99},
    };
    PlayerModel& p = profile();
    for (const Case& c : cases) {
        bool money = c.currency == Enums::Currency::Money;
        // The start amount goes through the setters because diamonds are cached. A direct write to
        // the store would leave the balance of the previous row in the cache.
        if (money) p.setMoney(c.start);
        else p.setDiamond(c.start);
        EXPECT_EQ(c.op(p), c.ok) << c.name;
        EXPECT_EQ(money ? p.money() : p.diamond(), c.after) << c.name;
        // The getter alone could answer from a cache, so the stored number is compared as well.
        // This also proves that a refused purchase left the store untouched.
        EXPECT_EQ(money ? Prefs::getInt(Keys::money) : Prefs::getInt(Keys::diamond), c.after) << c.name << " (stored)";
    }
}

TEST_F(ProfileTest, HighScoreFollowsTheBestOneWayScoreAndNeverFalls) {
    struct Case {
        int oneWay, high, expected;
        bool written;
    };
    // Starting each row from an empty store keeps the scores independent. With 120 one-way against
    // a high score of 80, reading returns 120 and also stores it. With 80 against 120 the stored
    // 120 stays.
    for (const Case c : {Case{120, 80, 120, true}, Case{80, 120, 120, false}, Case{50, 50, 50, false}}) {
        Prefs::deleteAll();
        Prefs::setInt(Keys::bestScoreOneWay, c.oneWay);
        Prefs::setInt(Keys::highScore, c.high);
        EXPECT_EQ(profile().highScore(), c.expected) << c.oneWay << " / " << c.high;
        EXPECT_EQ(Prefs::getInt(Keys::highScore), c.written ? c.oneWay : c.high);
    }
    Prefs::deleteAll();
    // With neither score stored, the result is 0 and reading it creates no key.
    EXPECT_EQ(profile().highScore(), 0);
    EXPECT_FALSE(Prefs::hasKey(Keys::highScore));
}

TEST_F(ProfileTest, WorldNameDefaultsToTheChosenWorldThenTheDriveControllersWorld) {
    struct Case {
        const char* name;
        std::string chosen;      ///< GameManager::choosedSceneName
        bool drive;              ///< a drive controller is running
        Enums::Scenes driveWorld;
        std::string stored;      ///< "" = nothing stored
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"nothing at all", "", false, Enums::Scenes::ModernCity, "", "ModernCity"},
        {"drive controller's world", "", true, Enums::Scenes::Winterpark, "", "Winterpark"},
        {"chosen world wins over the drive's", "SanFrancisco", true, Enums::Scenes::GTA, "", "SanFrancisco"},
        {"stored world wins", "SanFrancisco", true, Enums::Scenes::GTA, "Arena", "Arena"},
        {"stored world without a choice", "", true, Enums::Scenes::GTA, "Online", "Online"},
    };
    for (const Case& c : cases) {
        // The reset clears the chosen world and the drive handle of the previous row, and the
        // deletion clears its stored world. Either one left over would outrank what the next row
        // sets up.
        engine::Engine::reset();
        Prefs::deleteAll();
        state().choosedSceneName = c.chosen;
        if (c.drive) {
            auto& drive = engine::GameObject::create("GameScript").addComponent<DriveStandIn>();
            drive.scenes = c.driveWorld;
            state().gameScript = drive;
        }
        // A row without a stored world skips the setter, because the case meant here is a missing
        // key and not a stored empty text.
        if (!c.stored.empty()) profile().setSavedPositionSceneName(c.stored);
        // The order of precedence is the stored world, then the chosen one, then the running
        // drive's, then ModernCity. In the third row SanFrancisco beats the drive's GTA; in the
        // fourth the stored Arena beats both.
        EXPECT_EQ(profile().savedPositionSceneName(), c.expected) << c.name;
    }
}

// ---- install date ----

using Clock = engine::Time::WallClock;

// Turns calendar fields into a clock time without going through the machine's time zone. For
// example, 2 January 1970 at 01:00:00 becomes 86400 + 3600 = 90000 seconds after the epoch.
// Earlier dates give negative values. The cast fits the sum to the clock's own tick length.
Clock::time_point utc(int y, unsigned mo, unsigned d, int h, int mi, int s, int ms = 0) {
    using namespace std::chrono;
    return Clock::time_point{duration_cast<Clock::duration>(sys_days{year{y} / mo / d}.time_since_epoch() + hours{h} +
                                                            minutes{mi} + seconds{s} + milliseconds{ms})};
}

TEST_F(ProfileTest, InstallDateIsFixedByTheFirstCallInAnInvariantForm) {
    engine::Time::setWallClockOverride(utc(2024, 5, 1, 12, 34, 56, 789));
    auto first = profile().getInstallDate();
    // The 789 milliseconds are gone already in the first answer. The stored text holds whole
    // seconds, so returning the untrimmed time would make the first call differ from all later
    // ones.
    EXPECT_EQ(first, utc(2024, 5, 1, 12, 34, 56));
    EXPECT_EQ(Prefs::getString(Keys::installDate), "2024-05-01T12:34:56Z");

    engine::Time::advanceWallClock(std::chrono::hours(24 * 40));
    EXPECT_EQ(profile().getInstallDate(), first);
    restart();
    // A clock years ahead makes a recomputed date obvious: only the value read back from the
    // reopened store can still equal the first one.
    engine::Time::setWallClockOverride(utc(2030, 1, 1, 0, 0, 0));
    EXPECT_EQ(profile().getInstallDate(), first);
}

TEST_F(ProfileTest, StoredInstallDatesParseExactlyOrAreReplaced) {
    struct Case {
        std::string stored;
        // Also decides what the store holds afterwards: a text that parses is left as it is, and
        // one that does not is overwritten with the current time.
        bool parses;
        Clock::time_point expected;
    };
    const auto now = utc(2025, 3, 9, 8, 7, 6);
    // The accepted rows include a real leap day and a date before 1970, whose negative clock value
    // must not be taken for a failure. The refused ones cover a leap day in 2023, hour 24, minute
    // 60, a trailing space and a sign in the year, which a plain number parser would accept as 24.
    const std::vector<Case> cases = {
        {"2019-12-31T23:59:59Z", true, utc(2019, 12, 31, 23, 59, 59)},
        {"2024-02-29T00:00:00Z", true, utc(2024, 2, 29, 0, 0, 0)},
        {"1969-07-20T20:17:40Z", true, utc(1969, 7, 20, 20, 17, 40)},
        {"", false, now},
        {"5/1/2024 12:34:56 PM", false, now},     // a default text form of one locale
        {"01.05.2024 12:34:56", false, now},      // and of another
        {"2024-05-01 12:34:56", false, now},
        {"2024-05-01T12:34:56", false, now},      // no zone
        {"2023-02-29T10:00:00Z", false, now},     // no such day
        {"2024-13-01T10:00:00Z", false, now},
        {"2024-05-01T24:00:00Z", false, now},
        {"2024-05-01T12:60:00Z", false, now},
        {"2024-05-01T12:34:56Z ", false, now},
        {"+024-05-01T12:34:56Z", false, now},
    };
    for (const Case& c : cases) {
        engine::Time::setWallClockOverride(now);
        // The text is written straight to the store with no restart between rows, so the date has
        // to be parsed anew on each call for the rows to be independent.
        Prefs::setString(Keys::installDate, c.stored);
        EXPECT_EQ(profile().getInstallDate(), c.expected) << '"' << c.stored << '"';
        EXPECT_EQ(Prefs::getString(Keys::installDate), c.parses ? c.stored : "2025-03-09T08:07:06Z")
            << '"' << c.stored << '"';
    }
}

/// Digits grouped by dots and a comma for the decimal point, as many locales write numbers.
struct GroupingPunct : std::numpunct<char> {
    // The grouping string "\1" makes groups of one digit, so a stream using this locale would
    // print 2024 as 2.0.2.4. That makes any locale-dependent formatting of the date show up in the
    // stored text.
    char do_decimal_point() const override { return ','; }
    char do_thousands_sep() const override { return '.'; }
    std::string do_grouping() const override { return "\1"; }
};

TEST_F(ProfileTest, InstallDateReadsBackUnderAnotherLocale) {
    engine::Time::setWallClockOverride(utc(2024, 11, 3, 1, 2, 3));
    // The new locale takes ownership of the facet, so nothing here deletes it. Streams created
    // from now on pick up the global locale, which is why it is installed before the first call
    // writes the date.
    std::locale previous = std::locale::global(std::locale(std::locale::classic(), new GroupingPunct));
    auto first = profile().getInstallDate();
    std::string text = Prefs::getString(Keys::installDate);
    // The date was written under the grouping locale and is read back under the classic one. This
    // is the case of a player who changes the system language between two runs.
    std::locale::global(std::locale::classic());
    restart();
    engine::Time::setWallClockOverride(utc(2026, 1, 1, 0, 0, 0));
    EXPECT_EQ(text, "2024-11-03T01:02:03Z");
    EXPECT_EQ(profile().getInstallDate(), first);
    // The checks above do not stop the test when they fail, so this line is still reached and
    // later tests get their own locale back.
    std::locale::global(previous);
}

// ---- game state ----

TEST_F(ProfileTest, CarDataFollowsTheSelectedCarAndRetriesUnknownCars) {
    // The selected car has not been set yet, so this is the fresh-install default. Asking again
    // must return the same object, not a second copy of it.
    auto jeep = state().carDataHolder();
    ASSERT_TRUE(jeep);
    EXPECT_EQ(jeep->carName, "Jeep Wrangler");
    EXPECT_EQ(state().carDataHolder(), jeep);

    // Changing the selection is enough: no reset or explicit reload is needed before the next call
    // returns the new car's data.
    profile().setSelectedCar("Kestrel GT");
    auto kestrel = state().carDataHolder();
    ASSERT_TRUE(kestrel);
    EXPECT_EQ(kestrel->carName, "Kestrel GT");

    profile().setSelectedCar("Prototype X");
    EXPECT_EQ(state().carDataHolder(), nullptr);
    auto prototype = std::make_shared<CarData>();
    prototype->carName = "Prototype X";
    // The asset appears under the path built from the folder and the car name, while the selection
    // stays the same. Had the earlier null been remembered for this car, the next call would still
    // return it.
    engine::Resources::putAsset("CarsData/Prototype X", prototype);
    EXPECT_EQ(state().carDataHolder(), prototype) << "an empty answer is not kept";
}

TEST_F(ProfileTest, ContractsAreOfferedOnlyInAFreeDriveWithAnOwnedCar) {
    struct Case {
        Enums::GameType type;
        const char* car;
        bool boughtInStore;
        bool expected;
    };
    const std::vector<Case> cases = {
        {Enums::GameType::Local, "Jeep Wrangler", false, true},  // owned from the start
        {Enums::GameType::Local, "Pica Hatch", false, false},
        {Enums::GameType::Local, "Pica Hatch", true, true},
        {Enums::GameType::Pursuit, "Jeep Wrangler", false, false},
        {Enums::GameType::Arena, "Jeep Wrangler", false, false},
        {Enums::GameType::Traffic, "Pica Hatch", true, false},
        {Enums::GameType::Local, "No Such Car", false, false},
    };
    auto registry = Vantori::GameData::instance();
    ASSERT_TRUE(registry);
    for (const Case& c : cases) {
        // Removes the purchase flag of the previous row; otherwise the Pica Hatch would stay
        // bought from its third row on. The selected car is set through the profile because its
        // cache does not notice the deletion.
        Prefs::deleteAll();
        state().gameType = c.type;
        profile().setSelectedCar(c.car);
        // The flag's key is the car name followed by the suffix, such as "Pica Hatch_bought_". The
        // Jeep needs no flag because its asset already marks it as owned.
        if (c.boughtInStore) Prefs::setInt(std::string(c.car) + "_bought_", 1);
        EXPECT_EQ(registry->isContractsModeActive(), c.expected) << Enums::toString(c.type) << " " << c.car;
    }
}

TEST_F(ProfileTest, InitValuesClearsThePerDriveFlagsOnly) {
    GameManager& g = state();
    auto& drive = engine::GameObject::create("GameScript").addComponent<DriveStandIn>();
    g.gameScript = drive;
    // Everything is moved away from its initial value first, both what should be cleared and what
    // should survive. A field left at its default would pass whichever group it was in.
    g.blockRaycast = g.buttonPressed = g.fromGameToGarage = g.pursuitLevelTimer = true;
    g.isShowingContracts = g.allowSetArenaBotTarget = true;
    g.health = 12.0f;
    GameManager::isTraffic = true;
    g.gamePhase = Enums::GamePhase::Started;
    g.gameType = Enums::GameType::Arena;
    g.choosedSceneName = "GTA";
    g.gameQuality = Enums::Quality::High;
    g.gameFinished = g.characterOutOfCar = g.isOnline = true;
    g.arenaPlatformId = 3;

    g.initValues();

    EXPECT_FALSE(g.blockRaycast || g.buttonPressed || g.fromGameToGarage || g.pursuitLevelTimer ||
                 g.isShowingContracts || g.allowSetArenaBotTarget || GameManager::isTraffic);
    // Health goes back to full, not to zero, and the phase to not started, so the next drive does
    // not begin damaged or already running.
    EXPECT_EQ(g.health, 100.0f);
    EXPECT_EQ(g.gamePhase, Enums::GamePhase::NotStarted);
    // From here on the values must survive: the mode, world, quality, drive handle and platform
    // are picked before a drive starts. The finished, out-of-car and online flags are kept too, so
    // code that needs them cleared must do so itself.
    EXPECT_EQ(g.gameType, Enums::GameType::Arena);
    EXPECT_EQ(g.choosedSceneName, "GTA");
    EXPECT_EQ(g.gameQuality, Enums::Quality::High);
    EXPECT_EQ(g.gameScript.get(), &drive);
    EXPECT_TRUE(g.gameFinished && g.characterOutOfCar && g.isOnline);
    EXPECT_EQ(g.arenaPlatformId, 3);
}

TEST_F(ProfileTest, LocalBehaviourIsFoundOnTheLocalVehicleOnly) {
    // Three stages are checked: no vehicle, a vehicle without the behaviour, and one with it. The
    // first two both give null, so callers have one case to test for and need not look at the
    // vehicle first.
    EXPECT_EQ(state().LocalBehaviourRefference<LocalBehaviourStandIn>(), nullptr);
    auto& car = engine::GameObject::create("Jeep Wrangler(Clone)");
    state().localVehicle = car;
    EXPECT_EQ(state().LocalBehaviourRefference<LocalBehaviourStandIn>(), nullptr);
    auto& behaviour = car.addComponent<LocalBehaviourStandIn>();
    EXPECT_EQ(state().LocalBehaviourRefference<LocalBehaviourStandIn>(), &behaviour);
}

TEST_F(ProfileTest, DeathActionReachesTheRunningDriveOnly) {
    state().doDeathAction();  // no drive: nothing happens
    auto& go = engine::GameObject::create("GameScript");
    auto& drive = go.addComponent<DriveStandIn>();
    state().gameScript = drive;
    state().doDeathAction();
    EXPECT_EQ(drive.levelFailedCalls, 1);
    // The object is destroyed and one frame is run before the next call. That call would reach a
    // dead component if the state kept a plain pointer; the handle has to notice the loss by
    // itself.
    go.destroy();
    frames(1);
    state().doDeathAction();  // the handle reads empty once the drive scene has gone
    EXPECT_FALSE(state().gameScript);
}

TEST_F(ProfileTest, EngineResetRestoresTheInitialStateAndDropsTheCaches) {
    state().gameType = Enums::GameType::Online;
    state().setPursuitType(Enums::PursuitType::Normal);
    state().moneyPerKill = 1;
    // This member is static, so rebuilding the game manager object would not restore it. The reset
    // has to put it back to -1 explicitly.
    GameManager::currentStartPosIndex = 4;
    // This read puts 50 into the diamond cache. The 9 written directly to the store at the end
    // becomes visible only if the reset dropped that cache.
    ASSERT_EQ(profile().diamond(), 50);
    engine::Engine::reset();
    // The reset leaves the store alone, so the pursuit type saved above would still be read back
    // as Normal. Deleting the keys is what allows Easy to be expected below.
    Prefs::deleteAll();
    EXPECT_EQ(state().gameType, Enums::GameType::Local);
    EXPECT_EQ(state().pursuitType(), Enums::PursuitType::Easy);
    EXPECT_EQ(state().moneyPerKill, 1000);
    EXPECT_EQ(state().winnerDefaultMoney, 2000);
    EXPECT_EQ(state().cachedPursuitType, 0);
    EXPECT_EQ(GameManager::currentStartPosIndex, -1);
    EXPECT_EQ(state().playerNames.front(), "Felix");
    EXPECT_EQ(state().playerNames.back(), "Natalie");
    Prefs::setInt(Keys::diamond, 9);
    EXPECT_EQ(profile().diamond(), 9);
}

// Enum names and numbers need neither an engine nor a store, so this is a plain test without the
// fixture.
TEST(EnumsTest, ValueNamesUsedAsTextAndStoredNumbers) {
    EXPECT_EQ(Enums::toString(Enums::GameType::Arena), "Arena");
    EXPECT_EQ(Enums::toString(Enums::GameType::Online), "Online");
    EXPECT_EQ(Enums::toString(Enums::PursuitType::Easy), "Easy");
    EXPECT_EQ(Enums::toString(Enums::PursuitType::Normal), "Normal");
    EXPECT_EQ(Enums::toString(Enums::PursuitType::Hard), "Hard");
    EXPECT_EQ(Enums::toString(Enums::Scenes::ModernCity), "ModernCity");
    EXPECT_EQ(Enums::toString(Enums::Scenes::Winterpark), "Winterpark");
    EXPECT_EQ(Enums::toString(Enums::Bonuses::Drift), "Drift");
    EXPECT_EQ(Enums::toString(Enums::Sliders::Camber), "Camber");
    // A value with no name comes out as its number in text form, negative ones included, so a
    // damaged stored value still produces something readable in a log.
    EXPECT_EQ(Enums::toString(static_cast<Enums::PursuitType>(7)), "7");
    EXPECT_EQ(Enums::toString(static_cast<Enums::Scenes>(-1)), "-1");
    // The numbers are pinned because they are what gets stored: renumbering would silently change
    // the meaning of saved settings. They are not consecutive either, as High is 3 and Ultra is 5,
    // so they cannot be worked out by counting names.
    EXPECT_EQ(static_cast<int>(Enums::Quality::Medium), 2);
    EXPECT_EQ(static_cast<int>(Enums::Quality::High), 3);
    EXPECT_EQ(static_cast<int>(Enums::Quality::Ultra), 5);
    EXPECT_EQ(static_cast<int>(Enums::Sliders::Camber), 16);
}

// ---- the registry base ----

/// A registry that no file provides.
struct ProbeRegistry : Vantori::SingletonDataAsset<ProbeRegistry> {
    // The same text is the asset's path and the name looked for in the log message, so the test
    // can both provide the registry and count the complaints about it.
    static constexpr std::string_view typeName = "StateTestProbeRegistry";
    int value = 0;
    void read(const engine::AssetReader& r) { r.read("value", value); }
};

TEST_F(ProfileTest, RegistryIsSharedReloadedAfterResetAndRetriedWhenMissing) {
    // Asking twice shows that only the report is limited to one. The lookup itself is repeated,
    // which is why the asset added below is found without a reset.
    EXPECT_EQ(ProbeRegistry::instance(), nullptr);
    EXPECT_EQ(ProbeRegistry::instance(), nullptr);
    int misses = 0;
    for (const auto& line : engine::Log::recent())
        misses += line.find("StateTestProbeRegistry") != std::string::npos ? 1 : 0;
    EXPECT_EQ(misses, 1) << "a missing registry is reported once";

    // The test keeps its own reference until the end. The null after the reset therefore cannot
    // come from the object having died; the registry really let go of it.
    auto made = std::make_shared<ProbeRegistry>();
    engine::Resources::putAsset("StateTestProbeRegistry", made);
    EXPECT_EQ(ProbeRegistry::instance(), made);
    EXPECT_EQ(ProbeRegistry::instance(), made);

    engine::Engine::reset();
    EXPECT_EQ(ProbeRegistry::instance(), nullptr) << "the engine dropped it, so the registry is asked for again";
}

}  // namespace
