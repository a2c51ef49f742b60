#include "services/StatisticsUtil.h"

#include "platform/analytics.h"

std::string StatisticsUtil::platform = "android";

std::string StatisticsUtil::eventName(const std::string& name) { return prefix + platform + "_" + name; }

void StatisticsUtil::trackEvent(const std::string& name) { engine::Analytics::customEvent(eventName(name)); }

void StatisticsUtil::init() {}
