/*
 * Keeps the name field filled: on each frame, a field that is empty and not focused gets a random
 * entry of `names`, so clearing it and clicking away brings a new suggestion. The prompt registers
 * itself in awake and withdraws in onDestroy; between the two, Instance() returns it.
 */
#include "menus/TypeYourNameScript.h"

#include "platform/audio.h"
#include "platform/math.h"
#include "platform/process_wide.h"
#include "platform/ui.h"

using namespace engine;

namespace {
Ref<TypeYourNameScript>& running() {
    static ProcessWide<Ref<TypeYourNameScript>> prompt;
    return prompt;
}
}  // namespace

TypeYourNameScript* TypeYourNameScript::Instance() { return running().get(); }

void TypeYourNameScript::awake() { running() = Ref<TypeYourNameScript>(this); }

void TypeYourNameScript::onDestroy() {
    // Another prompt may have registered since, and its entry must survive this one's end.
    if (running().get() == this) running() = {};
}

void TypeYourNameScript::createNewName() {
    if (names.empty()) return;
    int count = static_cast<int>(names.size());
    // Five names give an index from 0 to 3.
    nameIndex = count > 1 ? Random::range(0, count - 1) : 0;
    if (InputField* f = nameInputField.get()) f->setText(names[static_cast<std::size_t>(nameIndex)]);
}

std::string TypeYourNameScript::Input() const {
    const InputField* f = nameInputField.get();
    return f ? f->text() : std::string();
}

void TypeYourNameScript::turnOffTypeYourName() {
    if (GameObject* g = typeYourName.get()) g->setActive(false);
}

void TypeYourNameScript::playClip() {
    if (AudioSource* a = audioSource.get()) a->play();
}

void TypeYourNameScript::update() {
    InputField* f = nameInputField.get();
    // Without the focus test, a player who deletes the text to type another name would get a
    // suggestion at once.
    if (f && f->text().empty() && !f->isFocused()) createNewName();
}
