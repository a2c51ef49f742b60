// Customising cars headless: the wheel models fitted to a real car template, sizes reaching
// the physics wheel, stored tuning reaching a new copy of the car (and making it faster), the
// colour wheel's mapping, the circular list, the customise pages' Back stack and their layout
// on phones, desktops and tablets.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "content/drive_content.h"
#include "controls/Controls.h"
#include "content/menu_scenes.h"
#include "garage/CarTuning.h"
#include "garage/MainMenuManager.h"
#include "garage/RealTimeVehicleModification.h"
#include "garage/SuspensionScript.h"
#include "garage/VehicleCustomizer.h"
#include "garage/VehicleWheelsCustomizer.h"
#include "garage/WheelMoulds.h"
#include "garage/ar_colorPicker.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "platform/physics.h"
#include "platform/ui.h"
#include "platform/resources.h"
#include "platform/vehicle.h"
#include "state/CarData.h"
#include "state/ChooseDisksAndTyres.h"
#include "state/GameData.h"
#include "state/GameLayers.h"
#include "state/MyLinkedList.h"
#include "state/PlayerModel.h"
#include "support/engine_fixture.h"

using namespace engine;

namespace {

constexpr const char* kCar = "Sable Sedan";

class CustomiseTest : public testing_support::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        content::registerMenuScenes();
        content::registerDriveContent();
    }
    static std::shared_ptr<CarData> data() { return Vantori::GameData::instance()->getCarData(kCar); }
    /// A fresh copy of the car template, active, on a flat ground, after its set-up frames.
    static GameObject& car(Vec3 at = {0, 0.2f, 0}, const std::string& name = kCar) {
        if (!GameObject::find("Test_Ground")) {
            GameObject& g = GameObject::create("Test_Ground");
            g.setLayer(GameLayers::Ground);
            g.transform().setPosition({0, -0.5f, 0});
            g.addComponent<BoxCollider>().setSize({400, 1, 4000});
        }
        GameObject* c = instantiate("Vehicles/" + name, at, Quat{});
        EXPECT_NE(c, nullptr);
        c->setActive(true);
        frames(3);
        return *c;
    }
    static std::vector<Transform*> fittedOf(GameObject& car, const char* prefix) {
        std::vector<Transform*> out;
        for (const char* w : {"FrontLeft", "FrontRight", "RearLeft", "RearRight"})
            if (Transform* h = car.transform().find(std::string("Wheels/") + w + "Wheel/" + w + "Holder"))
                for (Transform* ch : h->children())
                    if (!ch->gameObject().isDoomed() && ch->gameObject().name().rfind(prefix, 0) == 0) out.push_back(ch);
        return out;
    }
};

TEST_F(CustomiseTest, EveryDiskAndTyreFitsAndBadStoredPathsKeepTheWheelsOn) {
    GameObject& c = car();
    auto* wheels = c.getComponent<VehicleWheelsCustomizer>();
    ASSERT_NE(wheels, nullptr);
    // The stored models are on every wheel as the car appears.
    EXPECT_EQ(fittedOf(c, "Disk").size(), 4u);
    EXPECT_EQ(fittedOf(c, "Tyre").size(), 4u);
    for (int i : {0, 1, 7, 41, 42}) {
        wheels->setDisks(WheelMoulds::diskPath(i), true);
        frames(1);
        EXPECT_EQ(wheels->fittedDiskIndex(), i);
        EXPECT_EQ(fittedOf(c, "Disk").size(), 4u) << "disk " << i;
        EXPECT_EQ(data()->getSelectedCarDiskPath(), WheelMoulds::diskPath(i));
    }
    for (int i = 0; i < WheelMoulds::tyreCount; ++i) {
        Tyres t;
        t.wheelIndex = i;
        t.wheelObjectPath = WheelMoulds::tyrePath(i);
        wheels->setTyres(t, true);
        frames(1);
        EXPECT_EQ(wheels->fittedTyreIndex(), i);
        EXPECT_EQ(fittedOf(c, "Tyre").size(), 4u) << "tyre " << i;
        EXPECT_EQ(data()->tyreIndex(), i);
    }
    // Out-of-range and malformed paths, stored or asked for: the fitted models stay.
    for (const char* bad : {"Wheels/Moulds/Disk_43", "Wheels/Moulds/Disk_-1", "Wheels/Moulds/Disk_", "Disk_3", "Wheels/Moulds/Disk_3x"})
        EXPECT_EQ(WheelMoulds::diskIndexOf(bad), -1) << bad;
    EXPECT_EQ(WheelMoulds::tyreIndexOf("Wheels/Moulds/Tyre_6"), -1);
    data()->setSelectedCarDiskPath("Wheels/Moulds/Disk_99");
    GameObject& again = car({6, 0.2f, 0});
    EXPECT_EQ(fittedOf(again, "Disk").size(), 4u);
    EXPECT_EQ(fittedOf(again, "Tyre").size(), 4u);
}

