/*
 * Adds up points from distance and near misses until the run ends, then settles best score and
 * money. Ending and paying are separate flags, so finish() still pays after a crash has ended the
 * run.
 */
#include "traffic/OneWayScore.h"

#include <cmath>
#include <limits>

#include "state/PlayerModel.h"

float OneWayScore::speedMultiplier(float speedKmh) const {
    // Negated so that a NaN speed scores 0 too.
    if (!(speedKmh >= rules.minScoringSpeedKmh)) return 0;
    return speedKmh / 100.0f;
}

void OneWayScore::drive(float metres, float speedKmh) {
    if (ended_ || !(metres > 0)) return;
    distance_ += metres;
    // With the default rules, 10 m at 120 km/h give 12 points.
    points_ += static_cast<double>(metres) * rules.pointsPerMetreAt100 * speedMultiplier(speedKmh);
}

int OneWayScore::nearMiss(float speedKmh, float gap) {
    if (ended_ || !(speedKmh >= rules.nearMissSpeedKmh) || !(gap > 0) || gap > rules.nearMissGap) return 0;
    // By default 120 km/h pays 180.
    int bonus = static_cast<int>(std::lround(rules.nearMissBonusAt100 * speedKmh / 100.0f));
    points_ += bonus;
    ++nearMisses_;
    lastBonus_ = bonus;
    return bonus;
}

bool OneWayScore::crash(float kmh) {
    if (ended_) return true;
    if (!(kmh >= rules.crashSpeedKmh)) return false;
    ended_ = true;
    return true;
}

int OneWayScore::money() const {
    double m = std::floor(points_ * rules.moneyShare);
    // Capped before the cast, because converting a double beyond int's range is undefined.
    return m > std::numeric_limits<int>::max() ? std::numeric_limits<int>::max() : static_cast<int>(m);
}

int OneWayScore::storedBest() { return PlayerModel::Keys::bestScoreOneWay.get(); }

int OneWayScore::finish() {
    ended_ = true;
    if (paid_) return 0;
    paid_ = true;
    if (score() > storedBest()) {
        PlayerModel::Keys::bestScoreOneWay.set(score());
        newBest_ = true;
    }
    int m = money();
    PlayerModel::instance().earnCurrency(m, Enums::Currency::Money);
    return m;
}
