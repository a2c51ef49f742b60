// The game's object layers (0..31; 0..5 are the engine's built-in ones), each number once with
// its name. The scenes name the layers they use (Layers::setName) as they build.
#pragma once

namespace GameLayers {
/// Cars: bodies, wheels and their colliders.
inline constexpr int Car = 8;
inline constexpr char CarName[] = "Car";
/// The garage's customise markers (names ending in "customize"), hit by the camera's taps.
inline constexpr int CustomizeMarker = 9;
inline constexpr char CustomizeMarkerName[] = "CustomizeMarker";
/// The garage's display circle, a trigger the walking driver stands in.
inline constexpr int DisplayCircle = 10;
inline constexpr char DisplayCircleName[] = "DisplayCircle";
/// The character screen's row of drivers: their colliders, hit by taps.
inline constexpr int CharacterRow = 11;
inline constexpr char CharacterRowName[] = "CharacterRow";
/// The drivable ground, roads and ramps: what a car body lands on (air time ends there).
inline constexpr int Ground = 12;
inline constexpr char GroundName[] = "Ground";
/// Terrain off the roads.
inline constexpr int Terrain = 13;
inline constexpr char TerrainName[] = "Terrain";
/// Trees.
inline constexpr int Tree = 14;
inline constexpr char TreeName[] = "Tree";
/// A car's own sensors: triggers riding on a car that look only for the world's obstacles on
/// the default layer (the barriers), never at cars, the ground or each other.
inline constexpr int CarSensor = 15;
inline constexpr char CarSensorName[] = "CarSensor";
}  // namespace GameLayers