TEST_F(CustomiseTest, SizeWidthAndCamberReachPhysicsAndModels) {
    GameObject& c = car();
    auto* wheels = c.getComponent<VehicleWheelsCustomizer>();
    auto* ctl = c.getComponent<CarController>();
    ASSERT_TRUE(wheels && ctl);
    struct Case {
        float size;
        int tyre;
    };
    for (Case k : {Case{1.0f, 0}, Case{1.5f, 3}, Case{2.0f, 4}}) {
        Tyres t;
        t.wheelIndex = k.tyre;
        t.wheelObjectPath = WheelMoulds::tyrePath(k.tyre);
        wheels->setTyres(t, true);
        wheels->setWheelsSize(k.size, true);
        float expect = data()->wheelColliderSize[static_cast<std::size_t>(k.tyre)] * k.size / data()->wheelSizeMinMax[1];
        EXPECT_NEAR(ctl->frontLeftWheel.get()->radius, expect, 1e-5f);
        EXPECT_NEAR(ctl->rearRightWheel.get()->radius, expect, 1e-5f);
        // The tyre model's outer radius meets the physics wheel.
        Transform* tyre = fittedOf(c, "Tyre").front();
        float visual = tyre->find("Fit")->lossyScale().y;
        EXPECT_NEAR(visual, expect, 1e-3f) << "size " << k.size << " tyre " << k.tyre;
        EXPECT_NEAR(wheels->wheelBrakes[0].get()->transform().localScale().x, k.size * 0.75f, 1e-5f);
    }
    wheels->wheelThickness(0.8f);
    for (Transform* m : fittedOf(c, "Tyre")) EXPECT_NEAR(m->localScale().x, 1.8f, 1e-5f);
    for (std::size_t i = 0; i < 4; ++i)
        for (Transform* ch : wheels->wheelParents[i].get()->transform().children()) {
            if (ch->gameObject().name().rfind("Tyre", 0) == 0 && !ch->gameObject().isDoomed()) {
                EXPECT_NEAR(ch->localPosition().x, i < 2 ? 0.1f : -0.1f, 1e-5f);
            }
        }
    wheels->wheelCambers(1.0f);
    EXPECT_NEAR(data()->getWheelCambers(), 10.0f, 1e-4f);
    EXPECT_NEAR(ctl->frontLeftWheel.get()->camber, 10.0f, 1e-4f);
}

TEST_F(CustomiseTest, StoredTuningAndColoursReachANewCopyAndMorePowerIsFaster) {
    // Full throttle from rest: an engine upgrade is faster after the same time. Four-wheel and
    // front-wheel drive cars show it within 5 s; a rear-wheel drive car is held by the grip of
    // its rear tyres through the first gears, so it shows later.
    struct Case {
        const char* car;
        int frames;
    };
    for (Case k : {Case{"Jeep Wrangler", 300}, Case{"Pica Hatch", 300}, Case{"Sable Sedan", 480}}) {
        auto run = [&](float power) {
            Vantori::GameData::instance()->getCarData(k.car)->carPowerAttributes(power, Enums::Sliders::EnginePower);
            GameObject& c = car({power * 40.0f, 0.2f, 0}, k.car);
            auto* ctl = c.getComponent<CarController>();
            ctl->externalController = true;
            for (int i = 0; i < k.frames; ++i) {
                ctl->gasInput = 1;
                frames(1);
            }
            float v = ctl->speed();
            c.destroy();
            frames(1);
            return v;
        };
        float slow = run(0.0f);
        float fast = run(1.0f);
        EXPECT_GT(slow, 20.0f) << k.car;
        EXPECT_GT(fast, slow + 3.0f) << k.car << ", " << k.frames / 60.0f << " s at full throttle: " << slow
                                     << " km/h stock, " << fast << " tuned";
    }

    // Aids, suspension and paint stored in the garage are on the next copy.
    data()->setCarSettingsSliderValue(1.0f, Enums::Sliders::TC);
    data()->setCarSettingsSliderValue(0.5f, Enums::Sliders::Suspension);
    data()->setCarSpecificColor(Enums::Colors::Body, {1, 0, 0, 1});
    data()->setCarSpecificColor(Enums::Colors::Glass, {0.2f, 0.3f, 0.4f, 0.3f});
    GameObject& c = car({0, 0.2f, 30});
    auto* ctl = c.getComponent<CarController>();
    EXPECT_NEAR(ctl->TCSStrength, 1.0f, 1e-5f);
    EXPECT_NEAR(ctl->frontLeftWheel.get()->suspensionSpring.spring, 55000.0f, 1.0f);
    // The damper keeps the car's own proportion to the spring.
    const float ownDamping = c.getComponent<VehicleCustomizer>()->aidBaseline.damping;
    EXPECT_GT(ownDamping, 0.05f);
    EXPECT_NEAR(ctl->rearRightWheel.get()->suspensionSpring.damper, 55000.0f * ownDamping, 1.0f);
    auto* paint = c.getComponent<VehicleCustomizer>();
    const Material& body = paint->bodyColorRenderer.get()->material();
    EXPECT_EQ(body.color, (Color{1, 0, 0, 1}));
    const Material& glass = paint->windowGlassRenderer.get()->material();
    EXPECT_NEAR(glass.color.a, 0.3f, 1e-5f);
    EXPECT_EQ(glass.renderMode, RenderMode::Transparent);
}

