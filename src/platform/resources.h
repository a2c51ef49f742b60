// Resources: object templates and data assets reached by resource path.
//
// Templates are builder functions registered under a path ("Vehicles/Police"). A copy is
// named after the last part of the path followed by "(Clone)". The builder fills an inactive
// root, so nothing wakes while it builds; the copy is then placed, parented, and activated if
// the template is active, which wakes it inside instantiate().
//
// Data assets are loaded from <asset dir>/<path>.json into a typed struct (see asset.h) and
// shared: every load of the same path yields the same instance, for the whole run. A missing
// template or asset yields an empty handle (never an error); a malformed file logs one error
// naming the file (and the field) and yields an empty handle.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <typeindex>

#include "platform/asset.h"
#include "platform/object.h"

namespace engine {

class Prefab {
public:
    Prefab(std::string path, std::function<void(GameObject& root)> build, bool active)
        : path_(std::move(path)), build_(std::move(build)), active_(active) {}
    const std::string& path() const { return path_; }
    /// The last part of the path.
    std::string name() const;
    /// Whether copies start active. Setting it affects later copies only.
    bool activeSelf() const { return active_; }
    void setActive(bool a) { active_ = a; }
    void build(GameObject& root) const { build_(root); }

private:
    std::string path_;
    std::function<void(GameObject& root)> build_;
    bool active_;
};

class Resources {
public:
    static void registerPrefab(const std::string& path, std::function<void(GameObject& root)> build,
                               bool active = true);
    /// The template at `path`, or nullptr.
    static std::shared_ptr<Prefab> load(const std::string& path);

    /// The data asset at `path`, loaded once and shared; nullptr when missing or malformed.
    template <ReadableAsset T>
    static std::shared_ptr<T> loadAsset(const std::string& path) {
        return std::static_pointer_cast<T>(loadAssetErased(path, typeid(T), [](const AssetReader& r) {
            auto v = std::make_shared<T>();
            v->read(r);
            return std::static_pointer_cast<void>(v);
        }));
    }
    /// Puts an asset made in code under `path` (replacing what was there), for assets that
    /// have no file or for tests.
    template <class T>
    static void putAsset(const std::string& path, std::shared_ptr<T> asset) {
        putAssetErased(path, typeid(T), std::static_pointer_cast<void>(std::move(asset)));
    }
    /// The asset of type T already under `path` (put there, or loaded before), without
    /// reading any file; nullptr when there is none of that type.
    template <class T>
    static std::shared_ptr<T> findAsset(const std::string& path) {
        return std::static_pointer_cast<T>(findAssetErased(path, typeid(T)));
    }
    /// Forgets every loaded data asset (tests).
    static void unloadAssets();
    /// Reads a text file under the asset directory; false when missing.
    static bool readText(const std::string& relativePath, std::string& out);

private:
    static std::shared_ptr<void> loadAssetErased(const std::string& path, std::type_index type,
                                                 std::shared_ptr<void> (*make)(const AssetReader&));
    static void putAssetErased(const std::string& path, std::type_index type, std::shared_ptr<void> asset);
    static std::shared_ptr<void> findAssetErased(const std::string& path, std::type_index type);
};

/// A copy of `prefab` at a world position and rotation, under `parent` when given.
GameObject* instantiate(const Prefab& prefab, Vec3 position, Quat rotation, Transform* parent = nullptr);
/// A copy of `prefab` under `parent` with the template's own local pose.
GameObject* instantiate(const Prefab& prefab, Transform* parent = nullptr);
/// Loads and copies in one call; nullptr when there is no such template.
GameObject* instantiate(const std::string& path, Vec3 position, Quat rotation, Transform* parent = nullptr);
/// "Jeep Wrangler(Clone)(Clone)" -> "Jeep Wrangler".
std::string stripCloneSuffix(std::string name);

}  // namespace engine
