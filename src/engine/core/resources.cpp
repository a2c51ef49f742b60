// Templates and shared data assets.
#include <algorithm>
#include <fstream>
#include <map>
#include <sstream>

#include <nlohmann/json.hpp>

#include "engine/core/asset_context.h"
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

namespace {

using nlohmann::json;

// Finds the first error in a JSON text without building anything: a syntax error, or a
// number too large for a double (which the library throws as another kind of error).
class JsonChecker : public nlohmann::json_sax<json> {
public:
    bool null() override { return true; }
    bool boolean(bool) override { return true; }
    bool number_integer(number_integer_t) override { return true; }
    bool number_unsigned(number_unsigned_t) override { return true; }
    bool number_float(number_float_t, const string_t&) override { return true; }
    bool string(string_t&) override { return true; }
    bool binary(binary_t&) override { return true; }
    bool start_object(std::size_t) override { return true; }
    bool key(string_t&) override { return true; }
    bool end_object() override { return true; }
    bool start_array(std::size_t) override { return true; }
    bool end_array() override { return true; }
    bool parse_error(std::size_t position, const std::string&, const nlohmann::detail::exception& e) override {
        failed = true;
        offset = position;
        what = e.what();
        return false;
    }

    bool failed = false;
    std::size_t offset = 0;
    std::string what;
};

// "[json.exception.parse_error.101] parse error at line 3, column 17: syntax error ..." ->
// "syntax error ..."
std::string plainJsonError(std::string what) {
    if (what.rfind("[json.exception.", 0) == 0) {
        const std::size_t end = what.find("] ");
        if (end != std::string::npos) what.erase(0, end + 2);
    }
    if (what.rfind("parse error", 0) == 0) {
        const std::size_t colon = what.find(": ");
        if (colon != std::string::npos) what.erase(0, colon + 2);
    }
    return what;
}

// The text of `text` up to `offset`: its line number, and the last field that starts before it.
std::string whereInText(const std::string& text, std::size_t offset) {
    offset = std::min(offset, text.size());
    const int line = 1 + static_cast<int>(std::count(text.begin(), text.begin() + static_cast<long>(offset), '\n'));
    std::string field;
    for (const JsonField& f : scanJsonFields(text.substr(0, offset))) field = f.path;
    return "line " + std::to_string(line) + (field.empty() ? std::string() : ", field '" + field + "'");
}

// Reports each field of an object read through a reader that no reader asked for. An object
// whose fields were none of them asked for is not this asset's to judge (an asset type that
// reads nothing, or a value read whole such as {"x": 1, "y": 2}).
void reportUnknownFields(const json& node, const std::string& path, AssetReader::Context& context) {
    if (node.is_object()) {
        if (!context.opened.count(path)) return;
        bool anyAsked = false;
        for (auto it = node.begin(); it != node.end(); ++it) {
            anyAsked = anyAsked || context.asked.count(path.empty() ? it.key() : path + "." + it.key());
        }
        if (!anyAsked) return;
        for (auto it = node.begin(); it != node.end(); ++it) {
            const std::string field = path.empty() ? it.key() : path + "." + it.key();
            if (!context.asked.count(field)) {
                context.say(context.file + ": field '" + field + "'" + context.at(field) +
                            ": unknown field, ignored (misspelt?)");
            } else {
                reportUnknownFields(*it, field, context);
            }
        }
    } else if (node.is_array()) {
        for (std::size_t i = 0; i < node.size(); ++i) {
            reportUnknownFields(node[i], path + "[" + std::to_string(i) + "]", context);
        }
    }
}

}  // namespace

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
    // A file that cannot be used is remembered as such, so its trouble is told once, not once
    // per caller.
    assets[path] = {type, nullptr};
    std::string file = path + ".json";
    std::string text;
    if (!readText(file, text)) return nullptr;
    const std::string name = "assets/" + file;

    JsonChecker checker;
    json::sax_parse(text, &checker);
    if (checker.failed) {
        Log::error(name + ": not valid JSON (" + whereInText(text, checker.offset) + ": " +
                   plainJsonError(checker.what) + "); the asset is not used");
        return nullptr;
    }
    json doc;
    try {
        doc = json::parse(text);
    } catch (const json::exception& e) {
        Log::error(name + ": not valid JSON (" + plainJsonError(e.what()) + "); the asset is not used");
        return nullptr;
    }
    if (!doc.is_object()) {
        Log::error(name + ": the top level must be an object; the asset is not used");
        return nullptr;
    }
    AssetReader::Context context;
    context.file = name;
    for (const JsonField& field : scanJsonFields(text)) context.lines.emplace(field.path, field.line);
    std::shared_ptr<void> value;
    try {
        AssetReader reader(&doc, &context, "");
        value = make(reader);
    } catch (const json::exception& e) {
        Log::error(name + ": " + plainJsonError(e.what()) + "; the asset is not used");
        return nullptr;
    }
    reportUnknownFields(doc, "", context);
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
