// A running stopwatch shown as minutes, seconds and hundredths ("02:" "05:" "37" at 125.37 s);
// the arena's match clock.
#pragma once

#include <string>

#include "platform/object.h"

namespace engine {
class Text;
}

class TimerUI : public engine::Component {
public:
    engine::Ref<engine::Text> mmText, ssText, msText;
    /// Seconds of game time since startTimer().
    float timer = 0;
    bool isActive = false;

    /// Starts from 0.
    void startTimer();
    /// Stops and returns the seconds.
    float finishTimer();

    /// The three texts for `seconds`: whole minutes "00:", the seconds left "00:", hundredths "00"
    /// (truncated). Negative or not-a-number times show as zero.
    static void format(float seconds, std::string& mm, std::string& ss, std::string& ms);

    void update() override;

private:
    void show();
};
