/*
 * Fits tyre and disk models into a car's wheel holders, then sizes, colours and cambers the
 * wheels. A path is checked against the mould catalogue, its model is instantiated in the holders,
 * and the size step scales holders, brakes and physics wheels before refit() scales the models to
 * match. Waking starts this from the stored settings; a remote car goes through the same steps
 * with values passed in. The remote flag must be set before fitting, as it decides whether the car
 * data is written. The last size, the fitted tyre and the disk lists carry state between calls.
 */
#include "garage/VehicleWheelsCustomizer.h"

#include "garage/MainMenuManager.h"
#include "garage/WheelMoulds.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "platform/resources.h"
#include "platform/vehicle.h"
#include "state/GameData.h"
#include "state/VehicleCustomizerData.h"
#include "state/Wheels.h"

using namespace engine;

namespace {

// The search can match at position 0 only, so "Disk_2" passes for "Disk" and "OldDisk" does not.
bool startsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

// Matching by prefix lets a new tyre replace the old one while the disk in the same holder stays.
void destroyChildren(GameObject& holder, const char* prefix) {
    for (Transform* ch : holder.transform().children())
        if (startsWith(ch->gameObject().name(), prefix)) ch->gameObject().destroy();
}

/// The fitted models of a holder (not yet destroyed), tyre first, then disk.
std::vector<Transform*> fitted(GameObject& holder) {
    // A replaced model can still be among the children after destroy(), so doomed ones are left
    // out; otherwise it would be scaled along with its successor.
    std::vector<Transform*> out;
    for (const char* kind : {"Tyre", "Disk"})
        for (Transform* ch : holder.transform().children())
            if (!ch->gameObject().isDoomed() && startsWith(ch->gameObject().name(), kind)) out.push_back(ch);
    return out;
}

}  // namespace

std::shared_ptr<CarData> VehicleWheelsCustomizer::carDataHolder() {
    if (data) return data;
    if (auto registry = Vantori::GameData::instance()) data = registry->getCarData(carName);
    return data;
}

void VehicleWheelsCustomizer::awake() {
    // Slots 2 and 3 are turned half round, to go with the negative x offset they get when fitted.
    // Fitting reads this array, so it is filled before the sequence starts.
    wheelRotationArray = {Quat{}, Quat{}, Quat::euler({0, 180, 0}), Quat::euler({0, 180, 0})};
    torq_CarController = gameObject().getComponent<CarController>();
    startSequence(setupVehicleWheels());
}

void VehicleWheelsCustomizer::onEnable() {
    if (auto registry = Vantori::VehicleCustomizerData::instance())
        registry->currentVehicleWheelsCustomizer = Ref<VehicleWheelsCustomizer>(this);
}

Sequence VehicleWheelsCustomizer::setupVehicleWheels() {
    if (auto car = carDataHolder()) {
        int tyre = car->tyreIndex();
        Tyres info;
        info.wheelIndex = tyre;
        info.wheelObjectPath = car->getSelectedCarTyrePath();
        setTyres(info, false);
        setDisks(car->getSelectedCarDiskPath(), false);
    }
    // The remote flag is tested after this wait, so a car marked remote in the meantime does not
    // get the stored disks and size again.
    co_await nextFrame();
    if (isRemote) co_return;
    if (auto car = carDataHolder()) {
        setDisks(car->getSelectedCarDiskPath(), false);
        setWheelsSize(car->getCarSettingsSliderValue(Enums::Sliders::WheelSize), false);
    }
}

void VehicleWheelsCustomizer::startRemoteSetup(const std::string& diskPath, int tyreIndex, const std::string& tyrePath,
                                               float wheelSize) {
    startSequence(setupVehicleWheelsForRemote(diskPath, tyreIndex, tyrePath, wheelSize));
}

// The strings are taken by value because the sequence lives on across the frame wait, when the
// caller's strings may be gone.
Sequence VehicleWheelsCustomizer::setupVehicleWheelsForRemote(std::string diskPath, int tyreIndex, std::string tyrePath,
                                                              float wheelSize) {
    // Set before setTyres(), which would otherwise store the remote tyre path in the local car
    // data.
    isRemote = true;
    Tyres info;
    info.wheelIndex = tyreIndex;
    info.wheelObjectPath = tyrePath;
    setTyres(info, false);
    setDisks(diskPath, false);
    co_await nextFrame();
    setDisks(diskPath, false);
    // Until this call the car has the size setTyres() chose: the last applied one, or the stored
    // one if none was applied.
    setWheelsSize(wheelSize, tyreIndex, false);
}

