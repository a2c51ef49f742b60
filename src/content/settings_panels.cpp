// The settings panels' layout and their highlights.
//
// Sections: pieces | drive | garage
#include "content/settings_panels.h"

#include <string>
#include <utility>
#include <vector>

#include "content/menu_look.h"
#include "controls/Controls.h"
#include "controls/KeyShortcuts.h"
#include "menus/SettingsPanel.h"
#include "menus/SettingsPanelScript.h"
#include "platform/ui.h"
#include "state/PlayerModel.h"

namespace content {

using namespace engine;

namespace {

// ---- pieces --------------------------------------------------------------------------------------------------

void place(Component& c, Vec2 anchor, Vec2 position, Vec2 size) {
    // Both anchors and the pivot share one point, so `position` is measured from that point of the
    // parent to the same point of the control, and the size delta is its plain size. With {0, 1}
    // that is the top left corner, and y goes negative downwards.
    RectTransform* rt = c.gameObject().getComponent<RectTransform>();
    rt->setAnchorMin(anchor);
    rt->setAnchorMax(anchor);
    rt->setPivot(anchor);
    rt->setAnchoredPosition(position);
    rt->setSizeDelta(size);
}

// Labels start at x = 36 and are 200 wide, so they end at 236, clear of the controls that begin at
// x = 250.
Text& rowLabel(Transform& card, const std::string& name, const std::string& label, float y) {
    return look::text(card, name, label, 16, {0, 1}, {36, y}, {200, 40}, TextAnchor::MiddleLeft, true, look::teal);
}

/// Outlines the chosen button of a group in amber; `chosen` names it.
class ChoiceHighlight : public Component {
public:
    std::vector<std::pair<std::string, Ref<Image>>> buttons;
    // Asked on every update instead of being pushed by the buttons, so the outline follows the
    // stored setting whatever changed it.
    std::function<std::string()> chosen;
    void update() override {
        std::string c = chosen ? chosen() : std::string();
        for (auto& [name, image] : buttons)
            if (Image* img = image.get()) {
                // `chosen` must return exactly the name given to `choiceRow`; a value that matches
                // none leaves the whole group in the plain teal outline.
                bool on = name == c;
                img->outlineColor = on ? look::amber : Color{look::teal.r, look::teal.g, look::teal.b, 0.5f};
                img->outlineWidth = on ? 3.5f : 2.0f;
            }
    }
};

/// A row of choice buttons from x = 250 on; returns them in order.
std::vector<Button*> choiceRow(Transform& card, const std::vector<std::pair<const char*, const char*>>& items, float y,
                               ChoiceHighlight& highlight, float width = 130, float height = 48) {
    // Each button starts 12 units after the last one ends: three of width 130 start at 250, 392
    // and 534 and end at 664, inside the 820 wide drive card.
    std::vector<Button*> out;
    float x = 250;
    for (auto& [name, label] : items) {
        Button& b = look::button(card, name, label, look::ButtonStyle::Secondary, {0, 1}, {x, y}, {width, height}, 17);
        // The button's own name doubles as its key in the highlight, so the two can't drift apart.
        highlight.buttons.emplace_back(name, Ref<Image>(b.gameObject().getComponent<Image>()));
        out.push_back(&b);
        x += width + 12;
    }
    // Callers pick buttons by index, so the order of `items` decides which script field gets which
    // button.
    return out;
}

Toggle& switchAt(Transform& card, const std::string& name, float x, float y) {
    Toggle& t = UiFactory::toggle(card, name, "", false);
    // Raised by 14 so that the 68 high area shares its middle with a 40 high label at the same y:
    // for y = -84 the area spans -70 to -138 and the label -84 to -124, both centred on -104.
    place(t, {0, 1}, {x, y + 14}, {72, 68});  // the switch, with a 7 mm hit area round it
    return t;
}

/// Shows the panel's first page each time its parent (the pause menu) opens.
class FirstPageOnOpen : public Component {
public:
    Ref<GameObject> page, other;
    // Without this, a pause menu closed while the settings were showing would come back on the
    // settings. The Refs are filled in after the component is added, so both are checked for null.
    void onEnable() override {
        if (GameObject* p = page.get()) p->setActive(true);
        if (GameObject* o = other.get()) o->setActive(false);
    }
};

}  // namespace

// ---- drive ---------------------------------------------------------------------------------------------------

GameObject& buildDriveSettingsPanel(Transform& parent, GameObject& pauseCard) {
    // Every control is at least 68 units each way (7 mm on a phone), the rows clear of each other.
    Image& cardImage = look::panel(parent, "SettingsPanel", look::card, {0.5f, 0.5f}, {}, {820, 640}, 24, true);
    cardImage.outlineWidth = 1.5f;
    cardImage.outlineColor = {look::teal.r, look::teal.g, look::teal.b, 0.4f};
    Transform& c = cardImage.transform();
    // The script sits on the card and gets its controls through its fields, filled in row by row
    // below.
    auto& s = cardImage.gameObject().addComponent<SettingsPanelScript>();
    look::text(c, "Settings_Title", "SETTINGS", 36, {0.5f, 1}, {0, -22}, {600, 48}, TextAnchor::MiddleCenter, true);

    rowLabel(c, "Sound_Label", "MUTE SOUND", -84);
    s.soundToggle = switchAt(c, "Sound_Toggle", 250, -84);

    rowLabel(c, "Unit_Label", "SPEED UNIT", -166);
    // One highlight per group, since each holds a single `chosen`; the steering row adds its own
    // to the same card.
    auto& units = cardImage.gameObject().addComponent<ChoiceHighlight>();
    // Only 1 selects miles; every other stored value outlines km/h.
    units.chosen = [] { return std::string(PlayerModel::instance().KmMile() == 1 ? Controls::Mile : Controls::Km); };
    // The row spans -146 to -214, leaving 8 units to the mute switch above (ending at -138) and to
    // the steering row below (starting at -222).
    std::vector<Button*> u = choiceRow(c, {{Controls::Km, "KM/H"}, {Controls::Mile, "MPH"}}, -146, units, 130, 68);
    s.KmButton = *u[0];
    s.MileButton = *u[1];

    rowLabel(c, "Steering_Label", "STEERING", -236);
    auto& steering = cardImage.gameObject().addComponent<ChoiceHighlight>();
    // The stored control type is compared with the button names as it is, so it has to be one of
    // the three constants used in the row.
    steering.chosen = [] { return PlayerModel::instance().ControlType(); };
    std::vector<Button*> st =
        choiceRow(c, {{Controls::LR, "BUTTONS"}, {Controls::Gyroscope, "TILT"}, {Controls::Wheel, "WHEEL"}}, -222, steering, 130, 68);
    s.LRButton = *st[0];
    s.GyroButton = *st[1];
    s.WheelButton = *st[2];

    rowLabel(c, "Aids_Label", "DRIVING AIDS", -310);
    struct AidRow {
        const char* name;
        const char* label;
        // Pointers to members let one loop fill four different toggle and text fields of the
        // script.
        Ref<Toggle> SettingsPanelScript::*toggle;
        Ref<Text> SettingsPanelScript::*text;
    };
    const AidRow aids[] = {
        {"Abs", "ABS", &SettingsPanelScript::AbsToggle, &SettingsPanelScript::absOnOff},
        {"Tcs", "TRACTION", &SettingsPanelScript::TcToggle, &SettingsPanelScript::tcOnOff},
        {"Esp", "STABILITY", &SettingsPanelScript::EspToggle, &SettingsPanelScript::espOnOff},
        {"Assist", "STEER ASSIST", &SettingsPanelScript::ShToggle, &SettingsPanelScript::shOnOff},
    };
    for (int i = 0; i < 4; ++i) {
        // Two columns, filled row by row: i = 3 gives x = 530 and y = -382. The rows are 72 apart,
        // which leaves 4 units between the 68 high switches.
        float x = 250.0f + 280.0f * static_cast<float>(i % 2);
        float y = -310.0f - 72.0f * static_cast<float>(i / 2);
        const AidRow& a = aids[i];
        look::text(c, std::string(a.name) + "_Label", a.label, 16, {0, 1}, {x, y}, {150, 40}, TextAnchor::MiddleLeft, true);
        // In the right column the switch runs from 682 to 754 and its state text from 756 to 806,
        // just inside the card's 820.
        s.*(a.toggle) = switchAt(c, std::string(a.name) + "_Toggle", x + 152, y);
        s.*(a.text) = look::text(c, std::string(a.name) + "_State", "ON", 15, {0, 1}, {x + 226, y}, {50, 40},
                                 TextAnchor::MiddleLeft, true, look::mutedText);
    }

    rowLabel(c, "Balance_Label", "DRIVEN WHEELS", -452);
    Slider& balance = UiFactory::slider(c, "EngineBalance_Slider", 0, 2, 0);
    // Whole numbers leave three stops, 0, 1 and 2, one for each of the labels below.
    balance.setWholeNumbers(true);
    // A finger's 7 mm of hit area round a slim track and a round handle.
    place(balance, {0, 1}, {262, -438}, {380, 68});
    // The handle's area spans the slider's width less 28, so 14 units stay free at each end: x =
    // 276 to 628 on the card. If the child isn't found, the slider keeps its default area.
    if (Transform* area = balance.transform().find("Handle Slide Area"))
        area->gameObject().getComponent<RectTransform>()->place({0, 0.5f}, {1, 0.5f}, {0.5f, 0.5f}, {}, {-28, 36});
    s.engineBalanceSlider = balance;
    const char* layouts[] = {"REAR", "ALL", "FRONT"};
    // Each label is 100 wide, so their middles fall at 262, 452 and 642, the slider's left edge,
    // middle and right edge.
    for (int i = 0; i < 3; ++i)
        look::text(c, std::string("Balance_") + layouts[i], layouts[i], 14, {0, 1}, {212.0f + 190.0f * static_cast<float>(i), -490},
                   {100, 24}, TextAnchor::MiddleCenter, true, look::mutedText);

    Button& back = look::button(c, Controls::SettingsBack, "BACK", look::ButtonStyle::Primary, {0.5f, 0}, {0, 30}, {280, 68}, 28);
    Ref<GameObject> self(cardImage.gameObject());
    Ref<GameObject> card(pauseCard);
    // The listener holds Refs, not references, so a press after either object has gone simply
    // skips it.
    back.onClick.addPersistentListener([self, card] {
        if (GameObject* g = self.get()) g->setActive(false);
        if (GameObject* g = card.get()) g->setActive(true);
    });
    // The keys are bound to the back button's object, so the closing steps stay in its listener
    // alone.
    cardImage.gameObject().addComponent<KeyShortcuts>().press({Key::Escape, Key::Backspace}, {GamepadButton::B},
                                                              back.gameObject());
    // Goes on the parent because the settings card is inactive when the pause menu opens and
    // couldn't reset itself.
    auto& first = parent.gameObject().addComponent<FirstPageOnOpen>();
    first.page = card;
    first.other = self;
    cardImage.gameObject().setActive(false);
    return cardImage.gameObject();
}

// ---- garage --------------------------------------------------------------------------------------------------

GameObject& buildGarageSettingsPanel(Transform& parent, std::function<void()> onClosed) {
    Image& dim = look::panel(parent, "Garage_Settings_Panel", {0.0f, 0.02f, 0.05f, 0.72f}, {0.5f, 0.5f}, {}, {1280, 720}, 0, true);
    // The layer is fitted to its parent here, so 1280 by 720 is only its starting size.
    dim.rectTransform()->stretch(0);
    Image& cardImage = look::panel(dim.transform(), "Garage_Settings_Card", look::card, {0.5f, 0.5f}, {}, {640, 380}, 24);
    cardImage.outlineWidth = 1.5f;
    cardImage.outlineColor = {look::teal.r, look::teal.g, look::teal.b, 0.4f};
    Transform& c = cardImage.transform();
    look::text(c, "Garage_Settings_Title", "SETTINGS", 36, {0.5f, 1}, {0, -22}, {560, 48}, TextAnchor::MiddleCenter, true);
    // The script, highlight and shortcuts go on the dimmed layer, the root that is shown and
    // hidden; the card is just its child.
    auto& s = dim.gameObject().addComponent<SettingsPanel>();
    rowLabel(c, "Garage_Sound_Label", "MUTE SOUND", -96);
    s.soundToggle = switchAt(c, "Garage_Sound_Toggle", 250, -96);
    rowLabel(c, "Quality_Label", "GRAPHICS", -184);
    auto& quality = dim.gameObject().addComponent<ChoiceHighlight>();
    // Quality is stored as an enum, so it is mapped to the button names that the highlight
    // compares.
    quality.chosen = [] {
        switch (PlayerModel::instance().Quality()) {
            case Enums::Quality::Low: return std::string(Controls::LowQuality);
            case Enums::Quality::Medium: return std::string(Controls::MediumQuality);
            case Enums::Quality::High: return std::string(Controls::HighQuality);
            default: return std::string();
        }
    };
    // Width 110 makes the row end at 604, inside the 640 wide card; the default 130 would take it
    // to 664.
    std::vector<Button*> q =
        choiceRow(c, {{Controls::LowQuality, "LOW"}, {Controls::MediumQuality, "MEDIUM"}, {Controls::HighQuality, "HIGH"}}, -170, quality, 110, 68);
    s.low = *q[0];
    s.medium = *q[1];
    s.high = *q[2];
    Button& back =
        look::button(c, Controls::GarageSettingsBack, "BACK", look::ButtonStyle::Primary, {0.5f, 0}, {0, 30}, {260, 68}, 28);
    Ref<GameObject> self(dim.gameObject());
    // The layer is hidden before `onClosed` runs, so the callback already finds the panel closed.
    // An empty `onClosed` is allowed and skipped.
    back.onClick.addPersistentListener([self, onClosed] {
        if (GameObject* g = self.get()) g->setActive(false);
        if (onClosed) onClosed();
    });
    // The hint lies 8 to 26 units above the card's bottom edge, under the back button that starts
    // at 30, and takes no raycasts.
    look::text(c, "Garage_Settings_Keys", "Esc  back", 14, {0.5f, 0}, {0, 8}, {560, 18}, TextAnchor::MiddleCenter, false,
               look::mutedText)
        .raycastTarget = false;
    dim.gameObject().addComponent<KeyShortcuts>().press({Key::Escape, Key::Backspace}, {GamepadButton::B}, back.gameObject());
    dim.gameObject().setActive(false);
    return dim.gameObject();
}

}  // namespace content
