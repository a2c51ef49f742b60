/*
 * Keeps the free-drive worlds in one table that the name lookup also searches, so an entry added
 * there serves both.
 */
#include "content/free_worlds.h"

namespace content {

const std::vector<FreeWorld>& freeDriveWorlds() {
    // Built on the first call and never changed, so references to its entries stay valid.
    static const std::vector<FreeWorld> list = {
        {"Modern City", Enums::Scenes::ModernCity, "Wide avenues, towers and ramps downtown. Learn the streets.",
         {0.05f, 0.07f, 0.22f, 1}, {0.20f, 0.14f, 0.40f, 1}, {0.03f, 0.04f, 0.10f, 1}, {0.30f, 0.90f, 0.85f, 1}, 170},
        {"San Francisco", Enums::Scenes::SanFrancisco, "Steep hills, long jumps and a bay at sunset.",
         {0.30f, 0.12f, 0.30f, 1}, {0.98f, 0.55f, 0.22f, 1}, {0.12f, 0.05f, 0.12f, 1}, {1.0f, 0.85f, 0.50f, 1}, 110},
    };
    return list;
}

std::string worldDisplayName(const std::string& sceneName) {
    // Matches the enum's value name, not the title shown.
    for (const FreeWorld& w : freeDriveWorlds())
        if (Enums::toString(w.scene) == sceneName) return w.displayName;
    return sceneName;
}

}  // namespace content
