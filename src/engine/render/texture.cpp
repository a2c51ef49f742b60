// Pictures in memory, their addressing modes, and sprites.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <map>

#include <stb_image.h>
#include <stb_image_write.h>

#include <filesystem>

#include "platform/log.h"
#include "platform/paths.h"
#include "platform/render.h"

namespace engine {

namespace {
// Holds pictures as RGBA pixels with the bottom row first and reads, samples, edits and saves
// them. The row order is flipped where image files come in and go out, so the code between can
// count y upwards. Pictures loaded by load() are shared through a cache, while loadFile() makes a
// fresh one per call; sprites pair a picture with a pixel rectangle. The counter supplies the uid
// of a newly constructed picture.
std::atomic<std::uint64_t> gNextTextureUid{1};

// The map holds shared_ptrs, so a cached picture stays in memory after its last user lets go. It
// has no lock, so calls to load() belong on one thread.
std::map<std::string, std::shared_ptr<Texture2D>>& textureCache() {
    static std::map<std::string, std::shared_ptr<Texture2D>> c;
    return c;
}
}  // namespace

Texture2D::Texture2D(int width, int height, Color32 fill)
    : width_(std::max(width, 1)), height_(std::max(height, 1)),
      pixels_(size_t(width_) * size_t(height_), fill), uid_(gNextTextureUid++) {}

std::shared_ptr<Texture2D> Texture2D::load(const std::string& path) {
    // The key is the name as passed in, so "car" and "car.png" are cached separately. Callers
    // share one object and see each other's edits. Failures are not stored, so a later call tries
    // again.
    if (auto it = textureCache().find(path); it != textureCache().end()) return it->second;
    std::string rel = path;
    if (rel.find('.') == std::string::npos) rel += ".png";
    if (rel.find("..") != std::string::npos) {
        Log::error("picture " + path + ": a path may not leave the asset directory");
        return nullptr;
    }
    std::string file = Paths::join(Paths::assetDir(), rel);
    int w = 0, h = 0, n = 0;
    // The 4 asks stb for RGBA whatever the file holds; n merely receives the file's own channel
    // count.
    unsigned char* data = stbi_load(file.c_str(), &w, &h, &n, 4);
    if (!data) {
        Log::error("picture " + file + ": cannot be read (" + (stbi_failure_reason() ? stbi_failure_reason() : "?") + ")");
        return nullptr;
    }
    auto t = std::make_shared<Texture2D>(w, h);
    t->name = path;
    // stb gives the top row first; pixel (0, 0) is the bottom-left one here.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Flips the rows: with h = 3, y = 0 reads source row 2.
            const unsigned char* p = data + (size_t(h - 1 - y) * size_t(w) + size_t(x)) * 4;
            t->pixels_[size_t(y) * size_t(w) + size_t(x)] = {p[0], p[1], p[2], p[3]};
        }
    stbi_image_free(data);
    textureCache()[path] = t;
    return t;
}

// Takes the file name as it is, without the asset directory, cache or log message; the caller must
// handle nullptr.
std::shared_ptr<Texture2D> Texture2D::loadFile(const std::string& file) {
    int w = 0, h = 0, n = 0;
    unsigned char* data = stbi_load(file.c_str(), &w, &h, &n, 4);
    if (!data) return nullptr;
    auto t = std::make_shared<Texture2D>(w, h);
    t->name = file;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const unsigned char* p = data + (size_t(h - 1 - y) * size_t(w) + size_t(x)) * 4;
            t->pixels_[size_t(y) * size_t(w) + size_t(x)] = {p[0], p[1], p[2], p[3]};
        }
    stbi_image_free(data);
    return t;
}

