// Car data assets with numbers no car could have: each keeps the car's default, says so in one
// line naming the file, field, value and default, and the shipped cars say nothing at all.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <string>

#include "state/CarData.h"
#include "state_fixture.h"

namespace {

namespace fs = std::filesystem;

// Reads the whole file as text. If it cannot be opened the result is empty, and the ASSERT_NE in
// the fault test then fails, because replacing in an empty text changes nothing.
std::string shippedJeep() {
    std::ifstream in(fs::path(VANTORI_ASSET_DIR) / "CarsData" / "Jeep Wrangler.json");
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// One fault is one edited line of the shipped file. All fragments in says must occur in the same
// log line, and check looks at the loaded car.
struct CarFault {
    const char* name;
    const char* field;    // the line of the shipped file holding this field is replaced ...
    const char* value;    // ... by "field": value
    std::vector<const char*> says;
    std::function<void(const CarData&)> check;
};

// One bad element costs the whole array: [0.5, 0, 0.49] leaves wheelColliderSize empty, and a
// camber maximum of 1e20 brings back -10 to 10. The misspelt row keeps a valid "defence" and slips
// a second field in behind it, so the 35 is still read while "defense" is reported as unknown.
const CarFault kCarFaults[] = {
    {"NegativePrice", "price", "-5", {"field 'price' (line 3): -5 is out of range", "using 0"},
     [](const CarData& c) { EXPECT_EQ(c.price, 0); }},
    {"PriceBeyondTheIntRange", "price", "99999999999", {"field 'price' (line 3): 99999999999 is out of range"},
     [](const CarData& c) { EXPECT_EQ(c.price, 0); }},
    {"EnginePowerThatMakesPositionsNaN", "enginePowerMinMax", "[1e38, 1e38]",
     {"field 'enginePowerMinMax[0]'", "1e+38 is out of range (0 to 100000)", "using [0, 0]"},
     [](const CarData& c) { EXPECT_EQ(c.enginePowerMinMax, (std::array<float, 2>{0, 0})); }},
    {"BodyHeightOfAKilometre", "defaultBodyHeight", "1e30", {"field 'defaultBodyHeight'", "1e+30 is out of range (-2 to 2)", "using 0"},
     [](const CarData& c) { EXPECT_EQ(c.defaultBodyHeight, 0.0f); }},
    {"BodyHeightRangeUpsideDown", "bodyHeightMinMax", "[0.45, 0.2]", {"field 'bodyHeightMinMax'", "min is greater than max", "using [0, 1]"},
     [](const CarData& c) { EXPECT_EQ(c.bodyHeightMinMax, (std::array<float, 2>{0, 1})); }},
    {"CamberBeyondAnInt", "camberMinMaxValues", "[-10, 1e20]", {"field 'camberMinMaxValues[1]'", "expected a whole number"},
     [](const CarData& c) { EXPECT_EQ(c.camberMinMaxValues, (std::array<int, 2>{-10, 10})); }},
    {"WheelColliderOfNothing", "wheelColliderSize", "[0.5, 0, 0.49]", {"field 'wheelColliderSize[1]'", "0 is out of range"},
     [](const CarData& c) { EXPECT_TRUE(c.wheelColliderSize.empty()); }},
    {"MisspeltField", "defence", "35, \"defense\": 35", {"field 'defense'", "unknown field"},
     [](const CarData& c) { EXPECT_EQ(c.defence, 35.0f); }},
};

// GoogleTest finds this overload by the argument's namespace and prints the fault's name in place
// of the raw bytes of the struct.
void PrintTo(const CarFault& fault, std::ostream* out) { *out << fault.name; }

// Points the asset directory at an empty temporary one, so a test can write its own car file
// without touching the shipped assets.
class CarAssets : public StateTest {
protected:
    void SetUp() override {
        StateTest::SetUp();
        assets_ = dir_ / "assets";
        fs::create_directories(assets_ / "CarsData");
        engine::Paths::setAssetDir(assets_.string());
        // Assets loaded earlier are dropped after the switch, so the next load reads the new
        // directory and not a kept copy.
        engine::Resources::unloadAssets();
        // The tests count log lines, so anything logged during setup has to go first.
        engine::Log::clearRecent();
    }
    fs::path assets_;
};

class CarFaultTest : public CarAssets, public ::testing::WithParamInterface<CarFault> {};

TEST_P(CarFaultTest, KeepsTheDefaultAndSaysSoOnce) {
    const CarFault& fault = GetParam();
    // The pattern takes the rest of the field's line but captures a comma at its end, and $1 puts
    // it back: a price line ending in a comma becomes "price": -5, with the comma kept. The JSON
    // stays well formed whether or not the field is the last one, as long as its value sits on one
    // line.
    const std::string text = std::regex_replace(
        shippedJeep(), std::regex("\"" + std::string(fault.field) + "\": [^\\n]*?(,?)\\n"),
        "\"" + std::string(fault.field) + "\": " + fault.value + "$1\n");
    // Stops here if the field was not found, since the unchanged file would load without a fault.
    ASSERT_NE(text, shippedJeep());
    // The temporary stream closes at the end of this statement, so the file is complete on disk
    // before the load.
    std::ofstream(assets_ / "CarsData" / "Jeep Wrangler.json") << text;

    std::shared_ptr<CarData> car;
    // Loaded four times on purpose: the single log line checked below shows that repeated loads do
    // not repeat the message.
    for (int i = 0; i < 4; ++i) car = engine::Resources::loadAsset<CarData>("CarsData/Jeep Wrangler");
    ASSERT_NE(car, nullptr);
    ASSERT_EQ(engine::Log::recent().size(), 1u) << ::testing::PrintToString(engine::Log::recent());
    const std::string& line = engine::Log::recent()[0];
    EXPECT_NE(line.find("assets/CarsData/Jeep Wrangler.json"), std::string::npos) << line;
    for (const char* says : fault.says) EXPECT_NE(line.find(says), std::string::npos) << says << " in " << line;
    fault.check(*car);
    // The rest of the file is still read; only the faulty field falls back.
    EXPECT_EQ(car->carName, "Jeep Wrangler");
}

// The fault names become part of the test names, so they must be unique and made of letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(CarData, CarFaultTest, ::testing::ValuesIn(kCarFaults),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(CarAssets, EveryShippedCarLoadsWithoutAWord) {
    // SetUp chose the temporary directory, so the shipped one is set again here.
    engine::Paths::setAssetDir(VANTORI_ASSET_DIR);
    for (const auto& entry : fs::directory_iterator(fs::path(VANTORI_ASSET_DIR) / "CarsData")) {
        const std::string name = entry.path().stem().string();
        auto car = engine::Resources::loadAsset<CarData>("CarsData/" + name);
        ASSERT_NE(car, nullptr) << name;
        // The file name and the carName inside must agree, since cars are loaded by the one and
        // their stored keys and paths are built from the other.
        EXPECT_EQ(car->carName, name);
        // A refused price becomes 0, so a positive one shows that the authored number was
        // accepted.
        EXPECT_GT(car->price, 0) << name;
    }
    EXPECT_TRUE(engine::Log::recent().empty()) << ::testing::PrintToString(engine::Log::recent());
}

}  // namespace