TEST_F(CustomiseTest, AFreshProfileLeavesEveryCarAsItsTemplateBuiltIt) {
    // Nothing stored: the tuning applied as a car is created must change nothing, so an
    // untuned car drives exactly as built. One copy keeps its customizer switched off (the
    // template's car), the other gets the tuning; side by side they drive the same inputs.
    auto valuesOf = [](const CarController& ctl) {
        std::vector<float> v = {ctl.engineTorque, ctl.brakeTorque, ctl.gearShiftingDelay, ctl.useTurbo ? 1.0f : 0.0f,
                                ctl.ABSThreshold, ctl.TCSStrength, ctl.ESPStrength, ctl.steerHelperLinearVelStrength,
                                static_cast<float>(ctl._wheelTypeChoise)};
        for (const auto& w : {ctl.frontLeftWheel, ctl.frontRightWheel, ctl.rearLeftWheel, ctl.rearRightWheel}) {
            WheelCollider* wc = w.get();
            EXPECT_NE(wc, nullptr);
            if (!wc) continue;
            for (float x : {wc->suspensionSpring.spring, wc->suspensionSpring.damper, wc->suspensionDistance, wc->camber})
                v.push_back(x);
        }
        return v;
    };
    for (const std::string& name : content::drive::carAssetNames()) {
        std::array<GameObject*, 2> cars{};
        std::array<CarController*, 2> ctls{};
        std::array<Vec3, 2> start{};
        for (int k = 0; k < 2; ++k) {
            cars[k] = instantiate("Vehicles/" + name, {k == 0 ? -20.0f : 20.0f, 0.2f, 0}, Quat{});
            ASSERT_NE(cars[k], nullptr) << name;
            if (k == 0) cars[k]->getComponent<VehicleCustomizer>()->setEnabled(false);
            cars[k]->setActive(true);
        }
        frames(3);
        for (int k = 0; k < 2; ++k) {
            ctls[k] = cars[k]->getComponent<CarController>();
            ctls[k]->externalController = true;
            start[k] = cars[k]->transform().position();
        }
        std::vector<float> built = valuesOf(*ctls[0]), tuned = valuesOf(*ctls[1]);
        ASSERT_EQ(built.size(), tuned.size()) << name;
        for (std::size_t i = 0; i < built.size(); ++i)
            EXPECT_NEAR(tuned[i], built[i], 1e-4f * std::max(1.0f, std::fabs(built[i]))) << name << ", controller value " << i;
        // The garage's suspension slider shows where the car's own springs are on it.
        auto carData = Vantori::GameData::instance()->getCarData(name);
        ASSERT_NE(carData, nullptr) << name;
        EXPECT_NEAR(CarTuning::springFor(CarTuning::suspensionPositionOf(*carData, ctls[1])),
                    ctls[0]->frontLeftWheel.get()->suspensionSpring.spring, 1.0f)
            << name;
        // Full throttle, a turn, then a hard stop: engine, gearbox, aids, springs and brakes.
        for (int i = 0; i < 300; ++i) {
            for (CarController* ctl : ctls) {
                ctl->gasInput = i < 240 ? 1.0f : 0.0f;
                ctl->steerInput = i >= 150 && i < 210 ? 0.6f : 0.0f;
                ctl->brakeInput = i >= 240 ? 1.0f : 0.0f;
            }
            frames(1);
        }
        Vec3 builtMoved = cars[0]->transform().position() - start[0];
        Vec3 tunedMoved = cars[1]->transform().position() - start[1];
        EXPECT_GT(builtMoved.length(), 20.0f) << name;
        EXPECT_NEAR((tunedMoved - builtMoved).length(), 0.0f, 0.05f)
            << name << " drove " << builtMoved.length() << " m as built, " << tunedMoved.length() << " m tuned";
        for (GameObject* c : cars) c->destroy();
        frames(1);
    }
}

