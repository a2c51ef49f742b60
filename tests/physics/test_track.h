// A headless test track for cars, built in code: a flat plane, a ramp, a wall and a waypoint
// loop, each in its own part of the plane so that tests do not meet each other's pieces.
//
// Layout (top view; x right, z forward; metres):
//   plane      2400 x 2400, its top at y = 0, layer "Terrain" (8)
//   strip      x = 0, z from 0 to 1190: free, for straight-line runs
//   ramp       x = -120, z from 100 to 114, 10 wide, rising to 2.4 m then dropping away
//   wall       x = 120, z = 80: 24 wide, 3 high, 1 thick, layer "Wall" (9)
//   loop       12 waypoints round a 180 x 90 rounded rectangle (corner radius 25) centred
//              at (0, 0, -230): up the west side, east along the north side, and round
#pragma once

#include "platform/physics.h"
#include "platform/vehicle.h"

namespace test_track {

inline constexpr int kTerrainLayer = 8;
inline constexpr int kWallLayer = 9;
inline constexpr int kCarLayer = 10;

struct Track {
    engine::GameObject* plane = nullptr;
    engine::GameObject* ramp = nullptr;
    engine::GameObject* wall = nullptr;
    engine::WaypointsContainer* loop = nullptr;
};

/// Builds the track in the active scene (and names the layers it uses).
Track build();

/// Where a car starts on the strip, facing +z.
inline engine::Vec3 stripStart() { return {0, 0, 5}; }
/// The run-up to the ramp: a car here facing +z meets the ramp after 80 m.
inline engine::Vec3 rampRunUp() { return {-120, 0, 20}; }
/// In front of the wall, facing it (+z), 40 m away.
inline engine::Vec3 wallRunUp() { return {120, 0, 40}; }
/// The middle of the loop's west side and the heading there (degrees about y): waypoint 0
/// is 20 m ahead.
engine::Vec3 loopStart();
float loopHeading();

}  // namespace test_track
