// The score of a one-way traffic run: distance pays by speed, a near miss at speed pays a
// bonus, a crash ends the run; at the end the best score is stored (only ever rising) and a
// share of the score is paid as money, once.
#pragma once

#include <cstdint>

/// The rules, with their defaults.
struct OneWayRules {
    float minScoringSpeedKmh = 50;   ///< below this, distance pays nothing
    float pointsPerMetreAt100 = 1;   ///< points per metre at 100 km/h; in proportion to speed
    float nearMissSpeedKmh = 100;    ///< a near miss pays only at this speed or faster
    float nearMissGap = 1.2f;        ///< metres between the cars' sides at the closest point
    int nearMissBonusAt100 = 150;    ///< points for a near miss at 100 km/h; in proportion to speed
    float moneyShare = 0.1f;         ///< money paid per point at the end
    float crashSpeedKmh = 8;         ///< a touch of traffic slower than this is no crash
};

class OneWayScore {
public:
    OneWayRules rules;

    /// The player drove `metres` at `speedKmh` (nothing once the run has ended).
    void drive(float metres, float speedKmh);
    /// The multiplier distance pays at this speed: 0 below minScoringSpeedKmh, else kmh / 100.
    float speedMultiplier(float speedKmh) const;
    /// A traffic car was passed `gap` metres side to side at `speedKmh`: returns the bonus paid
    /// (0 when it was no near miss: too slow, too wide, a touch, or after the end).
    int nearMiss(float speedKmh, float gap);
    /// A collision with traffic at a closing speed of `kmh`: ends the run (true) unless it was
    /// only a touch.
    bool crash(float kmh);

    bool ended() const { return ended_; }
    int score() const { return static_cast<int>(points_); }
    float distance() const { return distance_; }
    int nearMisses() const { return nearMisses_; }
    int lastBonus() const { return lastBonus_; }
    /// What the run pays: floor(score x moneyShare).
    int money() const;

    /// Ends the run if it has not ended, stores the best under "bestScoreOneWay" when this
    /// score beats it, and pays the money once. Returns the money paid by this call.
    int finish();
    /// The stored best ("bestScoreOneWay"; 0 when none).
    static int storedBest();
    bool isNewBest() const { return newBest_; }
    bool paid() const { return paid_; }

private:
    double points_ = 0;
    float distance_ = 0;
    int nearMisses_ = 0, lastBonus_ = 0;
    bool ended_ = false, paid_ = false, newBest_ = false;
};
