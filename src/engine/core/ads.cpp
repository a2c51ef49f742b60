// The registry of the ads provider, the null provider and the fill settings' text form.
#include "platform/ads.h"

#include <cstdio>
#include <cstdlib>

#include "platform/log.h"

namespace engine {

const char* toString(ShowResult r) {
    switch (r) {
        case ShowResult::Failed: return "Failed";
        case ShowResult::Skipped: return "Skipped";
        case ShowResult::Finished: return "Finished";
    }
    // Reached only by a value outside the enum, such as a cast integer.
    return "Failed";
}

namespace {

/// Stands in when no ads service is installed: nothing ever loads.
class NullAdProvider final : public AdProvider {
public:
    void initialize(const std::string&, bool) override { initialized_ = true; }
    bool isInitialized() const override { return initialized_; }
    // The listener is only kept for listener() to return; no method here calls it.
    void setListener(AdListener* l) override { listener_ = l; }
    AdListener* listener() const override { return listener_; }
    bool isReady(const std::string&) override { return false; }
    void showInterstitial(const std::string& placement, std::function<void(ShowResult)>) override {
        Log::error("ads: no ads service; interstitial '" + placement + "' not shown");
    }
    void showRewarded(const std::string& placement) override {
        Log::error("ads: no ads service; rewarded video '" + placement + "' not shown");
    }
    bool isShowing() const override { return false; }

private:
    bool initialized_ = false;
    AdListener* listener_ = nullptr;
};

// Built on the first call, so it can be used even while other statics are being constructed.
NullAdProvider& nullProvider() {
    static NullAdProvider p;
    return p;
}
// Returns a reference to the pointer itself, so setProvider() can assign through it. Null means no
// service is installed.
AdProvider*& current() {
    static AdProvider* p = nullptr;
    return p;
}

// The whole text must be one number from 0 to 1; `out` is untouched on failure.
bool parseUnit(const std::string& s, float& out) {
    // strtod would give 0 for empty text and stop at its terminator, so without this test "fill="
    // would pass as 0.
    if (s.empty()) return false;
    char* end = nullptr;
    double v = std::strtod(s.c_str(), &end);
    // The range test is negated so that NaN fails too. Trailing text, as in "0.5x", fails on
    // `*end`.
    if (!end || *end != '\0' || !(v >= 0.0 && v <= 1.0)) return false;
    out = static_cast<float>(v);
    return true;
}

}  // namespace

AdProvider& Ads::provider() { return current() ? *current() : nullProvider(); }
// Only the pointer is kept, so the provider must outlive its registration. Null brings the null
// provider back.
void Ads::setProvider(AdProvider* provider) { current() = provider; }

AdSettings& Ads::settings() {
    static AdSettings s;
    return s;
}

// The mode comes first, then an optional failure rate: "fill=0.5,fail=0.1" gives Rate with fill
// 0.5 and fail 0.1. `out` is written only once the whole text has passed.
bool AdFill::parse(const std::string& text, AdFill& out) {
    AdFill f;
    f.fail = 0;
    bool sawMode = false;
    size_t at = 0;
    // With `<=`, empty text or a trailing comma still yields one empty part, which the last branch
    // refuses. The final part moves `at` past the size and ends the loop.
    while (at <= text.size()) {
        size_t comma = text.find(',', at);
        std::string part = text.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
        at = comma == std::string::npos ? text.size() + 1 : comma + 1;
        if (part == "off" || part == "always") {
            if (sawMode) return false;
            sawMode = true;
            f.mode = part == "off" ? Mode::Off : Mode::Always;
            f.fill = part == "off" ? 0.0f : 1.0f;
        } else if (part.rfind("fill=", 0) == 0) {
            if (sawMode || !parseUnit(part.substr(5), f.fill)) return false;
            sawMode = true;
            f.mode = Mode::Rate;
        } else if (part.rfind("fail=", 0) == 0) {
            if (!sawMode || !parseUnit(part.substr(5), f.fail)) return false;
        } else {
            return false;
        }
    }
    if (!sawMode) return false;
    out = f;
    return true;
}

// Writes the form parse() reads. A zero failure rate is left out, which parse() reads back as 0.
std::string AdFill::toString() const {
    std::string s;
    if (mode == Mode::Off) s = "off";
    else if (mode == Mode::Always) s = "always";
    else {
        char buf[32];
        std::snprintf(buf, sizeof buf, "fill=%g", static_cast<double>(fill));
        s = buf;
    }
    if (fail > 0) {
        char buf[32];
        std::snprintf(buf, sizeof buf, ",fail=%g", static_cast<double>(fail));
        s += buf;
    }
    return s;
}

}  // namespace engine
