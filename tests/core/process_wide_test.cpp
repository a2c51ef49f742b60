// Process-wide values go back to their initial state with every Engine::reset(), references
// taken before a reset name the fresh value, and each test starts from the same random seed.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <random>
#include <string>

#include "platform/engine.h"
#include "platform/math.h"
#include "platform/process_wide.h"
#include "support/engine_fixture.h"
#include "support/test_seed.h"

namespace {

using namespace engine;

class ProcessWideTest : public testing_support::EngineTest {};

struct Counter {
    int value = 0;
    std::map<std::string, int> byName;
};

TEST_F(ProcessWideTest, AResetPutsEveryKindOfValueBackAndKeepsReferencesValid) {
    static ProcessWide<Counter> counter;
    static ProcessWide<int> level{[] { return 6; }};
    static ProcessWide<std::string> name;
    static ProcessWide<std::unique_ptr<Counter>> onDemand;

    Counter& held = counter;
    held.value = 3;
    held.byName["a"] = 1;
    level = 9;
    name = std::string("ModernCity");
    *onDemand = std::make_unique<Counter>();
    EXPECT_EQ(level.get(), 9);
    EXPECT_EQ(*name, "ModernCity");

    Engine::reset();

    EXPECT_EQ(held.value, 0) << "a reference taken before the reset names the fresh value";
    EXPECT_TRUE(held.byName.empty());
    EXPECT_EQ(&held, &counter.get());
    EXPECT_EQ(level.get(), 6) << "the making function gives the initial value again";
    EXPECT_TRUE(name->empty());
    EXPECT_EQ(onDemand->get(), nullptr) << "a value made on demand is made again by its owner";

    // And again: the reset stays registered.
    level = 1;
    Engine::reset();
    EXPECT_EQ(level.get(), 6);
}

TEST_F(ProcessWideTest, LayerNamesGoBackToTheBuiltInOnes) {
    Layers::setName(20, "Boost");
    Layers::setName(5, "Overlay");
    ASSERT_EQ(Layers::nameToLayer("Boost"), 20);
    Engine::reset();
    EXPECT_EQ(Layers::nameToLayer("Boost"), -1);
    EXPECT_EQ(Layers::layerToName(5), "UI");
    EXPECT_EQ(Layers::nameToLayer("Default"), 0);
}

// Two tests draw from the generator: each sees the sequence of the fixed seed, whatever ran
// before it.
TEST_F(ProcessWideTest, EachTestStartsFromTheFixedSeed) {
    std::mt19937 fresh(testing_support::kTestSeed);
    EXPECT_EQ(Random::engine()(), fresh());
    Random::seed(12345);  // leaves the generator elsewhere for the next test
}

TEST_F(ProcessWideTest, TheNextTestStartsFromTheFixedSeedToo) {
    std::mt19937 fresh(testing_support::kTestSeed);
    EXPECT_EQ(Random::engine()(), fresh());
}

}  // namespace
