// The demo scene shown until the game's own scenes exist: a car on a plane and a HUD with a
// button, a slider, a toggle, a text field and texts.
#pragma once

/// Registers the scene "Demo" with engine::SceneManager. Its named objects:
///   "DemoCar" (the car, driven by the "Horizontal"/"Vertical" axes; it circles by itself
///   after a few seconds without input), "Main Camera" (tagged "MainCamera"), "HUD" (canvas),
///   "Quality_Button" (cycles quality levels 0, 2, 3), "Time_Slider" (time of day, hours),
///   "Post_Toggle" (post-processing), "Name_Field" (driver name), "Status_Text",
///   "Speed_Text", "Joystick".
void registerWindowDemoScene();
