// The engine demo: a small scene that shows the core working until the game's own scenes
// take over (spinning markers, a counter driven by a sequence, a timer driven by a repeated
// call, a button that pays money).
#pragma once

namespace content {
void registerEngineDemoScene();
}
