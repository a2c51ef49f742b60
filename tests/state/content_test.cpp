// The shipped content the state reads: every car asset, the pursuit level table, the driver
// characters and the interface sounds.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "pursuit/PursuitLevelData.h"
#include "state/CarData.h"
#include "state/GameData.h"
#include "state/PlayerModel.h"
#include "state/SoundEffects.h"
#include "state/Wheels.h"
#include "state_fixture.h"

namespace {

namespace fs = std::filesystem;

/// Names of the files with extension `ext` in assets/<folder>, without the extension.
std::vector<std::string> assetNames(const std::string& folder, const std::string& ext) {
    // The extension is compared exactly and with its dot, so callers pass ".json" and not "json".
    // A folder that does not exist makes the directory iterator throw, which fails the calling
    // test instead of giving it an empty list to loop over.
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(fs::path(VANTORI_ASSET_DIR) / folder))
        if (e.path().extension() == ext) names.push_back(e.path().stem().string());
    // Directory iteration has no defined order, so sorting makes failures appear in the same order
    // on every machine.
    std::sort(names.begin(), names.end());
    return names;
}

// The comparison is strict: a range whose two ends are equal fails just like a reversed one. The
// car and field names go into the message because one call site serves many cars.
template <class T>
void expectRange(const std::string& car, const char* name, const std::array<T, 2>& range) {
    EXPECT_LT(range[0], range[1]) << car << ": " << name;
}

class ContentTest : public StateTest {};

