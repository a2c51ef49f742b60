// Templates and shared data assets.
#include <fstream>
#include <map>
#include <sstream>

#include <nlohmann/json.hpp>

#include "engine/core/world.h"

namespace engine {

namespace {
struct ResourceState {
    std::map<std::string, std::shared_ptr<Prefab>> prefabs;
    struct Entry {
        std::type_index type{typeid(void)};
        std::shared_ptr<void> value;
    };
    std::map<std::string, Entry> assets;
};
ResourceState& res() {
    static ResourceState r;
    return r;
}
}  // namespace

std::string Prefab::name() const {
    auto slash = path_.find_last_of('/');
    return slash == std::string::npos ? path_ : path_.substr(slash + 1);
}

void Resources::registerPrefab(const std::string& path, std::function<void(GameObject&)> build, bool active) {
    res().prefabs[path] = std::make_shared<Prefab>(path, std::move(build), active);
}

std::shared_ptr<Prefab> Resources::load(const std::string& path) {
    auto it = res().prefabs.find(path);
    return it == res().prefabs.end() ? nullptr : it->second;
}

bool Resources::readText(const std::string& relativePath, std::string& out) {
    if (relativePath.find("..") != std::string::npos) return false;  // stays inside the asset tree
    std::ifstream f(Paths::join(Paths::assetDir(), relativePath), std::ios::binary);
    if (!f) return false;
    std::ostringstream ss;
    ss << f.rdbuf();
    out = ss.str();
    return true;
}

std::shared_ptr<void> Resources::loadAssetErased(const std::string& path, std::type_index type,
                                                  std::shared_ptr<void> (*make)(const AssetReader&)) {
    auto& assets = res().assets;
    if (auto it = assets.find(path); it != assets.end()) {
        if (it->second.type != type) {
            Log::error("asset '" + path + "' is already loaded as another type");
            return nullptr;
        }
        return it->second.value;
    }
    std::string file = path + ".json";
    std::string text;
    if (!readText(file, text)) return nullptr;
    nlohmann::json doc;
    try {
        doc = nlohmann::json::parse(text);
    } catch (const nlohmann::json::parse_error& e) {
        Log::error("assets/" + file + ": not valid JSON (" + e.what() + ")");
        return nullptr;
    }
    if (!doc.is_object()) {
        Log::error("assets/" + file + ": the top level must be an object");
        return nullptr;
    }
    int errors = 0;
    AssetReader reader(&doc, "assets/" + file, "", &errors);
    auto value = make(reader);
    assets[path] = {type, value};
    return value;
}

void Resources::putAssetErased(const std::string& path, std::type_index type, std::shared_ptr<void> asset) {
    res().assets[path] = {type, std::move(asset)};
}

std::shared_ptr<void> Resources::findAssetErased(const std::string& path, std::type_index type) {
    auto it = res().assets.find(path);
    return it != res().assets.end() && it->second.type == type ? it->second.value : nullptr;
}

void Resources::unloadAssets() { res().assets.clear(); }

void resetResources() { Resources::unloadAssets(); }

std::string stripCloneSuffix(std::string name) {
    static const std::string suffix = "(Clone)";
    for (size_t at; (at = name.find(suffix)) != std::string::npos;) name.erase(at, suffix.size());
    return name;
}

namespace {
/// Builds a copy under an inactive root (so nothing wakes half-built), places it when a pose
/// is given, then activates it if the template is active, which wakes the whole copy.
GameObject* copyOf(const Prefab& prefab, Transform* parent, const Vec3* position, const Quat* rotation) {
    World& w = World::get();
    w.beginBuild();
    GameObject& root = parent ? GameObject::create(prefab.name() + "(Clone)", *parent)
                              : GameObject::create(prefab.name() + "(Clone)");
    root.setActive(false);
    prefab.build(root);
    if (position) root.transform().setPosition(*position);
    if (rotation) root.transform().setRotation(*rotation);
    w.endBuild();
    ObjectId id = root.id();
    if (prefab.activeSelf()) root.setActive(true);
    return static_cast<GameObject*>(w.resolve(id));
}
}  // namespace

GameObject* instantiate(const Prefab& prefab, Transform* parent) { return copyOf(prefab, parent, nullptr, nullptr); }

GameObject* instantiate(const Prefab& prefab, Vec3 position, Quat rotation, Transform* parent) {
    return copyOf(prefab, parent, &position, &rotation);
}

GameObject* instantiate(const std::string& path, Vec3 position, Quat rotation, Transform* parent) {
    auto p = Resources::load(path);
    return p ? instantiate(*p, position, rotation, parent) : nullptr;
}

}  // namespace engine