// Loads before it removes anything, so a failed load returns null and leaves the old model in
// place. Old models go before the copy is made, because the copy's name is expected to start with
// the same prefix and would be caught too. Thickness stretches the model along x only.
MeshRenderer* VehicleWheelsCustomizer::fitInto(GameObject& holder, const std::string& path, const char* prefix, float x,
                                               Quat rot) {
    auto prefab = Resources::load(path);
    if (!prefab) return nullptr;
    destroyChildren(holder, prefix);
    GameObject* copy = instantiate(*prefab, &holder.transform());
    if (!copy) return nullptr;
    auto car = carDataHolder();
    float t = car ? car->getWheelThickness() : 1.0f;
    copy->setLayer(holder.layer());
    copy->transform().setLocalScale({t, 1, 1});
    copy->transform().setLocalPosition({x, 0, 0});
    copy->transform().setLocalRotation(rot);
    return copy->getComponentInChildren<MeshRenderer>();
}

void VehicleWheelsCustomizer::setDisks(const std::string& wheelObjectPath, bool save) {
    int index = WheelMoulds::diskIndexOf(wheelObjectPath);
    if (index < 0) {
        // A stored path from an older catalogue, or a corrupted one: keep what is fitted.
        Log::error("no disk model at \"" + wheelObjectPath + "\"; the wheels keep their disks");
        return;
    }
    auto car = carDataHolder();
    // Without car data this is the offset wheelThickness() gets for thickness 1, which is also the
    // thickness fitInto() falls back to.
    float p = car ? car->getWheelPosDepenceOfThickness() : 1.0f / 18.0f;
    currentDisks.clear();
    for (int i = 0; i < 4; ++i)
        if (GameObject* h = wheelParents[static_cast<std::size_t>(i)].get())
            currentDisks.push_back(Ref<MeshRenderer>(fitInto(*h, wheelObjectPath, "Disk", i < 2 ? p : -p,
                                                             wheelRotationArray[static_cast<std::size_t>(i)])));
    currentAdditionalDisks.clear();
    for (int j = 0; j < 4; ++j) {
        GameObject* h = additionalWheelParents[static_cast<std::size_t>(j)].get();
        if (!h) {
            // The empty entry keeps list index and holder slot equal, so later entries do not move
            // up.
            currentAdditionalDisks.emplace_back();
            continue;
        }
        currentAdditionalDisks.push_back(
            Ref<MeshRenderer>(fitInto(*h, wheelObjectPath, "Disk", j < 3 ? p : -p, wheelRotationArray[j < 3 ? 0u : 3u])));
    }
    fittedDisk_ = index;
    if (save && car && !isRemote) car->setSelectedCarDiskPath(wheelObjectPath);
    refit();
    // The models just fitted have not been painted, so the remembered colour is applied again.
    setDiskColors(diskColor);
}

void VehicleWheelsCustomizer::setTyres(const Tyres& info, bool setIndex) {
    int index = WheelMoulds::tyreIndexOf(info.wheelObjectPath);
    auto car = carDataHolder();
    if (index < 0) {
        Log::error("no tyre model at \"" + info.wheelObjectPath + "\"; the wheels keep their tyres");
        return;
    }
    // Stored before the size step below, which passes no tyre index for a local car and leaves
    // that choice to the car data.
    if (setIndex && car && !isRemote) car->setTyreIndex(info.wheelIndex);
    float p = car ? car->getWheelPosDepenceOfThickness() : 1.0f / 18.0f;
    for (int i = 0; i < 4; ++i)
        if (GameObject* h = wheelParents[static_cast<std::size_t>(i)].get())
            fitInto(*h, info.wheelObjectPath, "Tyre", i < 2 ? p : -p, wheelRotationArray[static_cast<std::size_t>(i)]);
    for (int j = 0; j < 4; ++j)
        if (GameObject* h = additionalWheelParents[static_cast<std::size_t>(j)].get())
            fitInto(*h, info.wheelObjectPath, "Tyre", j < 3 ? p : -p, wheelRotationArray[j < 3 ? 0u : 3u]);
    // Set before the size is applied, since refit() takes the tyre profile from it.
    fittedTyre_ = index;
    if (!isRemote && car) car->setSelectedCarTyrePath(info.wheelObjectPath);
    if (car) {
        // A remote car keeps the size last applied to it, so changing its tyres does not bring in
        // the local player's stored size.
        if (isRemote) setWheelsSize(size_.size > 0 ? size_.size : car->getCarSettingsSliderValue(Enums::Sliders::WheelSize),
                                    info.wheelIndex, false);
        else setWheelsSize(car->getCarSettingsSliderValue(Enums::Sliders::WheelSize), false);
    }
    // Without car data no size was applied above, so the new models are fitted here to the last
    // known size, if there is one.
    refit();
}

