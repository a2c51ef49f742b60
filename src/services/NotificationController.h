// Local notifications: a hook with nothing behind it on this platform. A scene may hold one.
#pragma once

#include "platform/object.h"

class NotificationController : public engine::Component {};
