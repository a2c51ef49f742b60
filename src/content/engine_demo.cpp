#include "content/engine_demo.h"

#include <string>

#include "platform/engine.h"
#include "state/PlayerModel.h"

namespace content {

using namespace engine;

namespace {
/// Turns its object about the vertical axis.
class Spin : public Component {
public:
    float degreesPerSecond = 90;
    void update() override { transform().rotate(Vec3::up(), degreesPerSecond * Time::deltaTime(), Space::World); }
};

/// Counts whole seconds of game time with a sequence, and shows the count.
class SecondsCounter : public Component, public ITextDisplay {
public:
    int count = 0;
    void start() override { startSequence(countUp()); }
    std::string displayedText() const override { return std::to_string(count); }

private:
    Sequence countUp() {
        for (;;) {
            co_await waitSeconds(1);
            ++count;
        }
    }
};

/// Counts ticks of a repeated call every half second.
class HalfSecondTicker : public Component, public ITextDisplay {
public:
    int ticks = 0;
    void start() override { invokeRepeating("tick", 0.5f, 0.5f, [this] { ++ticks; }); }
    std::string displayedText() const override { return std::to_string(ticks); }
};

/// A control that pays 100 into the stored money on every click.
class PayButton : public Component, public IPointerClickHandler, public ITextDisplay {
public:
    int clicks = 0;
    bool isSelectableControl() const override { return true; }
    void onPointerClick(PointerEventData&) override {
        ++clicks;
        PlayerModel::Keys::money.set(PlayerModel::Keys::money.get() + 100);
        Log::info("demo: paid 100");
    }
    std::string displayedText() const override { return "Pay 100 (" + std::to_string(clicks) + ")"; }
};

/// Follows the key or stick direction on the ground plane, 5 units a second.
class KeyMover : public Component {
public:
    void update() override {
        Vec3 d{Input::getAxis("Horizontal"), 0, Input::getAxis("Vertical")};
        transform().translate(d * (5.0f * Time::deltaTime()), Space::World);
    }
};
}  // namespace

void registerEngineDemoScene() {
    SceneManager::registerScene("EngineDemo", [] {
        for (int i = 0; i < 3; ++i) {
            GameObject& m = GameObject::create("Marker" + std::to_string(i));
            m.transform().setPosition({float(i) * 3.0f, 0, 0});
            m.setTag("Marker");
            m.addComponent<Spin>().degreesPerSecond = 45.0f * float(i + 1);
        }
        GameObject::create("Counter").addComponent<SecondsCounter>();
        GameObject::create("Ticker").addComponent<HalfSecondTicker>();
        GameObject::create("PayButton").addComponent<PayButton>();
        GameObject::create("Player").addComponent<KeyMover>();
    });
}

}  // namespace content
