// The five texts of a records panel: the pursuit chooser shows the stored bests in one, the
// pursuit director the figures of the running chase in another.
#pragma once

#include <string>

/// Holds the texts as strings until the engine offers user-interface text objects; a panel
/// shows these strings.
class Records {
public:
    std::string level;            ///< "0000"
    std::string passedTime;       ///< minutes and seconds, "02:05"
    std::string policeCarsCount;  ///< "0000"
    std::string passedDistance;   ///< whole kilometres, "0000"
    std::string earnedMoney;      ///< "0000"
};
