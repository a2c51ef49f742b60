// The contracts board of the free drive: the list of a position's contracts, the running
// contract's panel (title, time left, distance to go), the finished page with the reward, the
// failed page and the not-enough-money pop-up. The list, finished and failed pages stand the
// game still.
//
// Buttons, read from the InputManager registry by name every frame: the rows'
// Controls::ContractRow + number, Controls::CloseContracts, Controls::GetReward,
// Controls::HideFailedPage.
//
// Decisions:
//  - The finished page pauses with pauseGame(true), so GameManager::isShowingContracts is true
//    while it shows and continuing from the pause menu keeps the game still.
//  - A contract refused for too little money leaves nothing taken: the list stays open with
//    the pop-up over it, the walk button and the fuel use are untouched.
//  - The pop-up disappears after 3 seconds of real time (the list it stands on is paused).
//  - The list has a "not now" button: the game is paused while it shows, so the car cannot
//    drive out of the zone to close it.
//  - While a contract is taken the car uses no fuel; its fuel use switch goes back to what it
//    was when the contract ends (finished, failed or the drive left).
#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "contracts/Contract.h"
#include "contracts/ContractItemUIScript.h"
#include "platform/object.h"
#include "platform/sequence.h"

namespace engine {
class Text;
class CarController;
}  // namespace engine

namespace Vantori::Contracts {

class ContractsDataScript;

class ContractsViewUIScript : public engine::Component {
public:
    /// The board of the running drive, nullptr when none.
    static ContractsViewUIScript* Instance();

    // ---- set in the scene ----
    std::shared_ptr<ContractsDataScript> contractsData;
    engine::Ref<engine::GameObject> contractsPage;
    engine::Ref<engine::Text> contractsTitleText;
    std::vector<engine::Ref<ContractItemUIScript>> items;
    engine::Ref<engine::GameObject> contractFinishedPage;
    engine::Ref<engine::Text> rewardText;
    engine::Ref<engine::GameObject> contractFailedPage;
    /// The running contract's panel and its texts.
    engine::Ref<engine::GameObject> runningPanel;
    engine::Ref<engine::Text> timerText, runningTitleText, distanceText;
    engine::Ref<engine::GameObject> notEnoughMoneyPopup;

    /// True from picking a contract until its finished or failed page (GameManager's flag).
    static bool isContractTaken();

    // ---- operations ----
    void showContractsPage();
    void hideContractsPage(bool contractTaken);
    void onSelectContract(const Contract& contract);
    void showTimer();
    void hideTimer();
    void showNotEnoughMoneyPopup();
    void showFinishedPage();
    void showFailedPage();
    void onGetReward();
    void hideFailedPage();
    void pauseGame(bool pause);
    /// "mm:ss:<size=35>cc</size>" of the time left.
    static std::string formatTimer(std::chrono::milliseconds left);

    void awake() override;
    void onEnable() override;
    void onDisable() override;
    void update() override;
    void onDestroy() override;

private:
    void setContractTaken(bool taken);
    engine::Sequence timer();
    engine::Sequence popupFor(double seconds);
    engine::SequenceHandle timerSeq_, popupSeq_;
    /// The car whose fuel use a taken contract switched off, and the switch before.
    engine::Ref<engine::CarController> fuelCar_;
    bool fuelUseBefore_ = false;
};

}  // namespace Vantori::Contracts
