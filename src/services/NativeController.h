// The long-lived host of the native bridge; starts analytics. The first one keeps itself
// across scene loads; copies made while it lives destroy themselves.
#pragma once

#include "platform/object.h"
#include "platform/process_wide.h"

class NativeController : public engine::Component {
public:
    /// No instance lives: the next one set up becomes it.
    static inline engine::ProcessWide<bool> firstObject{[] { return true; }};
    void awake() override;
    void onDestroy() override;

private:
    bool isInstance_ = false;
};
