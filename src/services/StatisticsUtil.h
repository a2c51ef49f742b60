// Usage reporting: the one way the game sends analytics events.
#pragma once

#include <string>

#include "platform/process_wide.h"

class StatisticsUtil {
public:
    /// Put before every event name, with the platform: "2020_" + platform + "_" + name.
    static constexpr const char* prefix = "2020_";
    /// The platform word of the event names. Kept as the event names were first sent, so the
    /// records of every release line up.
    static inline engine::ProcessWide<std::string> platform{[] { return std::string("android"); }};

    /// Sends the custom event prefix + platform + "_" + name, without parameters. Fire and
    /// forget; nothing when analytics is switched off.
    static void trackEvent(const std::string& name);
    /// The name trackEvent(name) sends.
    static std::string eventName(const std::string& name);
    /// Nothing to set up: the engine's analytics is ready from the start.
    static void init();
};

/// Every event name the game passes to StatisticsUtil::trackEvent; "+" names take a value
/// appended to them.
namespace AnalyticsEvents {
// Ads.
inline constexpr char ovex_ad_placement_[] = "ovex_ad_placement_";  ///< + game placement; any ad requested
inline constexpr char ovex_ad_show_try[] = "ovex_ad_show_try";      ///< an interstitial requested
inline constexpr char ovex_ad_show_ready[] = "ovex_ad_show_ready";  ///< an interstitial shown
inline constexpr char ovex_ad_show_not_ready[] = "ovex_ad_show_not_ready";
inline constexpr char ovex_ad_rewarded_not_ready[] = "ovex_ad_rewarded_not_ready";
inline constexpr char ovex_ad_rewarded_try_show[] = "ovex_ad_rewarded_try_show";
inline constexpr char ovex_ad_error[] = "ovex_ad_error";
inline constexpr char ovex_ad_show_done[] = "ovex_ad_show_done";    ///< then ovex_ad_show_done_ + ads placement
inline constexpr char ovex_ad_show_done_[] = "ovex_ad_show_done_";
inline constexpr char ovex_ad_rewarded_failed[] = "ovex_ad_rewarded_failed";
inline constexpr char ovex_ad_rewarded_skipped[] = "ovex_ad_rewarded_skipped";
inline constexpr char ovex_ad_rewarded_finished[] = "ovex_ad_rewarded_finished";
// Garage and mode selection.
inline constexpr char game_entered_garage[] = "game_entered_garage";
inline constexpr char menu_customize[] = "menu_customize";
inline constexpr char game_start_online[] = "game_start_online";
inline constexpr char game_start_arena[] = "game_start_arena";
inline constexpr char game_start_free[] = "game_start_free";
inline constexpr char select_car_[] = "select_car_";  ///< + selected car, after a game_start_ event
inline constexpr char Choose_Character_Button[] = "Choose_Character_Button";
inline constexpr char game_start_pursuit[] = "game_start_pursuit";
inline constexpr char select_world_[] = "select_world_";  ///< + world scene name
inline constexpr char Select_Character_[] = "Select_Character_";  ///< + the character's default name
}  // namespace AnalyticsEvents
