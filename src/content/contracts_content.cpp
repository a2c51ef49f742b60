// Contract positions, the direction arrow and the contracts board's pages.
//
// Board, on the drive's canvas (1280 x 720 reference), over the driving panel and under the
// pause menu:
//   list page      the position's name, up to three rows (N, title, cost / reward, best /
//                  limit), "NOT NOW"; keys 1-3 pick a row, Backspace closes
//   pop-up         "NOT ENOUGH MONEY" over the list, for 3 seconds
//   finished page  "CONTRACT COMPLETE", the reward, "COLLECT" (Enter)
//   failed page    "CONTRACT FAILED", "OK" (Enter)
//   running panel  top centre: the contract's title, the time left, the distance to go
//
// Sections: positions | arrow | labels | board
#include "content/contracts_content.h"

#include <cmath>
#include <string>
#include <vector>

#include "content/drive_parts.h"
#include "content/menu_look.h"
#include "contracts/ContractItemUIScript.h"
#include "contracts/ContractPositionScript.h"
#include "contracts/ContractsViewUIScript.h"
#include "controls/Controls.h"
#include "controls/KeyShortcuts.h"
#include "hud/WaypointerScript.h"
#include "platform/engine.h"
#include "platform/physics.h"
#include "platform/render.h"
#include "platform/ui.h"
#include "platform/vehicle.h"

namespace content::drive {

using namespace engine;
using namespace Vantori::Contracts;
namespace look = content::look;

namespace {

constexpr Color kZoneColor{1.0f, 0.72f, 0.12f, 1};  ///< contract zones glow amber

// ---- positions ----------------------------------------------------------------------------------------

std::shared_ptr<Material> glow(Color c, float alpha) {
    // Additive drawing brightens what lies behind instead of covering it, so `alpha` acts as the
    // strength of the glow. Unlit keeps the colour the same by day and night, and drawing both
    // sides keeps the column visible from inside.
    auto m = material({c.r, c.g, c.b, alpha}, 0.0f, 0.0f, {c.r, c.g, c.b, 1});
    m->renderMode = RenderMode::Additive;
    m->unlit = true;
    m->doubleSided = true;
    return m;
}

/// The zone's marker: a ring of glowing dashes on the road, a faint disc inside it and a tall
/// column of light that shows over the roofs.
GameObject& zoneMarker(Transform& parent, float radius) {
    GameObject& marker = GameObject::create("Contract_Marker", parent);
    // The four materials are static: made on the first call and shared by all markers from then
    // on. Changing one at run time changes every zone, so a zone that needs its own colour needs
    // its own material.
    static auto ringMat = glow(kZoneColor, 0.95f);
    static auto discMat = glow(kZoneColor, 0.16f);
    static auto columnMat = glow(kZoneColor, 0.22f);
    static auto coreMat = glow({1.0f, 0.9f, 0.6f, 1}, 0.35f);
    Transform& m = marker.transform();
    const int dashes = 28;
    for (int i = 0; i < dashes; ++i) {
        float a = static_cast<float>(i) / dashes * 360.0f;
        float rad = a * mathf::Deg2Rad;
        // Angle 0 lies on +z and grows towards +x, the same sense as a yaw. The 28 dashes sit
        // about 12.9 degrees apart, centred 8 cm above the marker's origin.
        Vec3 at{std::sin(rad) * radius, 0.08f, std::cos(rad) * radius};
        part(&m, "Ring_Dash", unitBox(), ringMat, at, {0.45f, 0.06f, radius * 6.2832f / dashes * 0.62f}, {0, a, 0})
            .castShadows = false;
    }
    // The unit cylinder is scaled by its diameter, hence twice the radius. The disc lies slightly
    // below the centres of the dashes, so the ring stays the brighter edge.
    part(&m, "Zone_Disc", unitCylinder(), discMat, {0, 0.06f, 0}, {radius * 2, 0.02f, radius * 2}).castShadows = false;
    // Raised by half its height, so the 44 m column starts at the ground instead of reaching 22 m
    // below it. The narrower core stands inside it, and since both add light the middle looks
    // brightest.
    part(&m, "Zone_Column", unitCylinder(), columnMat, {0, 22.0f, 0}, {2.6f, 44.0f, 2.6f}).castShadows = false;
    part(&m, "Zone_Core", unitCylinder(), coreMat, {0, 22.0f, 0}, {0.9f, 44.0f, 0.9f}).castShadows = false;
    return marker;
}

/// The name labels of the positions, drawn on the HUD over each zone the camera sees.
class ContractLabels : public Component {
public:
    Ref<RectTransform> container;
    std::shared_ptr<ContractsDataScript> data;

