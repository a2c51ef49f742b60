/*
 * Runs the contract pages and turns button presses into changes of the contract state. update()
 * reads the buttons and calls the page methods; picking a row goes through startContractEvent() of
 * the data asset, and the timer() sequence polls the same asset for the deadline. The pages share
 * the time scale, the audio pause and the GameManager flags, so they go through pauseGame() and
 * setContractTaken() to keep these in step.
 */
#include "contracts/ContractsViewUIScript.h"

#include <cstdio>

#include "contracts/ContractPositionScript.h"
#include "contracts/ContractsDataScript.h"
#include "controls/Controls.h"
#include "controls/InputManager.h"
#include "hud/GameMenuManager.h"
#include "platform/audio.h"
#include "platform/process_wide.h"
#include "platform/ui.h"
#include "platform/vehicle.h"
#include "services/AdsController.h"
#include "state/GameManager.h"
#include "state/PlayerModel.h"
#include "state/SoundEffects.h"
#include "state/TimerUtil.h"

namespace Vantori::Contracts {

using namespace engine;

namespace {
Ref<ContractsViewUIScript>& running() {
    static ProcessWide<Ref<ContractsViewUIScript>> board;
    return board;
}

void setActive(const Ref<GameObject>& g, bool on) {
    if (GameObject* o = g.get()) o->setActive(on);
}

// A page that was not set in the scene counts as closed, so the code behind its buttons is
// skipped.
bool isActive(const Ref<GameObject>& g) {
    GameObject* o = g.get();
    return o && o->activeSelf();
}

void setText(const Ref<Text>& t, const std::string& s) {
    if (Text* text = t.get()) text->setText(s);
}

void click(bool refused = false) {
    if (SoundEffects* s = SoundEffects::instance()) SoundEffects::playSound(refused ? s->buttonClickFail : s->buttonClick2);
}

void hideWalkButton(bool hide) {
    if (GameMenuManager* menu = GameMenuManager::instance()) menu->hideWalkButton(hide);
}

/// The player's car: the drive's car controller, else the package's active player vehicle.
CarController* playerCar() {
    // With a menu present its answer is final, even when it is null; the two fallbacks serve only
    // a scene without a menu.
    if (GameMenuManager* menu = GameMenuManager::instance()) return menu->playerCar();
    if (auto* c = dynamic_cast<CarController*>(GameManager::Instance().torq_CarController.get())) return c;
    return VehiclePackage::activePlayerVehicle();
}

// Pads to two digits but never cuts: 5 gives "05" and 125 gives "125". The buffer fits any long
// long with its sign.
std::string twoDigits(long long v) {
    char buf[24];
    std::snprintf(buf, sizeof buf, "%02lld", v);
    return buf;
}
}  // namespace

ContractsViewUIScript* ContractsViewUIScript::Instance() { return running().get(); }

bool ContractsViewUIScript::isContractTaken() { return GameManager::Instance().isContractTaken; }

// ---- lifetime -------------------------------------------------------------------------------------------

void ContractsViewUIScript::awake() {
    running() = Ref<ContractsViewUIScript>(this);
    if (!contractsData) contractsData = ContractsDataScript::instance();
    // A new drive starts with no contract, whatever the last drive left.
    if (contractsData) contractsData->resetRunState();
    GameManager::Instance().isContractTaken = false;
    setActive(contractsPage, false);
    setActive(contractFinishedPage, false);
    setActive(contractFailedPage, false);
    setActive(notEnoughMoneyPopup, false);
    setActive(runningPanel, false);
}

void ContractsViewUIScript::onEnable() {
    if (contractsData) contractsData->addView(this);
}

// With the sequences stopped nothing here polls the deadline; it takes another showTimer() to
// resume.
void ContractsViewUIScript::onDisable() { stopAllSequences(); }

void ContractsViewUIScript::onDestroy() {
    if (contractsData) {
        contractsData->resetRunState();
        // Cleared only if it still points to this board, so a board registered since then keeps
        // its place. The same holds for running() below.
        if (contractsData->viewUIScript.get() == this) contractsData->viewUIScript = {};
    }
    // Gives the car its fuel use back when the drive is left in the middle of a contract.
    setContractTaken(false);
    GameManager::Instance().isShowingContracts = false;
    if (running().get() == this) running() = {};
}

// ---- the contract taken, and the fuel ------------------------------------------------------------------------

void ContractsViewUIScript::setContractTaken(bool taken) {
    GameManager::Instance().isContractTaken = taken;
    if (taken) {
        if (CarController* car = playerCar()) {
            // Saved on the first take only. A repeated call would read the false written below,
            // and the car would never use fuel again.
            if (!fuelCar_) fuelUseBefore_ = car->useFuelConsumption;
            fuelCar_ = Ref<CarController>(car);
            car->useFuelConsumption = false;
        }
    } else if (CarController* car = fuelCar_.get()) {
        car->useFuelConsumption = fuelUseBefore_;
        fuelCar_ = {};
    } else {
        // No car to restore: none was held or it is gone. The empty handle makes the next take
        // save the switch afresh.
        fuelCar_ = {};
    }
}

// ---- pages ----------------------------------------------------------------------------------------------------

void ContractsViewUIScript::showContractsPage() {
    if (!contractsData) return;
    std::vector<Contract> offered;
    // Leaves before the pause, so a position with nothing to offer does not stop the game.
    if (!contractsData->tryGetContracts(offered)) return;
    pauseGame(true);
    if (ContractPositionScript* at = contractsData->enteredPosition.get())
        setText(contractsTitleText, at->displayName.empty() ? at->gameObject().name() : at->displayName);
    setActive(notEnoughMoneyPopup, false);
    setActive(contractsPage, true);
    // Row i shows offer i under the number i + 1, the same number update() puts in the button
    // name. With five rows and three offers the last two rows hide; offers beyond the last row are
    // not shown.
    for (std::size_t i = 0; i < items.size(); ++i) {
        ContractItemUIScript* row = items[i].get();
        if (!row) continue;
        if (i < offered.size())
            row->show(offered[i], static_cast<int>(i) + 1, [this](const Contract& c) { onSelectContract(c); });
        else
            row->hide();
    }
}

void ContractsViewUIScript::hideContractsPage(bool contractTaken) {
    // The car can leave a position with no list open. Without this check that would resume a game
    // paused by another page and change the walk button.
    if (!isActive(contractsPage)) return;
    setActive(contractsPage, false);
    setActive(notEnoughMoneyPopup, false);
    hideWalkButton(contractTaken);
    pauseGame(false);
}

void ContractsViewUIScript::onSelectContract(const Contract& contract) {
    if (!contractsData) return;
    // Paying comes first because it can be refused; the walk button, the fuel use and the list
    // change only after it succeeds.
    if (!contractsData->startContractEvent(contract)) {
        click(true);
        return;  // the list stays, with the pop-up over it
    }
    click();
    hideWalkButton(true);
    setContractTaken(true);
    hideContractsPage(true);
}

void ContractsViewUIScript::showTimer() {
    // Ends the poll of an earlier contract, so two loops never write the timer text side by side.
    if (timerSeq_) stopSequence(timerSeq_);
    timerSeq_ = startSequence(timer());
}

void ContractsViewUIScript::hideTimer() {
    setActive(runningPanel, false);
    // This also ends the pop-up's delay, which would have hidden the pop-up; hence the line below
    // hides it directly.
    stopAllSequences();
    setActive(notEnoughMoneyPopup, false);
}

// Minutes are not wrapped into hours, and a negative time shows as zero. For 125430 ms: 125430 /
// 60000 = 2, 125 % 60 = 5 and 430 / 10 = 43, which gives "02:05:<size=35>43</size>".
std::string ContractsViewUIScript::formatTimer(std::chrono::milliseconds left) {
    long long ms = std::max<long long>(0, left.count());
    return twoDigits(ms / 60000) + ":" + twoDigits(ms / 1000 % 60) + ":<size=35>" + twoDigits(ms % 1000 / 10) + "</size>";
}

Sequence ContractsViewUIScript::timer() {
    setActive(runningPanel, true);
    if (contractsData && contractsData->currentContract) setText(runningTitleText, contractsData->currentContract->title);
    while (true) {
        std::chrono::milliseconds left{};
        // The poll does more than read: the call that finds the deadline passed also fails the
        // contract. The wait below therefore sets how late a failure can be noticed.
        if (!contractsData || !contractsData->tryGetTimer(left)) {
            setActive(runningPanel, false);
            co_return;
        }
        setText(timerText, formatTimer(left));
        co_await waitSeconds(0.1);
    }
}

void ContractsViewUIScript::showNotEnoughMoneyPopup() {
    setActive(notEnoughMoneyPopup, true);
    // Restarts the delay. After refusals at 0 s and 2 s the pop-up closes at 5 s; the old sequence
    // would have closed it at 3 s.
    if (popupSeq_) stopSequence(popupSeq_);
    popupSeq_ = startSequence(popupFor(3.0));
}

Sequence ContractsViewUIScript::popupFor(double seconds) {
    co_await waitRealSeconds(seconds);
    setActive(notEnoughMoneyPopup, false);
}

void ContractsViewUIScript::showFinishedPage() {
    // Ends the poll first, so a deadline that passes while this page shows cannot fail a contract
    // already won.
    hideTimer();
    // This call also pays the reward, so it must run once per finished contract and before
    // updateMoney() refreshes the menu.
    int reward = contractsData ? contractsData->getContractReward() : 0;
    setText(rewardText, "Your reward is $" + std::to_string(reward));
    if (GameMenuManager* menu = GameMenuManager::instance()) menu->updateMoney();
    setContractTaken(false);
    setActive(contractFinishedPage, true);
    pauseGame(true);
}

void ContractsViewUIScript::showFailedPage() {
    AdsController::loadAndShowInterstitial({}, "contract_failed", true);
    // Hides the panel without hideTimer(), since this can be reached from inside timer() through
    // tryGetTimer(); that loop then ends by itself.
    setActive(runningPanel, false);
    setActive(contractFailedPage, true);
    setContractTaken(false);
    pauseGame(true);
}

void ContractsViewUIScript::onGetReward() {
    TimerUtil::release();
    // Must come before showContractsPage(), which pauses again if the entered position still has
    // contracts to offer. If it has none, the game runs on.
    pauseGame(false);
    if (contractsData) contractsData->currentContract.reset();
    setActive(contractFinishedPage, false);
    hideWalkButton(false);
    showContractsPage();
}

void ContractsViewUIScript::hideFailedPage() {
    setActive(contractFailedPage, false);
    hideWalkButton(false);
    pauseGame(false);
}

void ContractsViewUIScript::pauseGame(bool pause) {
    // Pauses are not counted: a single pauseGame(false) ends them all and sets the scale to 1,
    // whatever it was before.
    Time::setTimeScale(pause ? 0.0f : 1.0f);
    GameManager::Instance().isShowingContracts = pause;
    // On resume the audio stays paused if the player has switched the sound off.
    Audio::setPaused(pause ? true : PlayerModel::instance().soundOFF());
}

// ---- every frame ----------------------------------------------------------------------------------------------

void ContractsViewUIScript::update() {
    // The pause menu stands over the board: its buttons wait until it closes.
    if (GameMenuManager* menu = GameMenuManager::instance())
        if (isActive(menu->pausedPanel)) return;
    if (isActive(contractsPage)) {
        for (std::size_t i = 0; i < items.size(); ++i)
            if (InputManager::getSingleTouchBool(Controls::ContractRow + std::to_string(i + 1)))
                if (ContractItemUIScript* row = items[i].get()) {
                    row->onSelect();
                    // One row per frame, so two fingers on two rows cannot start two contracts.
                    break;
                }
        // Looks at the page again because the row above may just have closed it; a pick then wins
        // over a close in the same frame.
        if (InputManager::getSingleTouchBool(Controls::CloseContracts) && isActive(contractsPage)) {
            click();
            hideContractsPage(false);
        }
    }
    // Collecting can reopen the list, but its rows are read further up, so they react from the
    // next frame on.
    if (InputManager::getSingleTouchBool(Controls::GetReward) && isActive(contractFinishedPage)) {
        click();
        onGetReward();
    }
    if (InputManager::getSingleTouchBool(Controls::HideFailedPage) && isActive(contractFailedPage)) {
        click();
        hideFailedPage();
    }
    // Distance to go, to the destination of the running contract.
    if (isActive(runningPanel) && contractsData && contractsData->currentContract)
        if (ContractPositionScript* dest = contractsData->currentContract->destination.get()) {
            CarController* car = playerCar();
            if (car) {
                // Straight-line distance, not the way by road. 1549 m reads "1.5 km" and 999.9 m
                // reads "999 m", as the cast drops the fraction. A name too long for the buffer is
                // cut.
                float metres = (dest->transform().position() - car->transform().position()).length();
                char buf[48];
                if (metres >= 1000) std::snprintf(buf, sizeof buf, "%.1f km to %s", metres / 1000.0f, dest->displayName.c_str());
                else std::snprintf(buf, sizeof buf, "%d m to %s", static_cast<int>(metres), dest->displayName.c_str());
                setText(distanceText, buf);
            }
        }
}

}  // namespace Vantori::Contracts
