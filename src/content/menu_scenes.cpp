#include "content/menu_scenes.h"

namespace content {

void registerIntroScene();
void registerChooseCharacterScene();
void registerPreLoaderScene();
void registerGarageScene();

void registerMenuScenes() {
    registerIntroScene();
    registerChooseCharacterScene();
    registerPreLoaderScene();
    registerGarageScene();
}

}  // namespace content