TEST(ColourWheel, PointerMapsToHueAroundAndSaturationOutwards) {
    auto pic = ar_colorPicker::colorWheelPicture(256);
    struct Case {
        Vec2 at;
        Color expect;
        const char* where;
    };
    const float r = 174;
    for (Case k : {Case{{0, 0}, {1, 1, 1, 1}, "centre: white"},
                   Case{{r * 0.97f, 0}, {1, 0, 0, 1}, "right rim: red"},
                   Case{{-r * 0.5f, r * 0.866f * 0.97f}, {0, 1, 0, 1}, "upper left rim: green"},
                   Case{{-r * 0.5f, -r * 0.866f * 0.97f}, {0, 0, 1, 1}, "lower left rim: blue"}}) {
        Color c = ar_colorPicker::sampleAt(*pic, k.at, r * 2);
        EXPECT_NEAR(c.r, k.expect.r, 0.12f) << k.where;
        EXPECT_NEAR(c.g, k.expect.g, 0.12f) << k.where;
        EXPECT_NEAR(c.b, k.expect.b, 0.12f) << k.where;
    }
    // Outside the wheel the pointer is pulled back onto the rim along its direction.
    Vec2 out = ar_colorPicker::clampToWheel({300, 400}, r);
    EXPECT_NEAR(out.length(), r, 1e-3f);
    EXPECT_NEAR(out.x / out.y, 0.75f, 1e-4f);
    EXPECT_EQ(ar_colorPicker::clampToWheel({10, 20}, r), (Vec2{10, 20}));
    // Brightness replaces the value; glass takes the slider as its alpha only.
    Color dim = ar_colorPicker::applied(Enums::Colors::Body, {1, 0, 0, 1}, 0.0001f);
    EXPECT_LT(dim.r, 0.001f);
    EXPECT_EQ(dim.a, 1.0f);
    Color glass = ar_colorPicker::applied(Enums::Colors::Glass, {0.2f, 0.4f, 0.6f, 1}, 0.35f);
    EXPECT_EQ(glass, (Color{0.2f, 0.4f, 0.6f, 0.35f}));
}

TEST(CircularList, WrapsBothWaysAndFindsStoredEntries) {
    for (int n : {1, 2, 6}) {
        MyLinkedList list;
        for (int i = 0; i < n; ++i) {
            auto w = std::make_shared<Wheel>();
            w->wheelIndex = i;
            list.AddLast({{}, w});
        }
        EXPECT_EQ(list.globalCurrent, list.head) << n;
        if (n == 1) {
            EXPECT_EQ(list.head->next, nullptr);
            EXPECT_EQ(list.moveNext().currentDiskTyreInfo->wheelIndex, 0);
            continue;
        }
        EXPECT_EQ(list.movePrevious().currentDiskTyreInfo->wheelIndex, n - 1) << "up on the first is the last";
        EXPECT_EQ(list.moveNext().currentDiskTyreInfo->wheelIndex, 0) << "down on the last is the first";
        EXPECT_EQ(list.getLastChoosedData(n).currentDiskTyreInfo->wheelIndex, 0) << "n steps come round to the head";
        EXPECT_EQ(list.getLastChoosedData(n - 1).currentDiskTyreInfo->wheelIndex, n - 1);
    }
    EXPECT_EQ(ChooseDisksAndTyres::showcaseNumber(0), "01");
    EXPECT_EQ(ChooseDisksAndTyres::showcaseNumber(42), "43");
}

TEST_F(CustomiseTest, PagesStackAndBackUnwindsToTheGarageView) {
    GameObject& root = GameObject::create("Panel");
    std::array<GameObject*, 8> pages{};
    for (int i = 0; i < 8; ++i) {
        pages[static_cast<std::size_t>(i)] = &GameObject::create("Page" + std::to_string(i), root.transform());
        pages[static_cast<std::size_t>(i)]->setActive(false);
    }
    auto& panel = root.addComponent<RealTimeVehicleModification>();
    for (std::size_t i = 0; i < 8; ++i) panel.menus[i] = Ref<GameObject>(*pages[i]);
    int returned = 0;
    panel.onDefaultState.subscribe(root, [&] { ++returned; });
    panel.setActiveSubmenu(0);
    panel.setActiveSubmenu(2);
    panel.setActiveSubmenu(3);
    EXPECT_EQ(panel.activePage(), 3);
    panel.back();
    EXPECT_EQ(panel.activePage(), 2);
    EXPECT_FALSE(pages[3]->activeSelf());
    panel.back();
    EXPECT_EQ(panel.activePage(), 0);
    EXPECT_EQ(returned, 0);
    panel.back();  // on the first page: back to the garage view
    EXPECT_EQ(returned, 1);
    EXPECT_NEAR(CarTuning::springFor(0.5f), 55000.0f, 1e-3f);
    EXPECT_NEAR(CarTuning::damperFor(1.0f), 10000.0f, 1e-3f);
}

