// One driver character: its identity (the name of its model "Characters/Moulds/<name>" and of
// its walking template "Characters/<name>"), the country and age it starts with, and the
// player's edits of nickname, age and country, stored per character under
// <defaultName>_nickname, <defaultName>_age and <defaultName>_counrty.
#pragma once

#include <memory>
#include <string>

#include "platform/asset.h"

class CharacterData {
public:
    std::string defaultName;
    std::string defaultCounrty;
    int defaultAge = 0;

    /// The data asset "Characters/<name>" (assets/Characters/<name>.json); empty when there is none.
    static std::shared_ptr<CharacterData> load(const std::string& name);

    const std::string& getDefaultName() const { return defaultName; }
    /// Stored nickname; defaultName until edited.
    std::string nickname() const;
    void setNickname(const std::string& value);
    /// Stored age in years; defaultAge until edited.
    int age() const;
    void setAge(int value);
    /// Stored country; defaultCounrty until edited.
    std::string counrty() const;
    void setCounrty(const std::string& value);

    void read(const engine::AssetReader& r);
};
