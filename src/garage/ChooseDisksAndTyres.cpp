/*
 * Shows a column of rim or tyre icons and lets two buttons step through it. awake builds one icon
 * per entry and a linked list in the same order; a press moves along that list, shows and saves
 * the entry, and fits it to the car. onEnable only restores the saved choice on screen and fits
 * nothing. In every frame update scrolls the column towards the centre mark. diskOrTyre decides
 * which entries are listed, what is saved and how the car is changed.
 */
#include "state/ChooseDisksAndTyres.h"

#include <cmath>
#include <cstdio>

#include "controls/InputManager.h"
#include "garage/VehicleWheelsCustomizer.h"
#include "platform/engine.h"
#include "platform/resources.h"
#include "platform/time.h"
#include "state/GameManager.h"
#include "state/SoundEffects.h"
#include "state/VehicleCustomizerData.h"
#include "state/Wheels.h"

using namespace engine;

namespace {
std::shared_ptr<Sprite> iconSprite(const std::string& path) {
    std::shared_ptr<Texture2D> t = Resources::findAsset<Texture2D>(path);
    if (!t) return nullptr;  // no picture (a headless run): the icon shows its plain colour
    auto s = std::make_shared<Sprite>();
    s->texture = t;
    // The rectangle covers the whole texture, in pixels.
    s->rect = {0, 0, static_cast<float>(t->width()), static_cast<float>(t->height())};
    return s;
}
}  // namespace

std::string ChooseDisksAndTyres::showcaseNumber(int wheelIndex) {
    char buf[16];
    // Numbers shown to the player start at 1 and have at least two digits: index 0 gives "01",
    // index 11 gives "12".
    std::snprintf(buf, sizeof buf, "%02d", wheelIndex + 1);
    return buf;
}

void ChooseDisksAndTyres::awake() {
    GameObject* block = initializeBlock.get();
    // Without the block nothing is built; the list stays empty and onEnable returns at once.
    if (!block) return;
    // Found by place, not by name: the frame must stay the block's third child and the picture the
    // frame's first.
    if (Transform* frame = block->transform().child(2)) {
        wheelIconParent = Ref<GameObject>(frame->gameObject());
        if (Transform* pic = frame->child(0)) wheelIcon = pic->gameObject().getComponent<Image>();
    }
    build();
}

void ChooseDisksAndTyres::build() {
    if (!wheelsExample) return;
    auto entries = Wheels::Instance().getDiskorWheel(diskOrTyre);
    const float n = static_cast<float>(entries.size());
    // Each entry takes 75 units plus a gap of 10, so 8 entries make the column 680 high.
    if (auto* rt = gameObject().getComponent<RectTransform>()) rt->setSizeDelta({100, n * 75 + n * 10});
    for (const auto& entry : entries) {
        GameObject* icon = instantiate(*wheelsExample, &transform());
        if (!icon) continue;
        icon->transform().setLocalScale(Vec3::one() * 0.7f);
        if (auto* img = icon->getComponent<Image>()) {
            img->sprite = iconSprite(entry.second->iconPath);
            img->color = Color(disksUiColor);
        }
        // Keeps the icon together with its wheel data, so a step through the list yields both what
        // to show and what to fit.
        list.AddLast({Ref<GameObject>(*icon), entry.second});
    }
}

void ChooseDisksAndTyres::onUp() {
    if (auto* fx = SoundEffects::instance()) SoundEffects::playSound(fx->nfsClick);
    MyLinkedList::CustomDataHolder entry = list.movePrevious();
    // Saving comes before fitting and doesn't depend on it: with no wheels customiser present the
    // choice is still stored.
    setAndSave(entry);
    fit(entry);
}

void ChooseDisksAndTyres::onDown() {
    if (auto* fx = SoundEffects::instance()) SoundEffects::playSound(fx->nfsClick);
    MyLinkedList::CustomDataHolder entry = list.moveNext();
    setAndSave(entry);
    fit(entry);
}

