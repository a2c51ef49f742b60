// Whether ads are active: the ads controller's switch, which the garage's no-ads button turns
// off for good.
#pragma once

#include "services/AdsController.h"

class GameSettings {
public:
    static bool isAdsActive() { return AdsController::adsTurnedOn(); }
};
