// On a garage menu page: while the page opens, the garage camera glides to cameraHolder.
#pragma once

#include "platform/object.h"

class MenuItemScript : public engine::Component {
public:
    /// Where the garage camera is to stand while the page is open.
    engine::Ref<engine::GameObject> cameraHolder;
    void onEnable() override;
};
