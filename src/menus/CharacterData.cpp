/*
 * Combines fixed defaults from an asset with the player's edits in Prefs. The getters cache
 * nothing: each call reads Prefs and passes the asset's value as the fallback. defaultName is part
 * of every key, so it must be filled by read before a getter or setter is used.
 */
#include "menus/CharacterData.h"

#include "platform/prefs.h"
#include "platform/resources.h"

using namespace engine;

std::shared_ptr<CharacterData> CharacterData::load(const std::string& name) {
    return Resources::loadAsset<CharacterData>("Characters/" + name);
}

// Two characters with the same defaultName would share their stored edits, and changing a
// defaultName leaves the earlier edits under the old keys.
std::string CharacterData::nickname() const { return Prefs::getString(defaultName + "_nickname", defaultName); }
void CharacterData::setNickname(const std::string& value) { Prefs::setString(defaultName + "_nickname", value); }
int CharacterData::age() const { return Prefs::getInt(defaultName + "_age", defaultAge); }
void CharacterData::setAge(int value) { Prefs::setInt(defaultName + "_age", value); }
std::string CharacterData::counrty() const { return Prefs::getString(defaultName + "_counrty", defaultCounrty); }
void CharacterData::setCounrty(const std::string& value) { Prefs::setString(defaultName + "_counrty", value); }

void CharacterData::read(const AssetReader& r) {
    r.read("defaultName", defaultName);
    r.read("defaultCounrty", defaultCounrty);
    r.read("defaultAge", defaultAge);
}
