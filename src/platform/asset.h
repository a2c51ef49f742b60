// Typed reading of data assets (JSON files under the asset directory).
//
// A data asset type has a default constructor (its documented defaults) and
//   void read(const engine::AssetReader& r);
// which reads the fields it knows. A missing field keeps its default silently; a field of the
// wrong type keeps its default and logs one error naming the file and the field path.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/math.h"

namespace engine {

class AssetReader;

template <class T>
concept ReadableAsset = requires(T t, const AssetReader& r) { t.read(r); };

class AssetReader {
public:
    /// `node` is the engine's JSON node; game code receives readers, never makes them.
    AssetReader(const void* node, std::string file, std::string path, int* errors);

    bool has(std::string_view key) const;
    void read(std::string_view key, int& out) const;
    void read(std::string_view key, float& out) const;
    void read(std::string_view key, double& out) const;
    void read(std::string_view key, bool& out) const;
    void read(std::string_view key, std::string& out) const;
    /// [x, y] or {"x":..,"y":..}
    void read(std::string_view key, Vec2& out) const;
    /// [x, y, z] or {"x":..,"y":..,"z":..}
    void read(std::string_view key, Vec3& out) const;
    /// [r, g, b, a] or {"r":..,"g":..,"b":..,"a":..}, floats 0..1 (a defaults to 1)
    void read(std::string_view key, Color& out) const;
    void read(std::string_view key, std::vector<int>& out) const;
    void read(std::string_view key, std::vector<float>& out) const;
    void read(std::string_view key, std::vector<std::string>& out) const;

    template <ReadableAsset T>
    void read(std::string_view key, T& out) const {
        if (auto c = child(key)) out.read(*c);
    }
    template <ReadableAsset T>
    void read(std::string_view key, std::vector<T>& out) const {
        if (!isArray(key)) return;
        out.clear();
        for (std::size_t i = 0, n = arraySize(key); i < n; ++i) {
            T v{};
            v.read(element(key, i));
            out.push_back(std::move(v));
        }
    }

    /// The object under `key`, or nothing (with an error line if it is not an object).
    std::optional<AssetReader> child(std::string_view key) const;
    bool isArray(std::string_view key) const;
    std::size_t arraySize(std::string_view key) const;
    AssetReader element(std::string_view key, std::size_t index) const;

    /// Logs "<file>: field '<path>.<key>': <what>" and counts an error.
    void fail(std::string_view key, std::string_view what) const;
    const std::string& file() const { return file_; }
    int errorCount() const { return errors_ ? *errors_ : 0; }

private:
    const void* lookup(std::string_view key) const;
    std::string fieldPath(std::string_view key) const;
    const void* node_;
    std::string file_;
    std::string path_;
    int* errors_;
};

}  // namespace engine
