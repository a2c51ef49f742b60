/*
 * Binds one contract at a time to a row of texts: show() stores a copy of the contract together
 * with the callback, onSelect() passes that copy to the callback, and hide() drops the copy, after
 * which a selection does nothing.
 */
#include "contracts/ContractItemUIScript.h"

#include <cstdio>

#include "platform/ui.h"

namespace Vantori::Contracts {

using namespace engine;

namespace {
void setText(const Ref<Text>& t, const std::string& s) {
    if (Text* text = t.get()) text->setText(s);
}
std::string twoDigits(int v) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d", v);
    return buf;
}
}  // namespace

void ContractItemUIScript::show(const Contract& contract, int number, std::function<void(const Contract&)> action) {
    onSelectAction = std::move(action);
    currentContract = contract;
    setText(numberText, "N" + std::to_string(number));
    setText(costRewardText, std::to_string(contract.cost) + " / " + std::to_string(contract.reward));
    setText(timeText, formattedTime(contract.bestTime) + " / " + formattedTime(contract.duration));
    setText(titleText, contract.title);
    setText(destinationText, "to " + contract.destinationName);
    gameObject().setActive(true);
}

void ContractItemUIScript::hide() {
    currentContract.reset();
    gameObject().setActive(false);
}

void ContractItemUIScript::onSelect() {
    if (currentContract && onSelectAction) onSelectAction(*currentContract);
}

std::string ContractItemUIScript::formattedTime(int seconds) {
    // Negative input shows as 00:00. Minutes are not carried into hours, so 6000 seconds gives
    // 100:00.
    if (seconds < 0) seconds = 0;
    return twoDigits(seconds / 60) + ":" + twoDigits(seconds % 60);
}

}  // namespace Vantori::Contracts
