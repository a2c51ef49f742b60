// Base of the shared data registries that are found by their type's name.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/engine.h"
#include "platform/process_wide.h"

namespace Vantori {

/// A data asset of type T loaded from the resource path that is T's simple type name
/// ("GameData" -> assets/GameData.json), for instance SingletonDataAsset<GameData>.
///
/// T derives from SingletonDataAsset<T>, is a readable asset (void read(const AssetReader&))
/// and names itself:  static constexpr std::string_view typeName = "GameData";
///
/// instance() returns the engine's shared asset of that path, so every caller sees the same
/// object while the engine keeps it loaded, and a new one after the engine has dropped it
/// (Engine::reset, Resources::unloadAssets). A missing resource reads as empty and is asked
/// for again on the next call; the first miss logs one error line naming the file.
template <class T>
class SingletonDataAsset {
public:
    static std::shared_ptr<T> instance() {
        std::string path(T::typeName);
        auto asset = engine::Resources::loadAsset<T>(path);
        if (!asset && !missReported()) {
            missReported() = true;
            engine::Log::error("data asset '" + path + "' is missing (assets/" + path + ".json); " + path +
                               " reads as empty");
        }
        return asset;
    }

private:
    static bool& missReported() {
        static engine::ProcessWide<bool> reported;
        return reported;
    }
};

}  // namespace Vantori