TEST_F(ContentTest, EveryCarLoadsWithCompleteTablesAndALevelTableEntry) {
    const auto cars = assetNames("CarsData", ".json");
    // The size and Jeep checks are assertions because the rest depends on them. An empty folder
    // would let the loops pass without testing anything, and the price comparison at the end needs
    // the Jeep to exist.
    ASSERT_GE(cars.size(), 6u);
    ASSERT_NE(std::find(cars.begin(), cars.end(), "Jeep Wrangler"), cars.end());
    auto registry = Vantori::GameData::instance();
    ASSERT_TRUE(registry);
    auto levels = engine::Resources::loadAsset<PursuitLevelData>(PursuitLevelData::resourcePath);
    ASSERT_TRUE(levels);
    // Levels count from 0 up to and including this number, so a table needs one more time than the
    // number itself. With a top level of 4 that is exactly 5 times and at least 4 money bonuses.
    const int top = PursuitLevelData::MaxLevel();

    for (const std::string& name : cars) {
        // Clearing the log before the load ties whatever is logged afterwards to this car. The
        // loop after the load turns each remaining line into a failure, so a field that only
        // causes a logged complaint still fails the test.
        engine::Log::clearRecent();
        auto car = registry->getCarData(name);
        ASSERT_TRUE(car) << name;
        for (const auto& line : engine::Log::recent()) ADD_FAILURE() << name << ": " << line;
        EXPECT_EQ(car->carName, name) << "the file name is the car name";
        EXPECT_GT(car->price, 0) << name;
        EXPECT_GE(car->defence, 0.0f) << name;
        EXPECT_LE(car->defence, 100.0f) << name;
        EXPECT_TRUE(car->engineBalance == 0 || car->engineBalance == 1 || car->engineBalance == 2) << name;
        // Both wheel tables hold one entry per tyre, so they must be exactly as long as the tyre
        // count. The default tyre index is held below the same count further down, which keeps it
        // a valid index into either table.
        EXPECT_EQ(car->wheelSizeInPercents.size(), static_cast<std::size_t>(Wheels::tyreCount)) << name;
        EXPECT_EQ(car->wheelColliderSize.size(), static_cast<std::size_t>(Wheels::tyreCount)) << name;
        for (float r : car->wheelColliderSize) EXPECT_GT(r, 0.0f) << name;
        for (float p : car->wheelSizeInPercents) EXPECT_GT(p, 0.0f) << name;
        expectRange(name, "antiRollMinMax", car->antiRollMinMax);
        expectRange(name, "tcDefaultMinMax", car->tcDefaultMinMax);
        expectRange(name, "brakeAssistMinMax", car->brakeAssistMinMax);
        expectRange(name, "steeringAssistMinMax", car->steeringAssistMinMax);
        expectRange(name, "wheelSizeMinMax", car->wheelSizeMinMax);
        expectRange(name, "bodyHeightMinMax", car->bodyHeightMinMax);
        expectRange(name, "camberMinMaxValues", car->camberMinMaxValues);
        expectRange(name, "enginePowerMinMax", car->enginePowerMinMax);
        expectRange(name, "brakesPowerMinMax", car->brakesPowerMinMax);
        expectRange(name, "transmissionPowerMinMax", car->transmissionPowerMinMax);
        expectRange(name, "turboPowerMinMax", car->turboPowerMinMax);
        EXPECT_GT(car->wheelSizeMinMax[0], 0.0f) << name;
        // A default may sit on either end of its range, hence the inclusive comparisons here and
        // for the body height. The range itself was already shown to be non-empty by the strict
        // check above.
        EXPECT_GE(car->defaultSizeSliderValue, car->wheelSizeMinMax[0]) << name;
        EXPECT_LE(car->defaultSizeSliderValue, car->wheelSizeMinMax[1]) << name;
        EXPECT_GE(car->defaultBodyHeight, car->bodyHeightMinMax[0]) << name;
        EXPECT_LE(car->defaultBodyHeight, car->bodyHeightMinMax[1]) << name;
        EXPECT_GE(car->defaultDiskIndex, 0) << name;
        EXPECT_LT(car->defaultDiskIndex, Wheels::diskCount) << name;
        EXPECT_GE(car->defaultTyreIndex, 0) << name;
        EXPECT_LT(car->defaultTyreIndex, Wheels::tyreCount) << name;
        for (Enums::Colors part : {Enums::Colors::Body, Enums::Colors::Glass, Enums::Colors::Caliper, Enums::Colors::Disk}) {
            // Each holder repeats the car name and the part it belongs to. Checking both catches a
            // holder that was filled from another car or returned for the wrong part.
            const ColorPickerHolder* h = car->getColorHolder(part);
            EXPECT_EQ(h->carName, name);
            EXPECT_EQ(h->colorType, part);
            EXPECT_GT(h->defaultSliderValue, 0.0f) << name << " " << h->returnType();
            EXPECT_LE(h->defaultSliderValue, 1.0f) << name << " " << h->returnType();
            // The limit is on the distance from the origin, not on each coordinate. A pointer at
            // (174, 0) passes, while (130, 130) fails because its length is about 183.8.
            EXPECT_LE(h->defaultColorPointerPosition.length(), 174.0f) << name << " " << h->returnType();
        }

        // The lookup gives a null pointer for a car without an entry, so the assertion must come
        // before the table is read.
        const PursuitLevel* table = (*levels)[name];
        ASSERT_NE(table, nullptr) << name << " has no pursuit level table";
        EXPECT_EQ(table->levelTimes.size(), static_cast<std::size_t>(top + 1)) << name;
        EXPECT_GE(table->moneyBonuses.size(), static_cast<std::size_t>(top)) << name;
        for (float t : table->levelTimes) EXPECT_GT(t, 0.0f) << name;
        for (int b : table->moneyBonuses) EXPECT_GT(b, 0) << name;
    }

    // A cheap first car that is owned, up to dearer ones that are not.
    auto jeep = registry->getCarData("Jeep Wrangler");
    EXPECT_TRUE(jeep->isBought);
    for (const std::string& name : cars) {
        auto car = registry->getCarData(name);
        if (name != "Jeep Wrangler") {
            // Strictly cheaper: a second car at the Jeep's price would fail. Together with the
            // ownership checks this leaves the Jeep as the one car a new player starts with.
            EXPECT_LT(jeep->price, car->price) << name;
            EXPECT_FALSE(car->isBought) << name;
        }
    }
}

