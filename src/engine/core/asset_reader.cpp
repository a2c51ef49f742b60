// Typed reads from a JSON node, with errors that name the file and the field.
#include <nlohmann/json.hpp>

#include "platform/asset.h"
#include "platform/log.h"

namespace engine {

using nlohmann::json;

namespace {
const json& J(const void* p) { return *static_cast<const json*>(p); }

bool number(const json& j) { return j.is_number(); }
}  // namespace

AssetReader::AssetReader(const void* node, std::string file, std::string path, int* errors)
    : node_(node), file_(std::move(file)), path_(std::move(path)), errors_(errors) {}

std::string AssetReader::fieldPath(std::string_view key) const {
    return path_.empty() ? std::string(key) : path_ + "." + std::string(key);
}

void AssetReader::fail(std::string_view key, std::string_view what) const {
    if (errors_) ++*errors_;
    Log::error(file_ + ": field '" + fieldPath(key) + "': " + std::string(what));
}

const void* AssetReader::lookup(std::string_view key) const {
    const json& n = J(node_);
    if (!n.is_object()) return nullptr;
    auto it = n.find(std::string(key));
    if (it == n.end() || it->is_null()) return nullptr;
    return &*it;
}

bool AssetReader::has(std::string_view key) const { return lookup(key) != nullptr; }

void AssetReader::read(std::string_view key, int& out) const {
    const void* p = lookup(key);
    if (!p) return;
    const json& j = J(p);
    if (j.is_number_integer()) out = j.get<int>();
    else if (j.is_number() && j.get<double>() == static_cast<int>(j.get<double>())) out = static_cast<int>(j.get<double>());
    else fail(key, "expected a whole number");
}

void AssetReader::read(std::string_view key, float& out) const {
    const void* p = lookup(key);
    if (!p) return;
    if (number(J(p))) out = J(p).get<float>();
    else fail(key, "expected a number");
}

void AssetReader::read(std::string_view key, double& out) const {
    const void* p = lookup(key);
    if (!p) return;
    if (number(J(p))) out = J(p).get<double>();
    else fail(key, "expected a number");
}

void AssetReader::read(std::string_view key, bool& out) const {
    const void* p = lookup(key);
    if (!p) return;
    const json& j = J(p);
    if (j.is_boolean()) out = j.get<bool>();
    else if (j.is_number_integer() && (j.get<int>() == 0 || j.get<int>() == 1)) out = j.get<int>() == 1;
    else fail(key, "expected true or false");
}

void AssetReader::read(std::string_view key, std::string& out) const {
    const void* p = lookup(key);
    if (!p) return;
    if (J(p).is_string()) out = J(p).get<std::string>();
    else fail(key, "expected text");
}

namespace {
template <size_t N>
bool readFloats(const json& j, const char* const (&names)[N], float (&out)[N], size_t required) {
    if (j.is_array()) {
        if (j.size() < required || j.size() > N) return false;
        for (size_t i = 0; i < j.size(); ++i) {
            if (!j[i].is_number()) return false;
            out[i] = j[i].template get<float>();
        }
        return true;
    }
    if (j.is_object()) {
        for (size_t i = 0; i < N; ++i) {
            auto it = j.find(names[i]);
            if (it == j.end()) {
                if (i < required) return false;
                continue;
            }
            if (!it->is_number()) return false;
            out[i] = it->template get<float>();
        }
        return true;
    }
    return false;
}
}  // namespace

void AssetReader::read(std::string_view key, Vec2& out) const {
    const void* p = lookup(key);
    if (!p) return;
    static const char* const names[] = {"x", "y"};
    float v[2] = {out.x, out.y};
    if (readFloats(J(p), names, v, 2)) out = {v[0], v[1]};
    else fail(key, "expected [x, y]");
}

void AssetReader::read(std::string_view key, Vec3& out) const {
    const void* p = lookup(key);
    if (!p) return;
    static const char* const names[] = {"x", "y", "z"};
    float v[3] = {out.x, out.y, out.z};
    if (readFloats(J(p), names, v, 3)) out = {v[0], v[1], v[2]};
    else fail(key, "expected [x, y, z]");
}

void AssetReader::read(std::string_view key, Color& out) const {
    const void* p = lookup(key);
    if (!p) return;
    static const char* const names[] = {"r", "g", "b", "a"};
    float v[4] = {out.r, out.g, out.b, 1.0f};
    if (readFloats(J(p), names, v, 3)) out = {v[0], v[1], v[2], v[3]};
    else fail(key, "expected [r, g, b, a] with components 0..1");
}

namespace {
template <class T, class Check>
void readList(const AssetReader& r, const void* p, std::string_view key, std::vector<T>& out, Check ok,
              const char* what) {
    if (!p) return;
    const json& j = J(p);
    if (!j.is_array()) {
        r.fail(key, std::string("expected a list of ") + what);
        return;
    }
    std::vector<T> v;
    for (size_t i = 0; i < j.size(); ++i) {
        if (!ok(j[i])) {
            r.fail(std::string(key) + "[" + std::to_string(i) + "]", std::string("expected ") + what);
            return;
        }
        v.push_back(j[i].template get<T>());
    }
    out = std::move(v);
}
}  // namespace

void AssetReader::read(std::string_view key, std::vector<int>& out) const {
    readList(*this, lookup(key), key, out, [](const json& e) { return e.is_number_integer(); }, "whole numbers");
}
void AssetReader::read(std::string_view key, std::vector<float>& out) const {
    readList(*this, lookup(key), key, out, [](const json& e) { return e.is_number(); }, "numbers");
}
void AssetReader::read(std::string_view key, std::vector<std::string>& out) const {
    readList(*this, lookup(key), key, out, [](const json& e) { return e.is_string(); }, "texts");
}

std::optional<AssetReader> AssetReader::child(std::string_view key) const {
    const void* p = lookup(key);
    if (!p) return std::nullopt;
    if (!J(p).is_object()) {
        fail(key, "expected an object");
        return std::nullopt;
    }
    return AssetReader(p, file_, fieldPath(key), errors_);
}

bool AssetReader::isArray(std::string_view key) const {
    const void* p = lookup(key);
    if (!p) return false;
    if (!J(p).is_array()) {
        fail(key, "expected a list");
        return false;
    }
    return true;
}

std::size_t AssetReader::arraySize(std::string_view key) const {
    const void* p = lookup(key);
    return p && J(p).is_array() ? J(p).size() : 0;
}

AssetReader AssetReader::element(std::string_view key, std::size_t index) const {
    const json& arr = J(lookup(key));
    std::string path = fieldPath(key) + "[" + std::to_string(index) + "]";
    if (!arr[index].is_object()) {
        if (errors_) ++*errors_;
        Log::error(file_ + ": field '" + path + "': expected an object");
        static const json empty = json::object();
        return AssetReader(&empty, file_, path, errors_);
    }
    return AssetReader(&arr[index], file_, path, errors_);
}

}  // namespace engine
