// A contract position: a zone of a free-drive world with a trigger and a visible marker, which
// offers its contracts when the player's car drives in.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "contracts/Contract.h"
#include "platform/object.h"
#include "platform/physics.h"

namespace Vantori::Contracts {

class ContractsDataScript;

class ContractPositionScript : public engine::Component {
public:
    /// The shared contract state; the shared asset when left empty.
    std::shared_ptr<ContractsDataScript> contractsData;
    /// The contracts offered here, in the order the board lists them.
    std::vector<Contract> contracts;
    /// The name the board and the markers show.
    std::string displayName;
    /// The zone's trigger, taken from this object when it is enabled.
    engine::Ref<engine::Collider> collider;
    /// The zone's marker (ring, column and label); set in the scene.
    engine::Ref<engine::GameObject> renderer;

    /// Hides the marker and disables the trigger unless this is the contract's destination.
    void onGetContract(const Contract& contract);
    void enablePosition();
    void disablePosition();
    std::vector<Contract>& getContracts() { return contracts; }
    /// Whether the marker shows and the trigger reacts.
    bool enterable() const;

    void onEnable() override;
    void onDisable() override;
    void onTriggerEnter(engine::Collider& other) override;
    void onTriggerExit(engine::Collider& other) override;
};

}  // namespace Vantori::Contracts