    void lateUpdate() override {
        RectTransform* box = container.get();
        Camera* cam = Camera::main();
        if (!box || !cam || !data) return;
        // Not over the board's pages or the pause menu.
        bool still = Time::timeScale() <= 0;
        // A time scale of zero is taken as the sign that a page or the pause menu is open. The
        // labels must be switched off here, because the return below skips the code that decides
        // visibility.
        for (Label& l : labels_)
            if (still)
                if (RectTransform* rt = l.rect.get()) rt->gameObject().setActive(false);
        if (still) return;
        Canvas* canvas = box->gameObject().getComponentInParent<Canvas>();
        // Turns screen pixels into canvas units further down. Without a canvas, or with a factor
        // of zero or less, 1 is used so that the division stays valid.
        float scale = canvas ? canvas->scaleFactor() : 1.0f;
        if (scale <= 0) scale = 1;
        // One label per registered position, made on first sight.
        for (auto& p : data->positions) {
            ContractPositionScript* pos = p.get();
            if (!pos) continue;
            Label* label = nullptr;
            // Labels are matched by the position object and not by its name, so two zones with the
            // same display name still get a label each.
            for (Label& l : labels_)
                if (l.position.get() == pos) label = &l;
            if (!label) {
                // Adding to the vector may move its elements, so the pointer is taken after the
                // push and used only within this pass of the loop. Do not keep it longer.
                labels_.push_back(makeLabel(*box, *pos));
                label = &labels_.back();
            }
            RectTransform* rt = label->rect.get();
            if (!rt) continue;
            // Aims 9 m above the zone's origin, so the label floats over the road and the cars
            // rather than on the ring.
            Vec3 top = pos->transform().position() + Vec3{0, 9.0f, 0};
            Vec3 s = cam->worldToScreenPoint(top);
            // s.z is the distance in front of the camera. The lower bound drops zones behind it,
            // whose projected point would be meaningless, and the upper one drops zones 420 m away
            // or more.
            bool visible = pos->enterable() && pos->isActiveAndEnabled() && s.z > 1.0f && s.z < 420.0f;
            rt->gameObject().setActive(visible);
            if (!visible) continue;
            rt->setAnchoredPosition({s.x / scale, s.y / scale});
            // Far zones get smaller labels, so the names near the horizon crowd less.
            float size = mathf::clamp(1.1f - s.z / 450.0f, 0.6f, 1.0f);
            rt->transform().setLocalScale({size, size, 1});
            // The cast drops the fraction, so 87.9 reads "87 m".
            if (Text* d = label->distance.get()) d->setText(std::to_string(static_cast<int>(s.z)) + " m");
        }
        // A label whose position has been destroyed is not reached by the loop above, so it is
        // hidden here. Its entry stays in the list.
        for (Label& l : labels_)
            if (!l.position)
                if (RectTransform* rt = l.rect.get()) rt->gameObject().setActive(false);
    }

private:
    struct Label {
        Ref<ContractPositionScript> position;
        Ref<RectTransform> rect;
        Ref<Text> distance;
    };
    std::vector<Label> labels_;