TEST_F(CustomiseTest, TheSuspensionSliderGoesOnSmoothlyFromTheCarAsBuilt) {
    // The first small move of the stiffness slider, from where it shows the car's own springs,
    // changes spring and damper by about as little as the move: no step on the first touch.
    for (const std::string& name : content::drive::carAssetNames()) {
        GameObject& c = car({0, 0.2f, 0}, name);
        auto* ctl = c.getComponent<CarController>();
        auto* body = c.getComponent<VehicleCustomizer>();
        ASSERT_TRUE(ctl && body) << name;
        const float spring0 = ctl->frontLeftWheel.get()->suspensionSpring.spring;
        const float damper0 = ctl->frontLeftWheel.get()->suspensionSpring.damper;
        auto carData = Vantori::GameData::instance()->getCarData(name);
        const float shown = CarTuning::suspensionPositionOf(*carData, ctl);
        body->setSuspension(shown + 0.001f);
        for (const auto& w : {ctl->frontLeftWheel, ctl->rearRightWheel}) {
            EXPECT_NEAR(w.get()->suspensionSpring.spring, spring0, spring0 * 0.005f) << name;
            EXPECT_NEAR(w.get()->suspensionSpring.damper, damper0, damper0 * 0.005f) << name;
        }
        c.destroy();
        frames(1);
    }
    // A car built with its damper at a tenth of its spring follows the plain figures:
    // 55000 N/m and 5500 N s/m at half way, on both axles.
    CarSettings s;
    s.wheel.suspensionSpring.spring = 40000;
    s.wheel.suspensionSpring.damper = 4000;
    GameObject& plain = buildCar(s);
    auto* ctl = plain.getComponent<CarController>();
    CarTuning::applySuspension(*ctl, 0.5f, CarTuning::Baseline::of(*ctl));
    for (const auto& w : {ctl->frontLeftWheel, ctl->frontRightWheel, ctl->rearLeftWheel, ctl->rearRightWheel}) {
        EXPECT_NEAR(w.get()->suspensionSpring.spring, 55000.0f, 1e-2f);
        EXPECT_NEAR(w.get()->suspensionSpring.damper, 5500.0f, 1e-2f);
    }
}

TEST(VisibleSuspension, TheSpringStretchesBetweenTheAbsorberEnds) {
    struct Case {
        float distance, scale;
    };
    for (Case k : {Case{0.5953054f, 1.0f}, Case{0.1f, 0.0f}, Case{0.3476527f, 0.5f}, Case{0.05f, 0.0f}, Case{0.0f, 0.0f}})
        EXPECT_NEAR(SuspensionScript::springScaleFor(k.distance), k.scale, 1e-5f) << "ends " << k.distance << " m apart";
}

TEST_F(CustomiseTest, CalipersAndAbsorbersRideWithTheWheelButDoNotSpin) {
    // A part without its wheel says so and switches itself off.
    GameObject& stray = GameObject::create("Stray_Caliper");
    auto& lost = stray.addComponent<AbsorberPositioning>();
    frames(1);
    EXPECT_TRUE(Log::contains("WheelCollider is not selected for this caliper named Stray_Caliper"));
    EXPECT_FALSE(lost.enabled());

    GameObject& c = car({0, 0.6f, 0});
    Transform* wheelObject = c.transform().find("WheelColliders/FrontLeft");
    ASSERT_NE(wheelObject, nullptr);
    Transform* pivot = wheelObject->find("1Pivot_Caliper");
    ASSERT_NE(pivot, nullptr) << "the caliper hangs from a pivot under its wheel";
    Transform* caliper = pivot->find("Caliper");
    ASSERT_NE(caliper, nullptr);
    Transform* wheelModel = c.transform().find("Wheels/FrontLeftWheel");
    auto* strut = c.transform().find("Suspension_FrontLeft")->gameObject().getComponent<SuspensionScript>();
    ASSERT_TRUE(wheelModel && strut);
    auto* ctl = c.getComponent<CarController>();
    ctl->externalController = true;
    // Measured in the body's frame: the caliper keeps its place beside the wheel centre while
    // the wheel travels, and turns with the body, not with the wheel.
    auto inBody = [&](Vec3 world) { return c.transform().inverseTransformPoint(world); };
    auto offset = [&] { return inBody(caliper->position()) - inBody(wheelModel->position()); };
    auto strutLength = [&] { return (strut->AbsorberUp.get()->transform().position() - strut->AbsorberDown.get()->transform().position()).length(); };
    frames(1);
    const Vec3 restOffset = offset();
    const float wheelY0 = inBody(wheelModel->position()).y;
    // Lower both front heights: the wheel sits higher in the body, the strut gets shorter.
    const float length0 = strutLength();
    ctl->setFrontSuspensionDistance(0.05f);
    frames(90);
    EXPECT_GT(std::fabs(inBody(wheelModel->position()).y - wheelY0), 0.02f) << "the wheel travelled";
    EXPECT_NEAR((offset() - restOffset).length(), 0.0f, 1e-3f);
    EXPECT_LT(strutLength(), length0 - 0.02f);
    const float springScale = strut->Spring.get()->transform().localScale().z;
    EXPECT_NEAR(springScale, SuspensionScript::springScaleFor(strutLength()), 0.02f);
    // The lower end points at the upper one.
    Vec3 toTop = strut->AbsorberUp.get()->transform().position() - strut->AbsorberDown.get()->transform().position();
    EXPECT_GT(Vec3::dot(strut->AbsorberDown.get()->transform().forward(), toTop.normalized()), 0.99f);
    // Driving spins the wheel; the caliper keeps the body's rotation.
    for (int i = 0; i < 60; ++i) {
        ctl->gasInput = 1;
        frames(1);
    }
    EXPECT_GT(std::fabs(wheelObject->gameObject().getComponent<WheelCollider>()->rpm()), 10.0f);
    Quat relative = c.transform().rotation().inverse() * caliper->rotation();
    Quat built = Quat::euler({-35, 0, 0});
    EXPECT_GT(std::fabs(Quat::dot(relative, built)), 0.999f);
}

