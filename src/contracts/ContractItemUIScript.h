// One row of the contracts board's list: number, cost / reward, best time / duration, title.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "contracts/Contract.h"
#include "platform/object.h"

namespace engine {
class Text;
}

namespace Vantori::Contracts {

class ContractItemUIScript : public engine::Component {
public:
    engine::Ref<engine::Text> numberText, costRewardText, timeText;
    /// The title, and the destination's name under it ("to North Market").
    engine::Ref<engine::Text> titleText, destinationText;
    std::function<void(const Contract&)> onSelectAction;
    std::optional<Contract> currentContract;

    /// Keeps `action` and `contract`, fills the texts ("N1", "10 / 20", "01:40 / 03:20") and
    /// shows the row.
    void show(const Contract& contract, int number, std::function<void(const Contract&)> action);
    void hide();
    /// Calls the kept action with the kept contract, if there is one.
    void onSelect();
    /// "mm:ss" of whole seconds.
    static std::string formattedTime(int seconds);
};

}  // namespace Vantori::Contracts
