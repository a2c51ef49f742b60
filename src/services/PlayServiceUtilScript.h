// The front of the play-games service (sign-in, achievements, leaderboards). This game never
// signs in: the operations remember what should happen after a sign-in and otherwise log.
//
// The first object set up becomes the instance and keeps itself across scene loads until it is
// destroyed (the in-game menu destroys the object named "PlayServiceUtilScript" when it leaves
// an online game); copies made while it lives destroy themselves, and once it has gone the
// next scene's copy takes over.
#pragma once

#include <functional>
#include <string>

#include "platform/object.h"
#include "platform/process_wide.h"
#include "services/ServiceSettings.h"

class PlayServiceUtilScript : public engine::Component {
public:
    /// The leaderboard scores are submitted to: settings "leaderboard.name" and
    /// "leaderboard.id", read when an instance sets up.
    static inline engine::ProcessWide<std::string> LEADERBOARD_NAME{
        [] { return std::string(ServiceSettings::defaultLeaderboardName); }};
    static inline engine::ProcessWide<std::string> LEADERBOARD_ID{
        [] { return std::string(ServiceSettings::defaultLeaderboardId); }};
    /// Nothing sets it true: there is no sign-in on this platform.
    static inline engine::ProcessWide<bool> _isConnected;
    /// No instance lives: the next object set up becomes it.
    static inline engine::ProcessWide<bool> firstObject{[] { return true; }};
    static PlayServiceUtilScript* instance();

    /// Preference key (int, read only): non-zero once an achievement was reported.
    static constexpr const char* achievementReportedPrefix = "achievement_reported_";
    static constexpr const char* checkOutLater = "Check out later";

    std::string afterConnectActionName;  ///< what to do once signed in
    std::string currentAchievementIdToUnlock;
    std::string currentLeaderboardNameToSubmitScore;
    int currentLeaderboardScoreToSubmit = 0;

    bool isConnected() const { return _isConnected; }
    void connect(const std::function<void(bool)>& callback);
    void connect(const std::string& action);
    /// The sign-in completion: carries out the pending action, then forgets it.
    void connected();
    static void reportAchievement(const std::string& achievementId);
    static void submitScore(int score);
    void showLeaderBoardsUI();
    void showLeaderBoard();
    void showAchievementsUI();

    void awake() override;
    void onDestroy() override;
};