/// The garage with its customise view open on the shown (starter) car.
class CustomisePagesTest : public CustomiseTest {
protected:
    RealTimeVehicleModification* panel = nullptr;
    void SetUp() override {
        CustomiseTest::SetUp();
        loadNow("Garage");
        frames(2);
        for (Component* c : detail::allComponents())
            if (auto* p = dynamic_cast<RealTimeVehicleModification*>(c)) panel = p;
        ASSERT_NE(panel, nullptr);
        panel->gameObject().setActive(true);
        frames(1);
    }
    void open(Enums::Menus page) {
        panel->setActiveSubmenu(static_cast<int>(page));
        frames(2);
    }
    static Slider& slider(const std::string& name) {
        GameObject* g = GameObject::find(name);
        EXPECT_NE(g, nullptr) << name;
        return *g->getComponent<Slider>();
    }
    static std::string readout(const std::string& slider) {
        GameObject* g = GameObject::find(slider + "_Value");
        return g ? g->getComponent<Text>()->text() : "(none)";
    }
};

TEST_F(CustomisePagesTest, EverySliderShowsItsValueAsItMoves) {
    // The starter car: wheels 0.5 m at the largest size of 2, heights 0.2 .. 0.45 m, camber
    // -10 .. 10 degrees, engine figures 260 .. 360, brakes 1500 .. 2100, gears 3.5 .. 4.1.
    struct Case {
        Enums::Menus page;
        const char* slider;
        float value;
        const char* shows;
    };
    // Until the player sets a height, the car's own shows (the starter car stands at 32 cm).
    open(Enums::Menus::SuspensionPage);
    EXPECT_EQ(readout("Front_Height_Slider"), "32 cm");
    for (Case k : {Case{Enums::Menus::ChooseWheelsPage, "Wheel_Size_Slider", 1.5f, "75 cm"},
                   Case{Enums::Menus::ChooseWheelsPage, "Camber_Slider", 0.75f, "+5.0\xC2\xB0"},
                   Case{Enums::Menus::ChooseWheelsPage, "Camber_Slider", 0.5f, "0.0\xC2\xB0"},
                   Case{Enums::Menus::SuspensionPage, "Front_Height_Slider", 1.0f, "45 cm"},
                   Case{Enums::Menus::SuspensionPage, "Back_Height_Slider", 0.4f, "30 cm"},
                   Case{Enums::Menus::SuspensionPage, "Wheel_Width_Slider", 0.5f, "150 %"},
                   Case{Enums::Menus::SuspensionPage, "Stiffness_Slider", 0.5f, "55 kN/m"},
                   Case{Enums::Menus::SystemsPage, "Anti_Roll_Slider", 0.3f, "30 %"},
                   Case{Enums::Menus::SystemsPage, "Steering_Assist_Slider", 1.0f, "100 %"},
                   Case{Enums::Menus::TechnicalPage, "Engine_Power_Slider", 1.0f, "+38 %"},
                   Case{Enums::Menus::TechnicalPage, "Engine_Power_Slider", 0.0f, "0 %"},
                   Case{Enums::Menus::TechnicalPage, "Turbo_Slider", 0.0f, "OFF"},
                   Case{Enums::Menus::TechnicalPage, "Turbo_Slider", 0.5f, "50 %"},
                   Case{Enums::Menus::TechnicalPage, "Brakes_Slider", 0.5f, "+20 %"},
                   Case{Enums::Menus::TechnicalPage, "Transmission_Slider", 1.0f, "0.17 s"}}) {
        open(k.page);
        slider(k.slider).setValue(k.value);
        frames(1);
        EXPECT_EQ(readout(k.slider), k.shows) << k.slider << " at " << k.value;
    }
    // While a finger drags the stiffness slider, its value follows before the finger lifts.
    open(Enums::Menus::SuspensionPage);
    Slider& stiff = slider("Stiffness_Slider");
    stiff.setValue(0.0f);
    frames(1);
    EXPECT_EQ(readout("Stiffness_Slider"), "10 kN/m");
    Ui::layout();
    Rect r = stiff.rectTransform()->screenRect();
    Vec2 from{r.x + 4, r.y + r.height * 0.5f}, to{r.x + r.width - 4, r.y + r.height * 0.5f};
    Ui::pointerDown(7, from);
    frames(1);
    for (int i = 1; i <= 4; ++i) {
        Ui::pointerMove(7, from + (to - from) * (static_cast<float>(i) / 4.0f));
        frames(1);
    }
    EXPECT_EQ(readout("Stiffness_Slider"), "100 kN/m") << "before the finger lifts";
    Ui::pointerUp(7, to);
    frames(1);
}

