/*
 * Turns the icon by speed times frame time, so a 0.02 s frame gives -10 degrees at any frame rate.
 */
#include "loading/Loader.h"

#include "platform/time.h"

void Loader::update() {
    if (engine::GameObject* circle = loaderCircle.get())
        circle->transform().rotate(engine::Vec3{0, 0, 1}, degreesPerSecond * engine::Time::deltaTime(), engine::Space::Self);
}
