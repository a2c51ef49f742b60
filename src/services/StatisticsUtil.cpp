/*
 * Turns a bare event name such as menu_customize into 2020_android_menu_customize and sends it
 * through engine analytics.
 */
#include "services/StatisticsUtil.h"

#include "platform/analytics.h"

std::string StatisticsUtil::eventName(const std::string& name) { return prefix + platform.get() + "_" + name; }

void StatisticsUtil::trackEvent(const std::string& name) { engine::Analytics::customEvent(eventName(name)); }

void StatisticsUtil::init() {}
