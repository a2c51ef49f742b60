// Typed reading of data assets (JSON files under the asset directory).
//
// A data asset type has a default constructor (its documented defaults) and
//   void read(const engine::AssetReader& r);
// which reads the fields it knows. A missing field keeps its default silently (unless it is
// required); a field of the wrong type, or a number outside the range the reader is given or
// outside what the field's type can hold, keeps its default and logs one line naming the file,
// the field path, its line and the default used. A field the asset's read() never asks for,
// beside fields it does ask for, is reported as unknown (a misspelling, most likely).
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
    /// What one load of one file shares: where each field is, which were read, what was said.
    struct Context;

    /// `node` is the engine's JSON node; game code receives readers, never makes them.
    AssetReader(const void* node, std::string file, std::string path, int* errors);
    AssetReader(const void* node, Context* context, std::string path);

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
    /// As above; a value outside [min, max] keeps the default and says so.
    void read(std::string_view key, int& out, int min, int max) const;
    void read(std::string_view key, float& out, float min, float max) const;
    void read(std::string_view key, std::vector<float>& out, float min, float max) const;
    /// A field the asset cannot do without: when it is missing, one line says so and names
    /// `defaultText`, the value used instead. True when present.
    bool require(std::string_view key, std::string_view defaultText) const;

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

    /// Logs "<file>: field '<path>.<key>' (line N): <what>" and counts an error; the same line
    /// is said once per load.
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
    Context* context_ = nullptr;
};

}  // namespace engine