    // The name is read once, when the label is made, so a later change of displayName does not
    // show. The distance starts empty and is filled in the same lateUpdate if the zone is visible.
    static Label makeLabel(RectTransform& box, ContractPositionScript& pos) {
        Image& back = look::panel(box.transform(), "Contract_Label", {0.03f, 0.05f, 0.09f, 0.78f}, {0, 0}, {}, {210, 50}, 12);
        // The panel and both texts ignore the pointer, so a label drifting across the HUD cannot
        // take a tap meant for a button beneath it.
        back.raycastTarget = false;
        back.outlineWidth = 1.5f;
        back.outlineColor = kZoneColor;
        // With the pivot at the bottom centre the label stands on its projected point, and shrinks
        // towards that point when it is scaled down.
        back.rectTransform()->setPivot({0.5f, 0.0f});
        Text& name = look::text(back.transform(), "Contract_Label_Name", pos.displayName, 17, {0.5f, 1}, {0, -4}, {200, 24},
                                TextAnchor::MiddleCenter, true, kZoneColor);
        name.raycastTarget = false;
        Text& dist = look::text(back.transform(), "Contract_Label_Distance", "", 13, {0.5f, 0}, {0, 4}, {200, 18},
                                TextAnchor::MiddleCenter, false, look::white);
        dist.raycastTarget = false;
        return {Ref<ContractPositionScript>(pos), Ref<RectTransform>(*back.rectTransform()), Ref<Text>(dist)};
    }
};

// ---- arrow -----------------------------------------------------------------------------------------------

/// Keeps the arrow's object over the front of the player's car, where the following camera
/// looks down on it (it turns by itself).
class FollowPlayerCar : public Component {
public:
    float height = 2.3f;
    float ahead = 2.5f;
    void lateUpdate() override {
        CarController* car = VehiclePackage::activePlayerVehicle();
        // Without an active player car the arrow stays where it last was.
        if (!car) return;
        Vec3 forward = car->transform().rotation() * Vec3::forward();
        // Flattening the heading keeps the arrow the full 2.5 m ahead on a slope and its height
        // independent of the car's pitch. The length test covers a car pointing almost straight up
        // or down, where little is left to normalise; the offset is then close to zero.
        forward.y = 0;
        if (forward.length() > 1e-3f) forward = forward.normalized();
        transform().setPosition(car->transform().position() + forward * ahead + Vec3{0, height, 0});
    }
};

// Two objects share the work. The holder, a scene root and not part of the canvas, is carried
// along by FollowPlayerCar; the arrow below it keeps its own tilt and scale, which moving the
// holder leaves alone.
void buildWaypointer() {
    GameObject& holder = GameObject::create("Waypointer");
    holder.addComponent<FollowPlayerCar>();
    GameObject& arrow = GameObject::create("Waypointer_Arrow", holder.transform());
    MeshBuilder b;
    // A flat chevron arrow pointing along +z: a shaft and a head of two bars.
    b.box({0, 0, -0.35f}, {0.34f, 0.16f, 1.3f});
    // The bars are turned 40 degrees inwards so that their front ends meet: half a length of 0.525
    // brings each tip to about x = 0, z = 0.82. Changing the angle, the length or the offset alone
    // opens a gap at the nose or makes the bars cross.
    b.box({-0.32f, 0, 0.42f}, {0.30f, 0.16f, 1.05f}, {0, 40, 0});
    b.box({0.32f, 0, 0.42f}, {0.30f, 0.16f, 1.05f}, {0, -40, 0});
    auto mat = material({0.25f, 1.0f, 0.55f, 1}, 0.5f, 0.0f, {0.12f, 0.75f, 0.35f, 1});
    auto& r = arrow.addComponent<MeshRenderer>();
    r.mesh = b.take("Waypointer_Arrow");
    r.setSharedMaterial(mat);
    r.castShadows = false;
    // Raised at the nose so that it reads as a chevron from behind and above.
    arrow.transform().setLocalScale({1.1f, 1.1f, 1.1f});
    arrow.transform().setLocalEulerAngles({-28, 0, 0});
    auto& way = holder.addComponent<Vantori::WaypointerScript>();
    way.arrow = Ref<GameObject>(arrow);
}

// ---- board -------------------------------------------------------------------------------------------------

Image& pageCard(Transform& page, const std::string& name, Vec2 size, Color outline) {
    Image& card = look::panel(page, name, look::card, {0.5f, 0.5f}, {}, size, 22);
    card.outlineWidth = 2.0f;
    card.outlineColor = outline;
    return card;
}

// The card is placed inside this panel, so switching the one object shows or hides a whole page.
// Stretching replaces the 1280 x 720 size, so the dimming fills screens of any shape.
Image& dimPage(Transform& root, const std::string& name) {
    Image& dim = look::panel(root, name, {0.0f, 0.02f, 0.05f, 0.62f}, {0.5f, 0.5f}, {}, {1280, 720}, 0, true);
    dim.rectTransform()->stretch(0);
    return dim;
}

/// The list page with its rows and the not-enough-money pop-up.
void buildListPage(Transform& root, ContractsViewUIScript& board) {
    Image& dim = dimPage(root, "Contracts_Page");
    Image& card = pageCard(dim.transform(), "Contracts_Card", {800, 500}, kZoneColor);
    Transform& c = card.transform();
    look::text(c, "Contracts_Heading", "CONTRACTS", 16, {0.5f, 1}, {0, -22}, {700, 22}, TextAnchor::MiddleCenter, true,
               kZoneColor);
    board.contractsTitleText = Ref<Text>(look::text(c, "Contracts_Title", "", 38, {0.5f, 1}, {0, -58}, {740, 46},
                                                    TextAnchor::MiddleCenter, true));
    // Columns: number, contract (title and destination), cost / reward, best time / limit.
    const float colX[4] = {-330, -128, 112, 280};
    // Widths to go with the centres above, both measured from the middle of a row. The headings
    // and the rows read the same arrays, so they stay aligned. The last column spans 200 to 360,
    // just inside the row's half width of 370.
    const float colW[4] = {60, 330, 160, 160};
    const char* heads[4] = {"", "CONTRACT", "COST / REWARD $", "BEST / LIMIT"};
    // Starts at 1 because the number column has no heading.
    for (int i = 1; i < 4; ++i)
        look::text(c, "Contracts_Column", heads[i], 13, {0.5f, 1}, {colX[i], -104}, {colW[i], 20},
                   i == 1 ? TextAnchor::MiddleLeft : TextAnchor::MiddleCenter, true, look::mutedText);
    // The shortcuts sit on the page's own object, so 1-3 and Backspace do nothing while the page
    // is hidden.
    KeyShortcuts& keys = dim.gameObject().addComponent<KeyShortcuts>();
    const Key rowKeys[3] = {Key::Num1, Key::Num2, Key::Num3};
    for (int i = 0; i < 3; ++i) {
        // Row names count from 1, like the keys that pick them, while the index `i` counts from 0.
        std::string name = Controls::ContractRow + std::to_string(i + 1);
        Button& row = look::button(c, name, "", look::ButtonStyle::Secondary, {0.5f, 1},
                                   {0, -160.0f - 86.0f * static_cast<float>(i)}, {740, 76}, 20);
        row.navigable = true;
        Transform& r = row.transform();
        auto& item = row.gameObject().addComponent<ContractItemUIScript>();
        // Builds one text of the current row. `col` selects the place, width and alignment, and
        // `y` is the offset from the row's middle. The texts ignore the pointer so that a tap
        // anywhere on the row reaches its button. Only column 1 shrinks to fit, since titles and
        // destinations vary in length.
        auto label = [&](const char* n, int size, int col, float y, float h, bool bold, Color color) -> Text& {
            Text& t = look::text(r, n, "", size, {0.5f, 0.5f}, {colX[col], y}, {colW[col], h},
                                 col == 1 ? TextAnchor::MiddleLeft : TextAnchor::MiddleCenter, bold, color);
            t.raycastTarget = false;
            t.bestFit = col == 1;
            return t;
        };
        item.numberText = Ref<Text>(label("Row_Number", 22, 0, 0, 60, true, kZoneColor));
        // Title and destination share column 1, one above and one below the middle; the other
        // texts are centred on the row.
        item.titleText = Ref<Text>(label("Row_Title", 21, 1, 11, 30, true, look::white));
        item.destinationText = Ref<Text>(label("Row_Destination", 15, 1, -16, 22, false, look::mutedText));
        item.costRewardText = Ref<Text>(label("Row_CostReward", 21, 2, 0, 60, true, look::amber));
        item.timeText = Ref<Text>(label("Row_Time", 19, 3, 0, 60, false, look::teal));
        // Pushed from top to bottom, so the place in `items` is the key's number minus one: key 2
        // belongs to items[1].
        board.items.push_back(Ref<ContractItemUIScript>(item));
        keys.press({rowKeys[i]}, {}, row.gameObject());
    }
    Button& close = look::button(c, Controls::CloseContracts, "NOT NOW", look::ButtonStyle::Secondary, {0.5f, 0},
                                 {-240, 22}, {220, 68}, 22);
    keys.press({Key::Backspace}, {GamepadButton::B}, close.gameObject());
    look::text(c, "Contracts_Hint", "Pay the cost, reach the marked zone before the limit.\nFaster than the best time pays the full reward.",
               14, {0.5f, 0}, {130, 30}, {420, 52}, TextAnchor::MiddleLeft, false, look::mutedText);

    // Created after the rows, so it is drawn over them. As a child of the card it also disappears
    // when the page is closed.
    Image& popup = look::panel(c, "NotEnoughMoney_Popup", {0.55f, 0.08f, 0.08f, 0.96f}, {0.5f, 0.5f}, {0, -10}, {460, 120}, 18);
    popup.outlineWidth = 2;
    popup.outlineColor = {1, 0.5f, 0.45f, 1};
    look::text(popup.transform(), "NotEnoughMoney_Title", "NOT ENOUGH MONEY", 30, {0.5f, 1}, {0, -18}, {440, 40},
               TextAnchor::MiddleCenter, true);
    look::text(popup.transform(), "NotEnoughMoney_Text", "This contract costs more than you have.", 17, {0.5f, 0}, {0, 20},
               {440, 30}, TextAnchor::MiddleCenter, false, look::white);
    board.notEnoughMoneyPopup = Ref<GameObject>(popup.gameObject());
    board.contractsPage = Ref<GameObject>(dim.gameObject());
}

/// A result page: a heading, a line and one button.
GameObject& resultPage(Transform& root, const std::string& name, const std::string& heading, Color accent,
                       const std::string& line, const char* button, const std::string& buttonLabel, Text** lineText) {
    Image& dim = dimPage(root, name);
    Image& card = pageCard(dim.transform(), name + "_Card", {560, 300}, accent);
    Transform& c = card.transform();
    look::text(c, name + "_Heading", heading, 40, {0.5f, 1}, {0, -40}, {520, 52}, TextAnchor::MiddleCenter, true, accent);
    Text& t = look::text(c, name + "_Text", line, 26, {0.5f, 0.5f}, {0, 6}, {520, 70}, TextAnchor::MiddleCenter, false);
    // Optional output for a caller that fills in the line later. The finished page asks for it to
    // show the reward; the failed page passes null because its text is fixed.
    if (lineText) *lineText = &t;
    Button& b = look::button(c, button, buttonLabel, look::ButtonStyle::Primary, {0.5f, 0}, {0, 28}, {260, 68}, 26);
    // Both result pages use Enter and A. Each has its own shortcuts on its own object, so only a
    // page that is shown reacts.
    dim.gameObject().addComponent<KeyShortcuts>().press({Key::Enter}, {GamepadButton::A}, b.gameObject());
    return dim.gameObject();
}

/// The running contract: title, time left, distance to go; top centre.
void buildRunningPanel(Transform& root, ContractsViewUIScript& board) {
    // Between the money and the drive buttons, above the key hint line (100 units down).
    Image& panel = look::panel(root, "Contract_Running", {0.03f, 0.05f, 0.10f, 0.80f}, {0, 1}, {292, -18}, {520, 80}, 16);
    panel.outlineWidth = 2;
    panel.outlineColor = kZoneColor;
    Transform& p = panel.transform();
    Text& title = look::text(p, "Contract_Running_Title", "", 19, {0, 1}, {18, -9}, {300, 28}, TextAnchor::MiddleLeft, true,
                             kZoneColor);
    // Long contract titles shrink to fit instead of running into the timer on the right.
    title.bestFit = true;
    board.runningTitleText = Ref<Text>(title);
    board.distanceText = Ref<Text>(look::text(p, "Contract_Distance", "", 18, {0, 0}, {18, 9}, {300, 28},
                                              TextAnchor::MiddleLeft, false, look::white));
    Text& timer = look::text(p, "Contract_Timer", "", 40, {1, 0.5f}, {-14, 0}, {196, 60}, TextAnchor::MiddleRight, true);
    board.timerText = Ref<Text>(timer);
    board.runningPanel = Ref<GameObject>(panel.gameObject());
}

}  // namespace

// ---- positions ------------------------------------------------------------------------------------------

ContractPositionScript& contractPosition(Transform* parent, const PositionData& data) {
    std::string objectName = "Contract_" + data.name;  // "Contract_South_Gate"
    for (char& ch : objectName)
        if (ch == ' ') ch = '_';
    GameObject& g = parent ? GameObject::create(objectName, *parent) : GameObject::create(objectName);
    g.setActive(false);  // enabled once set up, so the position registers with its data
    g.transform().setPosition(data.position);
    auto& trigger = g.addComponent<BoxCollider>();
    trigger.setIsTrigger(true);
    // The trigger is a square around the round ring: a radius of 5 gives a 10 x 10 box whose
    // corners reach about 7 m from the centre, so a car can enter there just outside the marks. It
    // is 4 m high and raised by 2, so it stands on the ground.
    trigger.setSize({data.radius * 2, 4.0f, data.radius * 2});
    trigger.setCenter({0, 2.0f, 0});
    auto& pos = g.addComponent<ContractPositionScript>();
    pos.displayName = data.name;
    // The position gets its own copy, so the links that resolveContractDestinations writes into
    // these contracts do not change the data they came from.
    pos.contracts = data.contracts;
    pos.collider = Ref<Collider>(trigger);
    pos.renderer = Ref<GameObject>(zoneMarker(g.transform(), data.radius));
    g.setActive(true);
    return pos;
}

// Matches by displayName, so spaces count and the underscores of the object names do not. Inactive
// positions are included. A contract cannot lead to its own position, a name without a match
// leaves the destination as it was, and of several matches the last one wins.
void resolveContractDestinations(Transform& root) {
    std::vector<ContractPositionScript*> all = root.gameObject().getComponentsInChildren<ContractPositionScript>(true);
    for (ContractPositionScript* from : all)
        for (Contract& c : from->contracts)
            for (ContractPositionScript* to : all)
                if (to != from && to->displayName == c.destinationName) c.destination = Ref<ContractPositionScript>(*to);
}

// Does nothing when there is no contract data or none for this scene, and then leaves no empty
// holder behind.
void placeContractPositions(Transform& worldRoot, const std::string& scene) {
    auto data = ContractsDataScript::instance();
    if (!data) return;
    const WorldContracts* world = data->worldContracts(scene);
    if (!world) return;
    GameObject& holder = GameObject::create("ContractPositions", worldRoot);
    // All positions are made before any link is resolved, because a contract may lead to one
    // further down the list. Resolving inside the loop would miss those.
    for (const PositionData& p : world->positions) contractPosition(&holder.transform(), p);
    resolveContractDestinations(holder.transform());
}

// ---- HUD --------------------------------------------------------------------------------------------------

void buildContractsHud(Transform& root) {
    // Created before the board, so the labels are drawn beneath its panels and pages.
    RectTransform& labels = UiFactory::element(root, "Contract_Labels", {0.5f, 0.5f});
    labels.stretch(0);
    auto& labelView = labels.gameObject().addComponent<ContractLabels>();
    labelView.container = Ref<RectTransform>(labels);
    // Fetched once, when the HUD is built. If it is null here, ContractLabels returns early every
    // frame and no labels appear.
    labelView.data = ContractsDataScript::instance();

    RectTransform& boardRoot = UiFactory::element(root, "ContractsBoard", {0.5f, 0.5f});
    boardRoot.stretch(0);
    auto& board = boardRoot.gameObject().addComponent<ContractsViewUIScript>();
    Transform& b = boardRoot.transform();
    // The running panel comes first so that the dimmed pages made after it are drawn over it.
    buildRunningPanel(b, board);
    buildListPage(b, board);
    // Set by resultPage through its last argument, so it must not be read before that call.
    Text* reward = nullptr;
    board.contractFinishedPage = Ref<GameObject>(resultPage(b, "Contract_Finished", "CONTRACT COMPLETE", {0.35f, 0.95f, 0.5f, 1},
                                                            "", Controls::GetReward, "COLLECT", &reward));
    board.rewardText = Ref<Text>(reward);
    board.contractFailedPage =
        Ref<GameObject>(resultPage(b, "Contract_Failed", "CONTRACT FAILED", {1.0f, 0.38f, 0.3f, 1},
                                   "The deadline has passed.\nThe cost is not returned.", Controls::HideFailedPage, "OK", nullptr));
    buildWaypointer();
}

}  // namespace content::drive
