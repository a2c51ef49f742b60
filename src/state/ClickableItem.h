// A pressable control that registers its object's name while pressed. Declared here for its
// shared enumeration; the component's behaviour comes with the driving input, which adds its
// members to this class.
#pragma once

#include <cstdint>

#include "platform/object.h"

class ClickableItem : public engine::Component {
public:
    /// How the control reports; the same names and values as Enums::Type.
    enum class Type : std::int32_t { SingleClick = 0, Switchable = 1, Holdable = 2 };
};
