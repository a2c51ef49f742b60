// The garage's disk and tyre list: a vertical carousel of icons with up and down buttons, a
// centre mark the selected icon scrolls to, and a showcase with the entry's number. Each step
// fits the entry to the garage car at once and stores it for the car. Choosing costs nothing.
//
// Declared here because its enumeration is shared by the car data and the wheel catalogue;
// its behaviour is the garage's (garage/ChooseDisksAndTyres.cpp), which the garage module
// defines.
#pragma once

#include <cstdint>
#include <string>

#include "platform/object.h"
#include "platform/render.h"
#include "platform/resources.h"
#include "platform/ui.h"
#include "state/MyLinkedList.h"

class ChooseDisksAndTyres : public engine::Component {
public:
    /// Which wheel catalogue a shop list shows.
    enum class DiskOrTyre : std::int32_t { Disk = 0, Tyre = 1 };

    DiskOrTyre diskOrTyre = DiskOrTyre::Disk;
    /// The mark at which the selected icon comes to rest.
    engine::Ref<engine::GameObject> center;
    /// Scroll speed factor (1/s).
    int momentum = 8;
    /// Template of one icon (an Image at its root).
    std::shared_ptr<engine::Prefab> wheelsExample;
    /// The showcase: its third child is the icon frame, whose first child shows the picture.
    /// Without it the carousel builds nothing.
    engine::Ref<engine::GameObject> initializeBlock;
    engine::Ref<engine::Text> indexText;
    engine::Ref<engine::GameObject> wheelIconParent;
    engine::Ref<engine::Image> wheelIcon;
    MyLinkedList list;
    engine::Ref<engine::GameObject> currentTransform;
    /// Colour of new icons, of the showcase and of icons the enable step sets.
    engine::Color32 disksUiColor{160, 160, 160, 255};
    /// Control names of the up and down buttons, polled every frame.
    std::string upButton, downButton;
    /// The entry's name under the showcase number (may be empty).
    engine::Ref<engine::Text> nameText;

    void onUp();
    void onDown();
    void awake() override;
    void onEnable() override;
    void update() override;

    /// "01" for index 0: the number shown in the showcase, at least two digits.
    static std::string showcaseNumber(int wheelIndex);

private:
    void build();
    void setAndSave(const MyLinkedList::CustomDataHolder& entry);
    void showcase(const MyLinkedList::CustomDataHolder& entry);
    void fit(const MyLinkedList::CustomDataHolder& entry);
};
