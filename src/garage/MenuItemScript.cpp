/*
 * Sends the garage camera to a page's holder when the page is enabled and a garage runs.
 */
#include "garage/MenuItemScript.h"

#include "garage/CameraController.h"
#include "garage/MainMenuManager.h"

void MenuItemScript::onEnable() {
    if (!MainMenuManager::running() || !cameraHolder) return;
    if (CameraController* cam = CameraController::Instance()) cam->callChangeCameraPositionCorutine(cameraHolder.get());
}
