// The scenes from start-up to the garage, and a stand-in for the drive scene.
//
//   "Intro"            the first scene: the title; a tap, click, Enter, Space or gamepad A
//                      ("TapToStart") loads "ChooseCharacter" behind a progress bar
//   "ChooseCharacter"  the driver choice in the style of its setting (browse, or a row of
//                      drivers); confirming loads "preLoader"
//   "preLoader"        a progress bar while "Garage" loads
//   "Garage"           the walkable showroom (garage_scene.cpp): "Start_Button" opens the
//                      world choice ("LeftScene", "RightScene", "Day", "Night", "StartGame",
//                      "BackScene"), whose start stores the world, sets a free drive and
//                      loads "game"; "Garage_Settings" opens the settings, "Online_Button"
//                      the online entry, "Traffic" the traffic choice
#pragma once

#include <string>
#include <vector>

namespace content {

/// The garage's showroom cars in the order its arrows step through them.
const std::vector<std::string>& showroomCars();

/// Registers "Intro", "ChooseCharacter", "preLoader" and "Garage".
void registerMenuScenes();


/// The first scene of the game.
inline constexpr const char* firstSceneName = "Intro";

}  // namespace content
