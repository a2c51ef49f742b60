/*
 * Links a zone's trigger to the shared contract state. When enabled, a position registers itself
 * there, or switches its own object off if contracts mode is inactive. The player's car entering
 * or leaving is forwarded to the shared state, which calls back through onGetContract() when a
 * contract is taken and enablePosition() when positions reopen.
 */
#include "contracts/ContractPositionScript.h"

#include "contracts/ContractsDataScript.h"
#include "state/GameLayers.h"
#include "state/GameManager.h"

namespace Vantori::Contracts {

using namespace engine;

namespace {
/// The object a contact is about: the rigid body's object for a part of a car.
GameObject* contactObject(Collider& other) {
    if (Rigidbody* body = other.attachedRigidbody()) return &body->gameObject();
    return &other.gameObject();
}

bool isPlayerCar(Collider& other) {
    GameObject* g = contactObject(other);
    return g && g->layer() == GameLayers::Car && g->tag() == "Player";
}
}  // namespace

void ContractPositionScript::onEnable() {
    if (!contractsData) contractsData = ContractsDataScript::instance();
    if (!contractsData || !contractsData->isActive()) {
        gameObject().setActive(false);
        return;
    }
    if (!collider) collider = Ref<Collider>(gameObject().getComponent<Collider>());
    contractsData->addPosition(this);
}

void ContractPositionScript::onDisable() {
    if (contractsData) contractsData->removePosition(this);
}

void ContractPositionScript::onTriggerEnter(Collider& other) {
    if (!contractsData || !isPlayerCar(other) || GameManager::Instance().characterOutOfCar) return;
    contractsData->enterPositionEvent(this);
}

void ContractPositionScript::onTriggerExit(Collider& other) {
    // Unlike entering, leaving does not depend on characterOutOfCar, so the page is closed even if
    // that flag was set inside the zone.
    if (!contractsData || !isPlayerCar(other)) return;
    contractsData->exitPositionEvent();
}

void ContractPositionScript::onGetContract(const Contract& contract) {
    // The destination keeps its trigger, because entering it is what finishes the contract.
    if (contract.destination.get() != this) disablePosition();
}

void ContractPositionScript::enablePosition() {
    if (GameObject* r = renderer.get()) r->setActive(true);
    if (Collider* c = collider.get()) c->setEnabled(true);
}

void ContractPositionScript::disablePosition() {
    if (GameObject* r = renderer.get()) r->setActive(false);
    if (Collider* c = collider.get()) c->setEnabled(false);
}

// Looks at the trigger alone; enablePosition() and disablePosition() switch marker and trigger
// together.
bool ContractPositionScript::enterable() const {
    Collider* c = collider.get();
    return c && c->enabled();
}

}  // namespace Vantori::Contracts
