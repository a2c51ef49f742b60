// The garage's disk and tyre shop list. Declared here because its enumeration is shared by the
// car data and the wheel catalogue; the component's behaviour (carousel, selection, purchase)
// comes with the garage's wheel shop, which adds its members to this class.
#pragma once

#include <cstdint>

#include "platform/object.h"

class ChooseDisksAndTyres : public engine::Component {
public:
    /// Which wheel catalogue a shop list shows.
    enum class DiskOrTyre : std::int32_t { Disk = 0, Tyre = 1 };
};
