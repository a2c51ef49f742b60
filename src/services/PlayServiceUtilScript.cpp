/*
 * Keeps one surviving object as the play-games front and parks requests that would need a sign-in.
 * An object that wakes up either claims the shared instance or destroys itself as a duplicate, and
 * the claim is released when the holder is destroyed. The static requests write into that
 * instance's pending fields, from which the sign-in completion picks one action before clearing
 * them. There is a single slot for the action, so a later request replaces an earlier one.
 */
#include "services/PlayServiceUtilScript.h"

#include "platform/engine.h"
#include "services/ServiceSettings.h"

using namespace engine;

namespace {
engine::ProcessWide<Ref<PlayServiceUtilScript>> theInstance;
}  // namespace

PlayServiceUtilScript* PlayServiceUtilScript::instance() { return theInstance->get(); }

void PlayServiceUtilScript::awake() {
    // A copy leaves before it claims or registers anything. Both conditions must hold, so an
    // object can still claim the role when no instance remains.
    if (!firstObject && instance()) {
        gameObject().destroy();
        return;
    }
    firstObject = false;
    theInstance = Ref<PlayServiceUtilScript>(this);
    LEADERBOARD_NAME = ServiceSettings::leaderboardName();
    LEADERBOARD_ID = ServiceSettings::leaderboardId();
    if (!gameObject().transform().parent()) gameObject().dontDestroyOnLoad();
    registerMessage("showLeaderBoardsUI", [this] { showLeaderBoardsUI(); });
    registerMessage("showLeaderBoard", [this] { showLeaderBoard(); });
    registerMessage("showAchievementsUI", [this] { showAchievementsUI(); });
}

void PlayServiceUtilScript::onDestroy() {
    // A destroyed duplicate must not release the claim of the object that survives it.
    if (theInstance->get() != this) return;
    theInstance->reset();
    firstObject = true;
}

void PlayServiceUtilScript::connect(const std::function<void(bool)>& /*callback*/) { Log::info(checkOutLater); }

void PlayServiceUtilScript::connect(const std::string& action) { afterConnectActionName = action; }

void PlayServiceUtilScript::reportAchievement(const std::string& achievementId) {
    PlayServiceUtilScript* self = instance();
    // Without an instance there is nowhere to park the request; a non-zero stored flag drops a
    // repeat.
    if (!self || Prefs::getInt(achievementReportedPrefix + achievementId, 0) != 0) return;
    if (_isConnected) {
        Log::info(checkOutLater);
        return;
    }
    self->currentAchievementIdToUnlock = achievementId;
    self->afterConnectActionName = "UnlockAchievement";
    Log::info("achievement " + achievementId + " waits for a sign-in");
}

void PlayServiceUtilScript::submitScore(int score) {
    PlayServiceUtilScript* self = instance();
    if (!self) return;
    if (_isConnected) {
        Log::info(checkOutLater);
        return;
    }
    self->currentLeaderboardNameToSubmitScore = LEADERBOARD_NAME;
    self->currentLeaderboardScoreToSubmit = score;
    self->afterConnectActionName = "SubmitScore";
    Log::info("score " + std::to_string(score) + " for " + LEADERBOARD_NAME.get() + " waits for a sign-in");
}

void PlayServiceUtilScript::connected() {
    // Copied because the operation called below may write the field again, and because the last
    // log line needs the name after it is cleared.
    const std::string action = afterConnectActionName;
    // An unlock without an id, or a score of 0 or less, matches no branch and is simply cleared.
    if (action == "UnlockAchievement" && !currentAchievementIdToUnlock.empty()) {
        reportAchievement(currentAchievementIdToUnlock);
    } else if (action == "SubmitScore" && currentLeaderboardScoreToSubmit > 0) {
        submitScore(currentLeaderboardScoreToSubmit);
    } else if (!action.empty() && action != "UnlockAchievement" && action != "SubmitScore") {
        if (!gameObject().sendMessage(action)) Log::info("signed in: nothing named " + action + " to do");
    }
    // Clearing follows the dispatch, so anything the action queued meanwhile is dropped too.
    currentLeaderboardScoreToSubmit = 0;
    afterConnectActionName.clear();
    currentAchievementIdToUnlock.clear();
    currentLeaderboardNameToSubmitScore.clear();
    Log::info("signed in; pending action '" + action + "' done");
}

void PlayServiceUtilScript::showLeaderBoardsUI() { Log::info(checkOutLater); }
void PlayServiceUtilScript::showLeaderBoard() { Log::info(checkOutLater); }
void PlayServiceUtilScript::showAchievementsUI() { Log::info(checkOutLater); }
