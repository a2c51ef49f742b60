// The two settings panels, each a self-contained builder:
//
//   buildDriveSettingsPanel   the drive's settings (SettingsPanelScript), opened from the pause
//                             menu by "Settings" and closed by "Settings_Back": mute, km/h or
//                             mph ("Km", "Mile"), steering ("LR", "Gyroscope", "Wheel"), the
//                             four driving aids and the engine balance
//   buildGarageSettingsPanel  the garage's settings (SettingsPanel): mute and the graphics
//                             quality ("LowQuality", "MediumQuality", "HighQuality"); closed by
//                             "Garage_Settings_Back"
#pragma once

#include <functional>

#include "platform/object.h"

namespace content {

/// The drive's settings under `parent` (the pause menu's full-screen layer), hidden; the pause
/// card `pauseCard` hides while it is open. Returns the panel's root.
engine::GameObject& buildDriveSettingsPanel(engine::Transform& parent, engine::GameObject& pauseCard);

/// The garage's settings as a dimmed full-screen layer under `parent`, hidden; `onClosed` runs
/// when its back button closes it. Returns the layer's root.
engine::GameObject& buildGarageSettingsPanel(engine::Transform& parent, std::function<void()> onClosed);

}  // namespace content