TEST_F(CustomisePagesTest, AFocusedColourWheelMovesItsPointerByKeysAndStick) {
    open(Enums::Menus::BodyAndGlassColorPage);
    GameObject* wheel = GameObject::find("Body_Color_Wheel");
    ASSERT_NE(wheel, nullptr);
    auto* picker = wheel->getComponent<ar_colorPicker>();
    auto* pointer = picker->pointer.get()->getComponent<RectTransform>();
    const float rim = wheel->getComponent<RectTransform>()->width() * 0.5f;  // canvas units
    MainMenuManager* hub = MainMenuManager::running();
    ASSERT_NE(hub, nullptr);
    const Material& body = hub->CurrentCustomizableVehicle()->bodyColorRenderer.get()->material();
    auto hold = [&](Key k, int n) {
        Input::setKey(k, true);
        frames(n);
        Input::setKey(k, false);
        frames(1);
    };
    // Not focused: the arrow keys are the camera's.
    Vec2 start = pointer->anchoredPosition();
    hold(Key::Right, 20);
    EXPECT_EQ(pointer->anchoredPosition(), start);
    EXPECT_FALSE(GameObject::find("Body_Color_Wheel_Focus")) << "no focus ring yet";

    Ui::setFocused(picker);
    frames(1);
    EXPECT_NE(GameObject::find("Body_Color_Wheel_Focus"), nullptr) << "the focused wheel shows its ring";
    EXPECT_EQ(ar_colorPicker::focusedWheel(), picker);
    const Color before = body.color;
    // Half a second of the right arrow: 0.4 of the radius to the right, the car repainted.
    hold(Key::Right, 30);
    Vec2 moved = pointer->anchoredPosition() - start;
    EXPECT_NEAR(moved.x, rim * ar_colorPicker::kPointerSpeed * 0.5f, rim * 0.05f);
    EXPECT_NEAR(moved.y, 0.0f, 1e-3f);
    EXPECT_NE(body.color, before);
    // Enter on the focused wheel is no tap at its centre.
    Vec2 here = pointer->anchoredPosition();
    hold(Key::Enter, 1);
    EXPECT_EQ(pointer->anchoredPosition(), here);
    // The left stick pushed up for three seconds ends on the rim, never beyond it.
    Input::setGamepad(true);
    Input::setGamepadAxis(GamepadAxis::LeftY, -1.0f);
    frames(30);
    EXPECT_GT(pointer->anchoredPosition().y, here.y + rim * 0.3f);
    frames(150);
    Input::setGamepadAxis(GamepadAxis::LeftY, 0.0f);
    frames(1);
    EXPECT_NEAR(pointer->anchoredPosition().length(), rim, rim * 0.01f);
    // The focus moves on: the ring goes and the keys leave the pointer alone.
    Ui::setFocused(nullptr);
    frames(1);
    here = pointer->anchoredPosition();
    hold(Key::Left, 20);
    EXPECT_EQ(pointer->anchoredPosition(), here);
    EXPECT_FALSE(GameObject::find("Body_Color_Wheel_Focus"));
}

TEST_F(CustomisePagesTest, OpeningAPaintPageLeavesAnUnpaintedCarAsItIs) {
    // The starter car's dark, see-through glass is no colour of the wheel (whose colours are
    // all at full brightness); opening and closing the page must not repaint it.
    MainMenuManager* hub = MainMenuManager::running();
    ASSERT_NE(hub, nullptr);
    const Material& glass = hub->CurrentCustomizableVehicle()->windowGlassRenderer.get()->material();
    auto car = Vantori::GameData::instance()->getCarData("Jeep Wrangler");
    const Color own = car->getCarSpecificColor(Enums::Colors::Glass);
    for (int round = 0; round < 2; ++round) {
        open(Enums::Menus::BodyAndGlassColorPage);
        EXPECT_EQ(glass.color, own) << "opened, round " << round;
        panel->back();
        frames(1);
        EXPECT_EQ(glass.color, own) << "closed, round " << round;
        EXPECT_FALSE(car->hasColorPickerPointerPosition(Enums::Colors::Glass));
    }
    // The slider then changes only how see-through the car's own glass is.
    open(Enums::Menus::BodyAndGlassColorPage);
    slider("Glass_Color_Wheel_Slider").setValue(0.9f);
    EXPECT_EQ(glass.color, (Color{own.r, own.g, own.b, 0.9f}));
    // Once painted, a page opened again shows the stored colour exactly.
    panel->back();
    frames(1);
    const Color stored = car->getCarSpecificColor(Enums::Colors::Glass);
    EXPECT_EQ(stored, glass.color);
    open(Enums::Menus::BodyAndGlassColorPage);
    EXPECT_NEAR(glass.color.a, 0.9f, 1e-5f);
}

