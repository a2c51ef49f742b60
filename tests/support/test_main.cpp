// The main() of every test program: before each test the game's random numbers start again
// from one fixed seed, so a test that draws them repeats whatever ran before it (or alone,
// or in another order).
#include <gtest/gtest.h>

#include "platform/math.h"
#include "support/test_seed.h"

namespace {
class ReseedBeforeEachTest : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo&) override { engine::Random::seed(testing_support::kTestSeed); }
};
}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new ReseedBeforeEachTest);
    return RUN_ALL_TESTS();
}