bool Texture2D::savePng(const std::string& file) const {
    std::vector<unsigned char> rows(size_t(width_) * size_t(height_) * 4);
    for (int y = 0; y < height_; ++y)
        for (int x = 0; x < width_; ++x) {
            const Color32& c = pixels_[size_t(height_ - 1 - y) * size_t(width_) + size_t(x)];
            unsigned char* p = rows.data() + (size_t(y) * size_t(width_) + size_t(x)) * 4;
            p[0] = c.r;
            p[1] = c.g;
            p[2] = c.b;
            p[3] = c.a;
        }
    std::error_code ec;
    std::filesystem::path path(file);
    // An error here is not reported by itself; if the directory is missing afterwards, the write
    // below fails and returns false.
    if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path(), ec);
    return stbi_write_png(file.c_str(), width_, height_, 4, rows.data(), width_ * 4) != 0;
}

std::shared_ptr<Texture2D> Texture2D::white() {
    // One shared object for the whole program, so painting on it would change it for its other
    // users.
    static auto t = [] {
        auto w = std::make_shared<Texture2D>(1, 1);
        w->name = "white";
        return w;
    }();
    return t;
}

int Texture2D::wrap(int v, int n) const {
    switch (wrapMode) {
        case TextureWrapMode::Clamp: return std::clamp(v, 0, n - 1);
        case TextureWrapMode::Mirror: {
            int period = 2 * n;
            // The remainder of a negative number is negative in C++, so the period is added before
            // the second one. For n = 4, v = 4 gives 3 and v = -1 gives 0, so edge pixels appear
            // twice in a row.
            int m = ((v % period) + period) % period;
            return m < n ? m : period - 1 - m;
        }
        case TextureWrapMode::Repeat:
        default: return ((v % n) + n) % n;
    }
}

Color Texture2D::getPixel(int x, int y) const {
    return Color(pixels_[size_t(wrap(y, height_)) * size_t(width_) + size_t(wrap(x, width_))]);
}

Color Texture2D::getPixelBilinear(float u, float v) const {
    // Pixel centres lie at half steps: with width 2, u = 0.25 hits pixel 0 exactly and u = 0.5
    // mixes both equally.
    float fx = u * float(width_) - 0.5f, fy = v * float(height_) - 0.5f;
    // At u = 0, fx is -0.5 and must go down to -1, not to 0 as a plain cast would; wrap() then
    // picks the neighbour.
    int x0 = int(std::floor(fx)), y0 = int(std::floor(fy));
    float tx = fx - float(x0), ty = fy - float(y0);
    Color a = Color::lerp(getPixel(x0, y0), getPixel(x0 + 1, y0), tx);
    Color b = Color::lerp(getPixel(x0, y0 + 1), getPixel(x0 + 1, y0 + 1), tx);
    return Color::lerp(a, b, ty);
}

void Texture2D::setPixel(int x, int y, Color c) {
    // Unlike getPixel(), writing ignores coordinates outside the picture and does not wrap them.
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
    pixels_[size_t(y) * size_t(width_) + size_t(x)] = Color32::from(c);
}

void Texture2D::setPixels32(const std::vector<Color32>& pixels) {
    if (pixels.size() != pixels_.size()) {
        Log::error("Texture2D::setPixels32: " + std::to_string(pixels.size()) + " pixels given for a " +
                   std::to_string(width_) + "x" + std::to_string(height_) + " picture; nothing changed");
        return;
    }
    pixels_ = pixels;
}

std::shared_ptr<Sprite> Sprite::create(std::shared_ptr<Texture2D> texture) {
    if (!texture) return nullptr;
    // Taken before the move below, which leaves texture empty.
    Rect r{0, 0, float(texture->width()), float(texture->height())};
    return create(std::move(texture), r);
}

std::shared_ptr<Sprite> Sprite::create(std::shared_ptr<Texture2D> texture, Rect pixels) {
    if (!texture) return nullptr;
    auto s = std::make_shared<Sprite>();
    s->name = texture->name;
    s->texture = std::move(texture);
    s->rect = pixels;
    return s;
}

// A failed load passes nullptr through create(). The picture comes from the cache, but the sprite
// is new on each call.
std::shared_ptr<Sprite> Sprite::load(const std::string& path) { return create(Texture2D::load(path)); }

}  // namespace engine