TEST_F(CustomisePagesTest, EveryQuickColourPaintsThePartTheColourItShows) {
    // A quick colour is a promise: the car takes on the colour of the dot tapped (the glass
    // with that tint at the dot's see-through amount), whatever the wheel was on before.
    open(Enums::Menus::BodyAndGlassColorPage);
    MainMenuManager* hub = MainMenuManager::running();
    ASSERT_NE(hub, nullptr);
    VehicleCustomizer* v = hub->CurrentCustomizableVehicle();
    struct Part {
        const char* wheel;
        const Material* paint;
        bool glass;
    };
    int dots = 0;
    for (Part part : {Part{"Body_Color_Wheel", &v->bodyColorRenderer.get()->material(), false},
                      Part{"Glass_Color_Wheel", &v->windowGlassRenderer.get()->material(), true}}) {
        for (const char* colour : {"Red", "Yellow", "Blue", "White", "Black", "Green"}) {
            GameObject* dot = GameObject::find(std::string(part.wheel) + "_" + colour);
            if (!dot) continue;
            ++dots;
            GameObject* face = GameObject::find(std::string(part.wheel) + "_" + colour + "_Face");
            ASSERT_NE(face, nullptr) << colour;
            const Color shown = face->getComponent<Image>()->color;
            dot->getComponent<Button>()->onClick.invoke();
            frames(1);
            const Color c = part.paint->color;
            const std::string what = std::string(part.wheel) + " " + colour;
            EXPECT_NEAR(c.r, shown.r, 0.08f) << what;
            EXPECT_NEAR(c.g, shown.g, 0.08f) << what;
            EXPECT_NEAR(c.b, shown.b, 0.08f) << what;
            if (!part.glass) EXPECT_EQ(c.a, 1.0f) << what;
            else EXPECT_GT(c.a, 0.2f) << what << ": see-through, never invisible";
        }
    }
    EXPECT_EQ(dots, 10) << "five quick colours under each wheel";
}

// On every customise page each control a finger can use now is at least 7 mm each way (68
// canvas units: 111 pixels on a 6.4-inch 2340x1080 phone), wholly on the screen and clear of the
// others, on phones (19.5:9 and 20:9), a desktop and a 4:3 tablet.
struct ScreenSize {
    float w, h;
};
void PrintTo(const ScreenSize& s, std::ostream* os) { *os << s.w << "x" << s.h; }

class CustomiseLayoutTest : public CustomisePagesTest, public testing::WithParamInterface<ScreenSize> {
protected:
    void TearDown() override {
        Input::setScreenSize({1280, 720});
        CustomisePagesTest::TearDown();
    }
};

TEST_P(CustomiseLayoutTest, EveryControlOfEveryPageIsAFingersSizeOnTheScreenAndClearOfTheOthers) {
    const ScreenSize size = GetParam();
    Input::setScreenSize({size.w, size.h});
    frames(2);
    const GameObject& view = panel->gameObject();
    auto under = [&view](const GameObject& g) {
        for (const Transform* t = &g.transform(); t; t = t->parent())
            if (&t->gameObject() == &view) return true;
        return false;
    };
    struct Shown {
        std::string name;
        Rect r;
    };
    for (int page = 0; page < 8; ++page) {
        open(static_cast<Enums::Menus>(page));
        Ui::layout();
        std::vector<Shown> shown;
        for (Selectable* s : Selectable::all()) {
            GameObject& g = s->gameObject();
            // The slide that turns the camera fills the screen under the page.
            if (!s->isInteractableNow() || !under(g) || g.name() == Controls::OrbitCameraSlide) continue;
            RectTransform* rt = s->rectTransform();
            ASSERT_NE(rt, nullptr);
            const Rect r = rt->screenRect();
            const float k = rt->canvas() ? rt->canvas()->scaleFactor() : 1.0f;
            EXPECT_GE(r.width / k + 0.5f, 68.0f) << g.name() << " on page " << page;
            EXPECT_GE(r.height / k + 0.5f, 68.0f) << g.name() << " on page " << page;
            EXPECT_TRUE(r.x >= -0.5f && r.y >= -0.5f && r.x + r.width <= size.w + 0.5f && r.y + r.height <= size.h + 0.5f)
                << g.name() << " on page " << page << " leaves the screen";
            shown.push_back({g.name(), r});
        }
        EXPECT_GE(shown.size(), 3u) << "page " << page << " shows its controls and Back";
        for (std::size_t i = 0; i < shown.size(); ++i)
            for (std::size_t j = i + 1; j < shown.size(); ++j) {
                const Rect& a = shown[i].r;
                const Rect& b = shown[j].r;
                const Vec2 o = a.overlap(b);
                EXPECT_FALSE(o.x > 1 && o.y > 1) << shown[i].name << " overlaps " << shown[j].name << " on page " << page;
            }
    }
}

INSTANTIATE_TEST_SUITE_P(Sizes, CustomiseLayoutTest,
                         testing::Values(ScreenSize{1280, 720}, ScreenSize{2340, 1080}, ScreenSize{2400, 1080},
                                         ScreenSize{2048, 1536}),
                         [](const testing::TestParamInfo<ScreenSize>& i) {
                             return std::to_string(int(i.param.w)) + "x" + std::to_string(int(i.param.h));
                         });

}  // namespace
