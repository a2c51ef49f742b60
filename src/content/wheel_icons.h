// The shop pictures of the disks and tyres, "Wheels/Sprites/Disk<i>" and "Wheels/Sprites/Tyre<i>":
// drawn from the same shapes the models are built from (spokes, dish, lip, tread, sidewall),
// seen face on, with a transparent background.
#pragma once

namespace content {

/// Puts every wheel picture under its resource path (those already there are kept).
void prepareWheelIcons();

}  // namespace content
