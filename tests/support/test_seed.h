// The seed of the game's random numbers at the start of every test (tests/support/test_main.cpp).
#pragma once

#include <cstdint>

namespace testing_support {
inline constexpr std::uint32_t kTestSeed = 20240611u;
}
