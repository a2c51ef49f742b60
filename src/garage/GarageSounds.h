// The garage's interface sounds and usage events, from one place.
#pragma once

#include <string>

namespace garage_sounds {
/// The ordinary button click.
void click();
/// The refusal sound (too little money, a locked car).
void failClick();
/// One usage event of the garage.
void track(const std::string& event);
}  // namespace garage_sounds
