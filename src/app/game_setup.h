// What the executable puts together: the game's scenes and templates, and the runner's
// game-specific queries.
#pragma once

#include <iosfwd>
#include <string>

namespace app {
class ScriptRunner;

/// Reads the installation settings (<data dir>/settings.conf), applies the analytics switch
/// and installs the local ad provider: filled by `adsMode` (a --ads value) or the "ads"
/// setting, seeded with `seed` (1 when negative), ending ads by themselves without a window.
void configureServices(bool windowed, long seed, const std::string& adsMode);
/// Registers every scene, template and process-wide reset of the game.
void registerGame(bool windowed);
/// The scene the game starts in.
std::string firstScene(bool windowed);
/// Plays the runner's frames in the open window (its events in, each frame shown) and lets
/// its screenshot lines save the window's frame.
void playInWindow(ScriptRunner& runner);
/// Adds the queries a journey asks of the game ("money").
void addGameQueries(ScriptRunner& runner);
/// A few lines on what a headless run did.
void printHeadlessSummary(std::ostream& out);
}  // namespace app
