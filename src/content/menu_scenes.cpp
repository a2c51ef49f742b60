/*
 * Gathers menu start-up into one call: character templates are registered first, then the four
 * scenes, each by its own function.
 */
#include "content/menu_scenes.h"

#include "content/character_figure.h"

namespace content {

void registerIntroScene();
void registerChooseCharacterScene();
void registerPreLoaderScene();
void registerGarageScene();

void registerMenuScenes() {
    registerCharacterTemplates();
    registerIntroScene();
    registerChooseCharacterScene();
    registerPreLoaderScene();
    registerGarageScene();
}

}  // namespace content
