// Data assets with faults in them: every fault is one line naming the file, the field, its line
// and the default used, the game goes on, and nothing is said twice.
#include <gtest/gtest.h>

#include <climits>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "support/engine_fixture.h"

namespace {

using namespace engine;

// An asset type with the kinds of field real assets have.
struct Sheet {
    std::string name = "none";
    int price = 100;
    float height = 0.5f;
    std::vector<float> powers{1, 2};
    Vec3 offset{9, 9, 9};
    struct Part {
        float size = 1;
        // The name of the enclosing field goes in front, so a fault here is reported as
        // 'part.size'. A size of 1e30 fails the range 0 to 10 and the initial 1 stays.
        void read(const AssetReader& r) { r.read("size", size, 0, 10); }
    } part;
    void read(const AssetReader& r) {
        // The second argument is the default as the message shows it, quotes included. It is
        // separate from the initializer of name, so the two must be changed together.
        r.require("name", "\"none\"");
        r.read("name", name);
        // With INT_MAX as the upper bound, 3000000000 is reported as out of range and the price
        // stays 100; it is not wrapped or cut down to fit.
        r.read("price", price, 0, INT_MAX);
        r.read("height", height, -2, 2);
        // The range applies to each element, but one bad element rejects the whole list: [100,
        // 1e39] leaves [1, 2], not [100, 2].
        r.read("powers", powers, 0, 1000);
        r.read("offset", offset);
        r.read("part", part);
    }
};

// One field a line, so that each field's line number is known.
const std::vector<std::string> kGoodLines = {
    "{",
    "  \"name\": \"Jeep\",",
    "  \"price\": 5000,",
    "  \"height\": 0.3,",
    "  \"powers\": [100, 200],",
    "  \"offset\": [1, 2, 3],",
    "  \"part\": {\"size\": 2}",
    "}",
};

struct AssetFault {
    const char* name;
    int line;              // the line (from 1) replaced by `text`; an empty text removes it
    const char* text;
    bool loaded;           // the asset is still used
    // Each fragment is searched for on its own, so their order here is not checked.
    std::vector<const char*> says;  // all in one line
    // The empty default lets rows with loaded false leave this out; the test returns before it
    // would be called.
    std::function<void(const Sheet&)> check = [](const Sheet&) {};
};

const AssetFault kAssetFaults[] = {
    {"NumberTooLargeInAnUnknownField", 3, "  \"junk\": 1e309, \"price\": 5000,", false,
     {"Sheet.json: not valid JSON", "line 3, field 'junk'", "number overflow", "1e309", "not used"}},
    {"SyntaxError", 4, "  \"height\": 0.3 oops,", false,
     {"Sheet.json: not valid JSON", "line 4, field 'height'", "syntax error", "not used"}},
    {"MisspeltField", 4, "  \"hieght\": 0.3,", true, {"field 'hieght' (line 4)", "unknown field"},
     [](const Sheet& s) { EXPECT_EQ(s.height, 0.5f); }},
    {"UnknownFieldInsideAnObject", 7, "  \"part\": {\"size\": 2, \"colour\": 1}", true,
     {"field 'part.colour' (line 7)", "unknown field"}, [](const Sheet& s) { EXPECT_EQ(s.part.size, 2.0f); }},
    {"RequiredFieldMissing", 2, "", true, {"field 'name'", "required but missing", "using \"none\""},
     [](const Sheet& s) { EXPECT_EQ(s.name, "none"); }},
    {"NegativePrice", 3, "  \"price\": -5,", true,
     {"field 'price' (line 3)", "-5 is out of range (0 to 2147483647)", "using 100"},
     [](const Sheet& s) { EXPECT_EQ(s.price, 100); }},
    {"PriceBeyondTheIntRange", 3, "  \"price\": 3000000000,", true,
     {"field 'price' (line 3)", "3000000000 is out of range", "using 100"},
     [](const Sheet& s) { EXPECT_EQ(s.price, 100); }},
    {"PriceOfAHugeFloat", 3, "  \"price\": 1e300,", true, {"field 'price' (line 3)", "1e+300 is out of range", "using 100"},
     [](const Sheet& s) { EXPECT_EQ(s.price, 100); }},
    {"PriceWithAFraction", 3, "  \"price\": 12.5,", true, {"field 'price' (line 3)", "whole number, not 12.5", "using 100"},
     [](const Sheet& s) { EXPECT_EQ(s.price, 100); }},
    {"HeightFarOutOfRange", 4, "  \"height\": 1e30,", true,
     {"field 'height' (line 4)", "1e+30 is out of range (-2 to 2)", "using 0.5"},
     [](const Sheet& s) { EXPECT_EQ(s.height, 0.5f); }},
    {"PowerBeyondWhatAFloatHolds", 5, "  \"powers\": [100, 1e39],", true,
     {"field 'powers[1]' (line 5)", "1e+39 is out of range (0 to 1000)", "using [1, 2]"},
     [](const Sheet& s) { EXPECT_EQ(s.powers, (std::vector<float>{1, 2})); }},
    {"VectorBeyondWhatAFloatHolds", 6, "  \"offset\": [1, -1e39, 3],", true,
     {"field 'offset' (line 6)", "expected [x, y, z] of numbers", "using [9, 9, 9]"},
     [](const Sheet& s) { EXPECT_EQ(s.offset, Vec3(9, 9, 9)); }},
    {"NestedValueOutOfRange", 7, "  \"part\": {\"size\": 1e30}", true,
     {"field 'part.size' (line 7)", "out of range (0 to 10)", "using 1"},
     [](const Sheet& s) { EXPECT_EQ(s.part.size, 1.0f); }},
};

// googletest finds this through the argument's namespace, so it must stay beside AssetFault.
// Failure output then shows the case name and not the raw bytes of the struct.
void PrintTo(const AssetFault& fault, std::ostream* out) { *out << fault.name; }

class AssetFiles : public testing_support::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        assets_ = dir_ / "assets";
        std::filesystem::create_directories(assets_);
        Paths::setAssetDir(assets_.string());
        // Every test here uses the name "Sheet" and loaded assets are kept, so one left from an
        // earlier test could be returned in place of the file about to be written.
        Resources::unloadAssets();
    }

    void write(const std::vector<std::string>& lines) {
        // The stream closes when this method returns, so the whole text is in the file before a
        // test asks for the asset.
        std::ofstream out(assets_ / "Sheet.json");
        for (const std::string& line : lines) out << line << "\n";
    }

    std::filesystem::path assets_;
};

