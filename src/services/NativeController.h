// The long-lived host of the native bridge; starts analytics. The first one keeps itself
// across scene loads; copies made while it lives destroy themselves.
#pragma once

#include "platform/object.h"

class NativeController : public engine::Component {
public:
    /// No instance lives: the next one set up becomes it.
    static bool firstObject;
    void awake() override;
    void onDestroy() override;
    static void resetStatics();

private:
    bool isInstance_ = false;
};