void ChooseDisksAndTyres::fit(const MyLinkedList::CustomDataHolder& entry) {
    if (!entry.currentDiskTyreInfo) return;
    auto registry = Vantori::VehicleCustomizerData::instance();
    VehicleWheelsCustomizer* wheels = registry ? registry->currentVehicleWheelsCustomizer.get() : nullptr;
    if (!wheels) return;
    if (diskOrTyre == DiskOrTyre::Tyre) {
        Tyres t;
        // Copies just the Wheel part of the entry into a fresh Tyres, the type setTyres is given;
        // rims need only the object path.
        static_cast<Wheel&>(t) = *entry.currentDiskTyreInfo;
        wheels->setTyres(t, true);
    } else {
        wheels->setDisks(entry.currentDiskTyreInfo->wheelObjectPath, true);
    }
}

void ChooseDisksAndTyres::showcase(const MyLinkedList::CustomDataHolder& entry) {
    if (!entry.currentDiskTyreInfo) return;
    if (Image* img = wheelIcon.get()) {
        GameObject* icon = entry.currentTransform.get();
        Image* src = icon ? icon->getComponent<Image>() : nullptr;
        // Reuses the sprite the list icon already has instead of finding the asset a second time.
        img->sprite = src ? src->sprite : nullptr;
        img->color = Color(disksUiColor);
    }
    if (Text* t = indexText.get()) t->setText(showcaseNumber(entry.currentDiskTyreInfo->wheelIndex));
    if (Text* t = nameText.get()) t->setText(diskOrTyre == DiskOrTyre::Tyre ? entry.currentDiskTyreInfo->Name : "");
    if (GameObject* p = wheelIconParent.get()) p->setActive(true);
}

void ChooseDisksAndTyres::setAndSave(const MyLinkedList::CustomDataHolder& entry) {
    showcase(entry);
    // From here on update scrolls towards this icon.
    currentTransform = entry.currentTransform;
    GameObject* icon = entry.currentTransform.get();
    if (!icon) return;
    if (auto car = GameManager::Instance().carDataHolder())
        car->setAlreadySelectedCarDiskTyreSiblingIndex(icon->transform().siblingIndex(), diskOrTyre);
}

void ChooseDisksAndTyres::onEnable() {
    if (!list.head) return;
    int stored = 0;
    if (auto car = GameManager::Instance().carDataHolder()) stored = car->getAlreadySelectedCarDiskTyreSiblingIndex(diskOrTyre);
    MyLinkedList::CustomDataHolder entry = list.getLastChoosedData(stored);
    // The old icon is reset before the new one is marked; when both are the same icon, this order
    // leaves it marked.
    if (currentTransform.get()) MyLinkedList::look(currentTransform, disksUiColor, 0.8f);
    currentTransform = entry.currentTransform;
    showcase(entry);
    MyLinkedList::look(currentTransform, disksUiColor, 1.0f);
}

void ChooseDisksAndTyres::update() {
    // A column whose button name is empty ignores that button.
    if (!upButton.empty() && InputManager::getSingleTouchBool(upButton)) onUp();
    if (!downButton.empty() && InputManager::getSingleTouchBool(downButton)) onDown();
    GameObject* cur = currentTransform.get();
    GameObject* mark = center.get();
    if (!cur || !mark) return;
    float a = cur->transform().position().y - mark->transform().position().y;
    // A dead band of 3 units lets the column come to rest instead of creeping on by ever smaller
    // steps.
    if (std::abs(a) < 3.0f) return;
    Vec3 p = transform().localPosition();
    // Capped at 1 so that a long frame cannot carry the column past the mark. With t at 0.1 and
    // the icon 40 above the mark, the column moves down by 4.
    float t = std::min(Time::deltaTime() * static_cast<float>(momentum), 1.0f);
    transform().setLocalPosition({p.x, p.y + (-a) * t, p.z});
}