class AssetFaultTest : public AssetFiles, public ::testing::WithParamInterface<AssetFault> {};

TEST_P(AssetFaultTest, IsOneLineNamingFileFieldLineAndDefault) {
    const AssetFault& fault = GetParam();
    std::vector<std::string> lines = kGoodLines;
    if (*fault.text) lines[static_cast<std::size_t>(fault.line - 1)] = fault.text;
    else lines.erase(lines.begin() + fault.line - 1);
    write(lines);

    // Asked for by several parts of the game, it is read and judged once.
    std::shared_ptr<Sheet> sheet;
    // The count of log lines below covers all four calls, so a rejected asset must not be reported
    // again either.
    for (int i = 0; i < 4; ++i) sheet = Resources::loadAsset<Sheet>("Sheet");
    std::vector<std::string> about;
    for (const std::string& line : Log::recent()) {
        if (line.find("Sheet.json") != std::string::npos) about.push_back(line);
    }
    // This has to be an ASSERT, because the checks after it read about[0]. The fragments must
    // therefore all be in this single message.
    ASSERT_EQ(about.size(), 1u) << ::testing::PrintToString(Log::recent());
    EXPECT_NE(about[0].find("assets/Sheet.json"), std::string::npos) << about[0];
    for (const char* text : fault.says) EXPECT_NE(about[0].find(text), std::string::npos) << text << " in " << about[0];

    // A file that is not valid JSON gives no asset at all, not one filled with defaults, so there
    // are no fields left to compare.
    if (!fault.loaded) {
        EXPECT_EQ(sheet, nullptr);
        return;
    }
    ASSERT_NE(sheet, nullptr);
    fault.check(*sheet);
    // Every field the fault did not touch is read as written.
    const Sheet expected = [] {
        // The expected values are assigned directly and do not pass through read(), so a mistake
        // in reading cannot appear on both sides of the comparison.
        Sheet s;
        s.name = "Jeep";
        s.price = 5000;
        s.height = 0.3f;
        s.powers = {100, 200};
        s.offset = {1, 2, 3};
        s.part.size = 2;
        return s;
    }();
    if (fault.line != 2) {
        EXPECT_EQ(sheet->name, expected.name);
    }
    if (fault.line != 3) {
        EXPECT_EQ(sheet->price, expected.price);
    }
    if (fault.line != 4) {
        EXPECT_EQ(sheet->height, expected.height);
    }
    if (fault.line != 5) {
        EXPECT_EQ(sheet->powers, expected.powers);
    }
    if (fault.line != 6) {
        EXPECT_EQ(sheet->offset, expected.offset);
    }
    if (fault.line != 7) {
        EXPECT_EQ(sheet->part.size, expected.part.size);
    }
}

// The case names become part of the test names, so they must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Assets, AssetFaultTest, ::testing::ValuesIn(kAssetFaults),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(AssetFiles, AGoodAssetIsQuietAndAMissingOneIsNull) {
    write(kGoodLines);
    auto sheet = Resources::loadAsset<Sheet>("Sheet");
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->price, 5000);
    EXPECT_EQ(sheet->offset, Vec3(1, 2, 3));
    // The log is checked before the missing asset is asked for, so this covers only the good load.
    EXPECT_TRUE(Log::recent().empty()) << ::testing::PrintToString(Log::recent());
    EXPECT_EQ(Resources::loadAsset<Sheet>("Nothing"), nullptr);
}

}  // namespace
