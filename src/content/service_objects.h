// The services' scene objects, for every scene the game can start in.
#pragma once

namespace content {

/// "AdsController" and "NativeController" (the first of each keeps itself across scene
/// loads, later copies go at once) and, when `playServices`, "PlayServiceUtilScript".
void serviceObjects(bool playServices);

}  // namespace content