void VehicleWheelsCustomizer::setWheelsSize(float size, bool setSize) {
    auto car = carDataHolder();
    if (!car) return;
    if (isRemote) {
        // A remote car's size never reaches the local player's stored values.
        setWheelsSize(size, fittedTyre_ < 0 ? 0 : fittedTyre_, false);
        return;
    }
    applySize(car->wheelSize(size, setSize));
}

void VehicleWheelsCustomizer::setWheelsSize(float size, int tireIndex, bool setSize) {
    auto car = carDataHolder();
    if (!car) return;
    if (isRemote) {
        // CarData::wheelSize stores the clamped size; a remote car computes the same figures
        // from a copy so the local player's stored size stays.
        CarData::WheelDimensions d;
        float lo = std::min(car->wheelSizeMinMax[0], car->wheelSizeMinMax[1]);
        float hi = std::max(car->wheelSizeMinMax[0], car->wheelSizeMinMax[1]);
        // The limits are sorted first because clamp needs the lower one first; equal limits leave
        // the size as given.
        float s = hi > lo ? std::clamp(size, lo, hi) : size;
        int tyre = (tireIndex >= 0 && tireIndex < static_cast<int>(car->wheelColliderSize.size())) ? tireIndex
                                                                                                     : car->defaultTyreIndex;
        d.size = s;
        float maxSize = car->wheelSizeMinMax[1];
        // The tyre's physics radius shrinks in proportion to the size: a collider size of 0.4 at
        // size 0.75 with a maximum of 1.0 gives 0.3.
        d.radius = (tyre >= 0 && tyre < static_cast<int>(car->wheelColliderSize.size()) && maxSize > 0)
                       ? car->wheelColliderSize[static_cast<std::size_t>(tyre)] * s / maxSize
                       : 0.34f;
        d.holderScale = (tyre >= 0 && tyre < static_cast<int>(car->wheelSizeInPercents.size()))
                            ? car->wheelSizeInPercents[static_cast<std::size_t>(tyre)] / 100.0f
                            : 1.0f;
        applySize(d);
        return;
    }
    applySize(car->wheelSize(size, tireIndex, setSize));
}

// The size goes on the holder's parent and the tyre's own scale on the holder, so a model below
// them is scaled by the product of both. The figures are kept first because refit() at the end
// reads them.
void VehicleWheelsCustomizer::applySize(const CarData::WheelDimensions& d) {
    size_ = d;
    auto apply = [&d](GameObject* holder, GameObject* brake, WheelCollider* wc) {
        if (holder) {
            if (Transform* parent = holder->transform().parent()) parent->setLocalScale(Vec3::one() * d.size);
            holder->transform().setLocalScale(Vec3::one() * d.holderScale);
        }
        if (brake) brake->transform().setLocalScale(Vec3::one() * (d.size * 0.75f));
        if (wc) wc->radius = d.radius;
    };
    for (std::size_t i = 0; i < 4; ++i)
        apply(wheelParents[i].get(), wheelBrakes[i].get(), wheelColliders[i].get());
    for (std::size_t j = 0; j < 4; ++j)
        if (additionalWheelParents[j].get())
            apply(additionalWheelParents[j].get(), additionalWheelBrakes[j].get(), additionalWheelColliders[j].get());
    refit();
}

