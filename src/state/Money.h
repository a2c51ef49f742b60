// How the game writes money: the plain number, no grouping, then the dollar sign. A price
// carries it right behind ("2500$"), the player's balance after a blank ("50000 $"), the
// same on every screen.
#pragma once

#include <string>

namespace Money {

/// A car's, a wheel's or a paint's price: "2500$".
inline std::string priceText(int amount) { return std::to_string(amount) + "$"; }
/// The player's balance: "50000 $".
inline std::string balanceText(int amount) { return std::to_string(amount) + " $"; }

}  // namespace Money
