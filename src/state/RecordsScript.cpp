/*
 * Stores and formats the pursuit bests, one preference per car, difficulty and record type. Each
 * access picks the format for the type, then fills in the car name and the difficulty read from
 * GameManager at that moment, so results must be registered before the difficulty is changed.
 * Reading and writing both ask isFloatRecord which type the store holds, and the std::get calls
 * rely on that agreement.
 */
#include "state/RecordsScript.h"

#include <cstdio>

#include "platform/math.h"
#include "platform/prefs.h"
#include "state/GameManager.h"
#include "state/PlayerModel.h"

using engine::Prefs;
using RecordType = RecordsScript::RecordType;

namespace {

// Gives nullptr for a value outside the enum, for example one cast from an integer; record and
// setRecord test for it before recordKey walks the text.
const char* keyFormat(RecordType type) {
    switch (type) {
        case RecordType::passedTime: return "{0}_Max_Passed_Time_{1}";
        case RecordType::level: return "{0}_Max_Passed_Level_{1}";
        case RecordType::policeCarsCount: return "{0}_Max_Police_Cars_Count_{1}";
        case RecordType::passedDistance: return "{0}_Max_Passed_Distance_{1}";
        case RecordType::money: return "{0}_Max_Earned_Money_{1}";
    }
    return nullptr;
}

// Decides which alternative record returns. A type moved between the groups must also change its
// raise and format calls, because std::get throws on the wrong alternative.
bool isFloatRecord(RecordType type) { return type == RecordType::passedTime || type == RecordType::passedDistance; }

/// The key of a record for the difficulty selected now.
std::string recordKey(const char* format, const std::string& carName) {
    std::string difficulty = Enums::toString(GameManager::Instance().pursuitType());
    std::string key;
    for (const char* p = format; *p; ++p) {
        // The && chain stops at the terminating zero, so a brace near the end of the format is
        // never read past.
        if (p[0] == '{' && (p[1] == '0' || p[1] == '1') && p[2] == '}') {
            key += p[1] == '0' ? carName : difficulty;
            // Two steps here and one from the loop skip the three characters of the placeholder.
            // With car "A" and difficulty "B", "{0}_Max_Passed_Level_{1}" becomes
            // "A_Max_Passed_Level_B".
            p += 2;
        } else {
            key += *p;
        }
    }
    return key;
}

// This default is also the mark to beat: on Hard with nothing stored, a run with 4 police cars
// writes no record and one with 5 does.
int defaultOf(RecordType type) {
    if (type != RecordType::policeCarsCount) return 0;
    return GameManager::Instance().pursuitType() == Enums::PursuitType::Hard ? 4 : 1;
}

float asFloat(const RecordsScript::Value& v) {
    return std::holds_alternative<float>(v) ? std::get<float>(v) : static_cast<float>(std::get<int>(v));
}
int asInt(const RecordsScript::Value& v) {
    return std::holds_alternative<int>(v) ? std::get<int>(v) : engine::mathf::roundToInt(std::get<float>(v));
}

/// "00": at least two digits.
std::string twoDigits(long long v) {
    char text[32];
    std::snprintf(text, sizeof text, "%02lld", v);
    return text;
}

}  // namespace

RecordsScript& RecordsScript::Instance() {
    static RecordsScript records;
    return records;
}

RecordsScript::Value RecordsScript::record(RecordType type, const std::string& carName) const {
    const char* format = keyFormat(type);
    if (!format) return -1;
    std::string key = recordKey(format, carName);
    if (isFloatRecord(type)) return Prefs::getFloat(key, 0.0f);
    return Prefs::getInt(key, defaultOf(type));
}

void RecordsScript::setRecord(RecordType type, const std::string& carName, Value value) {
    const char* format = keyFormat(type);
    if (!format) return;
    std::string key = recordKey(format, carName);
    if (isFloatRecord(type)) Prefs::setFloat(key, asFloat(value));
    else Prefs::setInt(key, asInt(value));
}

void RecordsScript::registerRecords(const std::string& carName, float passedTime, int level, int policeCars,
                                    float passedDistance, int money) {
    auto raiseFloat = [&](RecordType t, float v) {
        // A not-a-number result compares false and leaves the stored record alone.
        if (v > std::get<float>(record(t, carName))) setRecord(t, carName, v);
    };
    auto raiseInt = [&](RecordType t, int v) {
        if (v > std::get<int>(record(t, carName))) setRecord(t, carName, v);
    };
    raiseFloat(RecordType::passedTime, passedTime);
    raiseInt(RecordType::level, level);
    raiseInt(RecordType::policeCarsCount, policeCars);
    raiseFloat(RecordType::passedDistance, passedDistance);
    raiseInt(RecordType::money, money);
}

void RecordsScript::initRecordsPopUp(Records* records) const {
    if (!records) return;
    const std::string& car = PlayerModel::instance().SelectedCar();
    records->level = formatCount(std::get<int>(record(RecordType::level, car)));
    records->earnedMoney = formatCount(std::get<int>(record(RecordType::money, car)));
    records->policeCarsCount = formatCount(std::get<int>(record(RecordType::policeCarsCount, car)));
    records->passedDistance = formatDistance(std::get<float>(record(RecordType::passedDistance, car)));
    records->passedTime = formatTime(std::get<float>(record(RecordType::passedTime, car)));
}

std::string RecordsScript::formatCount(int value) {
    char text[32];
    // Widened first because negating the lowest int would overflow. The sign is written separately
    // since "%04lld" counts it as part of the width and would print -5 as "-005".
    long long v = value;
    if (v < 0) std::snprintf(text, sizeof text, "-%04lld", -v);
    else std::snprintf(text, sizeof text, "%04lld", v);
    return text;
}

std::string RecordsScript::formatDistance(float kilometres) { return formatCount(engine::mathf::roundToInt(kilometres)); }

std::string RecordsScript::formatTime(float seconds) {
    // Truncated toward zero; NaN and negatives read as 0, huge values stay in range.
    long long t = 0;
    // The cap is tested before the cast, as converting a float beyond the range of long long is
    // undefined. 125.9 becomes 125, which is 2 minutes and 5 seconds, "02:05".
    if (seconds > 0.0f) t = seconds >= 9.0e15f ? 9000000000000000LL : static_cast<long long>(seconds);
    return twoDigits(t / 60) + ":" + twoDigits(t % 60);
}