TEST_F(ContentTest, PursuitTableNamesItsWorldsAndOnlyKnownCars) {
    auto levels = engine::Resources::loadAsset<PursuitLevelData>(PursuitLevelData::resourcePath);
    ASSERT_TRUE(levels);
    // Vector equality covers the order as well as the names, so swapping two worlds fails here
    // even though the set of names is unchanged.
    EXPECT_EQ(levels->scenes, (std::vector<std::string>{"PursuitCity", "PursuitDesert", "PursuitMountain"}));
    EXPECT_EQ(levels->getSceneName(static_cast<int>(Enums::PursuitType::Hard)), "PursuitMountain");
    const auto cars = assetNames("CarsData", ".json");
    // This is the reverse of the check in the car test. There each car asset needs a table entry;
    // here each table entry needs a car asset, so a renamed car is caught from both sides.
    for (const CarPursuitLevel& entry : levels->levels)
        EXPECT_NE(std::find(cars.begin(), cars.end(), entry.carName), cars.end()) << entry.carName << " has no car asset";
    EXPECT_EQ((*levels)["jeep wrangler"], nullptr) << "car names compare exactly";

    engine::Log::clearRecent();
    EXPECT_EQ(levels->getSceneName(7), "PursuitCity") << "a damaged stored difficulty gets the first world";
    EXPECT_EQ(levels->getSceneName(-1), "PursuitCity");
    EXPECT_TRUE(engine::Log::contains("no world for difficulty 7"));
    // With no worlds listed there is no first one to fall back to, so the result is an empty
    // string, even for difficulty 0.
    EXPECT_EQ(PursuitLevelData{}.getSceneName(0), "");
}

/// The character sheet as the character chooser reads it.
struct CharacterSheet {
    // The member names and the key strings below follow the spelling in the JSON files. A key that
    // matches nothing leaves the empty string or the 0 in place, and the test's checks on country
    // and age then fail.
    std::string defaultName, defaultCounrty;
    int defaultAge = 0;
    void read(const engine::AssetReader& r) {
        r.read("defaultName", defaultName);
        r.read("defaultCounrty", defaultCounrty);
        r.read("defaultAge", defaultAge);
    }
};

TEST_F(ContentTest, DriverCharactersIncludeTheDefaultOne) {
    const auto names = assetNames("Characters", ".json");
    ASSERT_GE(names.size(), 4u);
    ASSERT_NE(std::find(names.begin(), names.end(), PlayerModel::defaultCharacter), names.end());
    for (const std::string& name : names) {
        engine::Log::clearRecent();
        auto sheet = engine::Resources::loadAsset<CharacterSheet>("Characters/" + name);
        ASSERT_TRUE(sheet) << name;
        EXPECT_TRUE(engine::Log::recent().empty()) << name;
        EXPECT_EQ(sheet->defaultName, name);
        EXPECT_FALSE(sheet->defaultCounrty.empty()) << name;
        EXPECT_GT(sheet->defaultAge, 0) << name;
    }
}

TEST_F(ContentTest, InterfaceSoundsAreShortMonoSixteenBitClips) {
    for (const char* path : {SoundEffects::nfsClickPath, SoundEffects::buttonClick2Path, SoundEffects::buttonClickFailPath,
                             SoundEffects::collectCoinPath}) {
        std::ifstream f(fs::path(VANTORI_ASSET_DIR) / (std::string(path) + ".wav"), std::ios::binary);
        // A file that cannot be opened yields an empty vector, which the size assertion below
        // reports before the header is indexed. The extra parentheses keep the compiler from
        // reading this line as a function declaration.
        std::vector<unsigned char> d((std::istreambuf_iterator<char>(f)), {});
        ASSERT_GE(d.size(), 44u) << path;
        // Joins two bytes with the low one first, as WAV stores them. The bytes 0x44 and 0xAC give
        // 0xAC44, which is 44100. The sample rate takes four bytes, so it is built from two such
        // halves, the upper one being 0.
        auto u16 = [&](std::size_t at) { return d[at] | (d[at + 1] << 8); };
        // These fixed offsets hold only when the format chunk directly follows the 12-byte RIFF
        // header. A clip exported with another chunk in front of it fails here even if its audio
        // format is right.
        EXPECT_EQ(u16(20), 1) << path << ": PCM";
        EXPECT_EQ(u16(22), 1) << path << ": mono";
        EXPECT_EQ(u16(24) | (u16(26) << 16), 44100) << path;
        EXPECT_EQ(u16(34), 16) << path << ": 16-bit";

        // The engine takes the path without an extension, whereas the raw read above had to append
        // ".wav" itself.
        auto clip = engine::AudioClip::load(path);
        ASSERT_TRUE(clip) << path;
        EXPECT_GT(clip->length(), 0.01f) << path;
        EXPECT_LT(clip->length(), 0.5f) << path;
    }
}

}  // namespace
