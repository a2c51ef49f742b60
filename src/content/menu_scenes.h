// The scenes from start-up to the garage, and a stand-in for the drive scene.
//
//   "Intro"            the first scene: the title; a tap, click, Enter, Space or gamepad A
//                      ("TapToStart") loads "ChooseCharacter" behind a progress bar
//   "ChooseCharacter"  the current driver by name; "Start" loads "preLoader"
//   "preLoader"        a progress bar while "Garage" loads
//   "Garage"           the showroom (floor, turntable, "ShowroomSpot", the selected car's
//                      name and price, the money); "Start_Button" opens the world choice
//                      ("LeftScene", "RightScene", "StartGame", "BackScene"), whose start
//                      stores the world, sets a free drive and loads "game"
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
