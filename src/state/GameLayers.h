// The game's object layers (0..31; 0..5 are the engine's built-in ones), each number once with
// its name. The scenes name the layers they use (Layers::setName) as they build.
#pragma once

namespace GameLayers {
/// Cars: bodies, wheels and their colliders.
inline constexpr int Car = 8;
inline constexpr char CarName[] = "Car";
// 9..11 are kept for the garage.
/// The drivable ground, roads and ramps: what a car body lands on (air time ends there).
inline constexpr int Ground = 12;
inline constexpr char GroundName[] = "Ground";
/// Terrain off the roads.
inline constexpr int Terrain = 13;
inline constexpr char TerrainName[] = "Terrain";
/// Trees.
inline constexpr int Tree = 14;
inline constexpr char TreeName[] = "Tree";
}  // namespace GameLayers
