/*
 * Creates a scene object for each service on every call, named after the component it carries; the
 * play services object is made only when the flag asks for it.
 */
#include "content/service_objects.h"

#include "platform/object.h"
#include "services/AdsController.h"
#include "services/NativeController.h"
#include "services/PlayServiceUtilScript.h"

namespace content {

using namespace engine;

void serviceObjects(bool playServices) {
    GameObject::create("AdsController").addComponent<AdsController>();
    GameObject::create("NativeController").addComponent<NativeController>();
    if (playServices) GameObject::create("PlayServiceUtilScript").addComponent<PlayServiceUtilScript>();
}

}  // namespace content
