// What the executable puts together: the game's scenes and templates, and the runner's
// game-specific queries.
#pragma once

#include <iosfwd>
#include <string>

namespace app {
class ScriptRunner;

/// Registers every scene, template and process-wide reset of the game.
void registerGame(bool windowed);
/// The scene the game starts in.
std::string firstScene(bool windowed);
/// Adds the queries a journey asks of the game ("money").
void addGameQueries(ScriptRunner& runner);
/// A few lines on what a headless run did.
void printHeadlessSummary(std::ostream& out);
}  // namespace app
