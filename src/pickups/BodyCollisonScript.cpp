/*
 * Counts the body's contacts with the ground layer and reports just the changes between none and
 * some to the drive controller. Enter raises the count, exit lowers it, and disabling the script
 * ends whatever touch is left.
 */
#include "pickups/BodyCollisonScript.h"

#include "drive/GameScript.h"
#include "platform/physics.h"
#include "state/GameManager.h"

using namespace engine;

namespace {
bool isGround(const Collision& c) {
    const Collider* other = c.collider.get();
    return other && other->gameObject().layer() == BodyCollisonScript::groundLayer;
}

GameScript* freeDrive() {
    GameScript* drive = GameScript::Instance();
    return drive && !drive->IsOnline() ? drive : nullptr;
}
}  // namespace

void BodyCollisonScript::awake() {
    Enums::GameType t = GameManager::Instance().gameType;
    if (t != Enums::GameType::Local && t != Enums::GameType::Traffic) setEnabled(false);
}

void BodyCollisonScript::onCollisionEnter(const Collision& c) {
    if (!isGround(c)) return;
    // Touching two ground colliders takes the count to 1 and then 2, with one report; the end is
    // reported when both are gone.
    if (contacts_++ == 0)
        if (GameScript* drive = freeDrive()) drive->bodyTouchedGround();
}

void BodyCollisonScript::onCollisionExit(const Collision& c) {
    // An exit that arrives after onDisable has reset the count must not push it below zero.
    if (!isGround(c) || contacts_ == 0) return;
    if (--contacts_ == 0)
        if (GameScript* drive = freeDrive()) drive->bodyStopedTouchingGround();
}

void BodyCollisonScript::onDisable() {
    // Contacts end silently when the body is switched off; so does its touch.
    if (contacts_ > 0)
        if (GameScript* drive = freeDrive()) drive->bodyStopedTouchingGround();
    contacts_ = 0;
}
