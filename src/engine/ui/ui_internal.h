// Shared helpers of the UI implementation.
#pragma once

#include <vector>

#include "platform/ui.h"

namespace engine::detail {

/// The RectTransform of the parent object, or nullptr.
RectTransform* parentRect(const RectTransform& rt);
/// The root canvases to draw, lowest sortingOrder first (ties: in order of enabling).
std::vector<Canvas*> rootCanvasesInDrawOrder();
/// Every element of a canvas tree in drawing order (parents before children, siblings in
/// order), skipping inactive objects.
void collectDrawOrder(GameObject& root, std::vector<GameObject*>& out);
/// Whether `obj` is `ancestor` or below it.
bool isSelfOrChildOf(const GameObject* obj, const GameObject* ancestor);
/// The first component of type T on `g` or its parents (enabled and active only).
template <class T>
T* findUp(GameObject* g) {
    for (; g; g = g->transform().parent() ? &g->transform().parent()->gameObject() : nullptr)
        for (Component* c : g->components())
            if (c->isActiveAndEnabled())
                if (auto* t = dynamic_cast<T*>(c)) return t;
    return nullptr;
}
/// Screen point inside the element's rectangle, without laying anything out first.
bool containsNoLayout(const RectTransform& rt, Vec2 screen);
/// Corners (BL, TL, TR, BR) without laying anything out first.
std::array<Vec2, 4> cornersNoLayout(const RectTransform& rt);
/// The combined alpha and interactability of the CanvasGroups above (and on) `g`.
float groupAlpha(const GameObject& g);
bool groupsAllowInteraction(const GameObject& g);
bool groupsBlockRaycasts(const GameObject& g);

}  // namespace engine::detail
