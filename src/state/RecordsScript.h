// The five police-pursuit bests per car and per difficulty: longest time survived, highest
// level, most police cars at once, longest distance, most money earned.
#pragma once

#include <cstdint>
#include <string>
#include <variant>

#include "state/Records.h"

/// Keys: the format of each RecordType with {0} = car name and {1} = the name of the
/// difficulty selected at the moment of the read or write (GameManager::pursuitType()).
class RecordsScript {
public:
    enum class RecordType : std::int32_t {
        passedTime = 0,       ///< float, seconds;     "{0}_Max_Passed_Time_{1}", default 0
        level = 1,            ///< int;                "{0}_Max_Passed_Level_{1}", default 0
        policeCarsCount = 2,  ///< int;                "{0}_Max_Police_Cars_Count_{1}", default 4 on Hard, else 1
        passedDistance = 3,   ///< float, kilometres;  "{0}_Max_Passed_Distance_{1}", default 0
        money = 4,            ///< int;                "{0}_Max_Earned_Money_{1}", default 0
    };
    /// A record as read or written: int for level, policeCarsCount and money, float for
    /// passedTime and passedDistance.
    using Value = std::variant<int, float>;

    static RecordsScript& Instance();

    /// The stored record of the car for the current difficulty; int -1 for a type that names
    /// no record.
    Value record(RecordType type, const std::string& carName) const;
    /// Stores the value in the record's own type (an int given for a float record is widened;
    /// a float given for an int record is rounded, half to even). A type that names no record
    /// stores nothing.
    void setRecord(RecordType type, const std::string& carName, Value value);

    /// Offers the results of a finished run for the run's car (the pursuit's currentCarName):
    /// each record (time, level, police cars, distance, money, in that order) is replaced only
    /// by a strictly greater value. passedDistance in kilometres.
    void registerRecords(const std::string& carName, float passedTime, int level, int policeCars,
                         float passedDistance, int money);

    /// Fills a panel with the stored records of the selected car for the current difficulty;
    /// nothing when records is absent.
    void initRecordsPopUp(Records* records) const;

    // The panel formats, shared with the live panel of a running chase.
    /// At least four digits with leading zeros ("0007", "12345", "-0005").
    static std::string formatCount(int value);
    /// Whole kilometres (rounded half to even) in the count format.
    static std::string formatDistance(float kilometres);
    /// "MM:SS" of the seconds truncated to a whole number; minutes grow past two digits
    /// ("100:00"). A negative or not-a-number time shows as "00:00".
    static std::string formatTime(float seconds);

private:
    RecordsScript() = default;
};