void VehicleWheelsCustomizer::refit() {
    // Also covers calls made before a size was applied; the product below is used as a divisor.
    if (size_.size <= 0) return;
    float outer = size_.size * size_.holderScale;
    if (outer <= 0) return;
    // The tyre's outer radius meets the physics wheel; the disk fills the tyre's inner edge.
    float k = size_.radius / outer;
    const WheelMoulds::TyreProfile& tyre = WheelMoulds::tyreProfile(fittedTyre_);
    // The disk is widened to reach 0.02 past the tyre's inner radius, so the two overlap. The
    // factor goes on y and z only, which leaves the disk's width along x unchanged.
    float q = (tyre.innerRadius + 0.02f) / WheelMoulds::kDiskLipRadius;
    auto fit = [&](GameObject* holder, GameObject* brake) {
        if (!holder) return;
        for (Transform* m : fitted(*holder)) {
            Transform* f = m->find("Fit");
            if (!f) continue;
            bool disk = startsWith(m->gameObject().name(), "Disk");
            f->setLocalScale(disk ? Vec3{k, k * q, k * q} : Vec3::one() * k);
        }
        // The brake disk sits inside the rim at about half the wheel's radius.
        if (brake)
            if (Transform* f = brake->transform().find("Fit")) {
                // The brake's own scale is divided out as well. At size 0.8 it is 0.6, times outer
                // 0.4 is 0.24; with radius 0.34 and q 1 the fit scale is 0.17 / 0.24, about 0.71.
                float scale = brake->transform().localScale().x * outer;
                if (scale > 0) f->setLocalScale(Vec3::one() * (size_.radius * 0.5f * q / scale));
            }
    };
    for (std::size_t i = 0; i < 4; ++i) fit(wheelParents[i].get(), wheelBrakes[i].get());
    for (std::size_t j = 0; j < 4; ++j) fit(additionalWheelParents[j].get(), additionalWheelBrakes[j].get());
}

void VehicleWheelsCustomizer::wheelThickness(float wheelThicknesValue) {
    auto car = carDataHolder();
    if (!car || isRemote) return;
    float t = car->wheelThickness(wheelThicknesValue);
    // The offset grows with the thickness: 1.8 gives 0.1, so slots 0 and 1 move to +0.1 and slots
    // 2 and 3 to -0.1.
    float p = t / 18.0f;
    for (std::size_t i = 0; i < 4; ++i)
        if (GameObject* h = wheelParents[i].get())
            for (Transform* m : fitted(*h)) {
                m->setLocalScale({t, 1, 1});
                m->setLocalPosition({i < 2 ? p : -p, 0, 0});
            }
    float x = -p;
    for (std::size_t j = 0; j < 4; ++j) {
        GameObject* h = additionalWheelParents[j].get();
        if (!h) continue;
        if (j % 2 == 1) x = -x;
        for (Transform* m : fitted(*h)) {
            m->setLocalScale({t, 1, 1});
            m->setLocalPosition({x, 0, 0});
        }
    }
}

void VehicleWheelsCustomizer::wheelCambers(float wheelCamberValue) {
    auto car = carDataHolder();
    if (!car || isRemote) return;
    // The value is stored first and the camber read back below, so both axles get what the car
    // data made of it.
    car->wheelChambers(wheelCamberValue);
    // The garage car when there is one, else this car (a drive has no garage car).
    CarController* c = nullptr;
    if (MainMenuManager* hub = MainMenuManager::running()) c = hub->Torq_CarController();
    if (!c) c = torq_CarController.get();
    if (!c) return;
    c->setFrontCambers(car->getWheelCambers());
    c->setRearCambers(car->getWheelCambers());
}

void VehicleWheelsCustomizer::setDiskColors(Color color) {
    diskColor = color;
    for (std::size_t i = 0; i < currentDisks.size(); ++i) {
        if (MeshRenderer* r = currentDisks[i].get()) r->material().color = color;
        if (i < currentAdditionalDisks.size())
            if (MeshRenderer* r = currentAdditionalDisks[i].get()) r->material().color = color;
    }
    // A fully transparent colour or an inactive car leaves the smoke alone. The earlier sequence
    // is stopped first, since one still waiting would later put its old colour over this one.
    if (isAttached() && gameObject().activeInHierarchy() && color.a > 0) {
        stopSequence(smoke_);
        smoke_ = startSequence(smokeColour(color));
    }
}

Sequence VehicleWheelsCustomizer::smokeColour(Color color) {
    if (CarController* c = torq_CarController.get()) c->setWheelSmokeColor(0, color);
    // The colour is set again once the front left wheel exists. A controller that has gone also
    // ends the wait, which would otherwise never finish.
    co_await waitUntil([this] {
        CarController* c = torq_CarController.get();
        return !c || c->frontLeftWheel.get() != nullptr;
    });
    if (CarController* c = torq_CarController.get()) c->setWheelSmokeColor(0, color);
}

// Additional calipers are paired with the main ones by index; a shorter additional list or an
// empty entry is passed over.
void VehicleWheelsCustomizer::setCaliperColors(Color color) {
    for (std::size_t i = 0; i < wheelCaliper.size(); ++i) {
        if (MeshRenderer* r = wheelCaliper[i].get()) r->material().color = color;
        if (i < additionalWheelCaliper.size())
            if (MeshRenderer* r = additionalWheelCaliper[i].get()) r->material().color = color;
    }
}
