// The circular list of the garage's disk and tyre lists: entries in catalogue order, a
// selected node, and the dimming and highlighting of the entries' icons as the selection moves.
#pragma once

#include <memory>

#include "platform/object.h"
#include "platform/render.h"
#include "platform/ui.h"
#include "state/Wheel.h"

class MyLinkedList {
public:
    /// One entry: its icon and its catalogue record.
    struct CustomDataHolder {
        engine::Ref<engine::GameObject> currentTransform;
        std::shared_ptr<Wheel> currentDiskTyreInfo;
    };
    struct Node {
        Node() = default;
        explicit Node(CustomDataHolder d) : data(std::move(d)) {}
        Node* next = nullptr;
        Node* prev = nullptr;
        CustomDataHolder data;
    };

    /// A dimmed icon: (163, 187, 211, 50) at scale 0.8; a highlighted one: alpha 255, scale 1.
    static constexpr engine::Color32 dimmedColor{163, 187, 211, 50};
    static constexpr engine::Color32 highlightedColor{163, 187, 211, 255};

    Node* head = nullptr;
    Node* globalCurrent = nullptr;
    /// Where AddLast starts looking for the last node.
    Node* current = nullptr;

    MyLinkedList() = default;
    MyLinkedList(const MyLinkedList&) = delete;
    MyLinkedList& operator=(const MyLinkedList&) = delete;
    ~MyLinkedList() { clear(); }

    /// Appends a node; afterwards the head is selected. With one node its links are empty; from
    /// two nodes on they form a ring in insertion order.
    void AddLast(CustomDataHolder data) {
        Node* node = new Node(std::move(data));
        ++count_;
        if (!head) {
            head = node;
            current = head;
        } else {
            while (current->next && current->next != head) current = current->next;
            current->next = node;
            node->prev = current;
            node->next = head;
            head->prev = node;
        }
        globalCurrent = head;
    }
    /// The head's data (an empty holder for an empty list).
    CustomDataHolder Head() const { return head ? head->data : CustomDataHolder{}; }
    /// Dims the selected icon, highlights the next one and selects it. A list of fewer than two
    /// entries has nowhere to go and stays where it is.
    CustomDataHolder moveNext() { return step(true); }
    CustomDataHolder movePrevious() { return step(false); }
    /// Selects the entry `siblingIndex` steps after the head (no icon changes). An index past
    /// the end goes round the ring; a negative one, or any on a one-entry list, selects the head.
    CustomDataHolder getLastChoosedData(int siblingIndex) {
        if (!head) return {};
        Node* n = head;
        for (int i = 0; i < siblingIndex && n->next; ++i) n = n->next;
        globalCurrent = n;
        return n->data;
    }
    int size() const { return count_; }
    void clear() {
        Node* n = head;
        for (int i = 0; i < count_ && n; ++i) {
            Node* next = n->next;
            delete n;
            n = next;
        }
        head = globalCurrent = current = nullptr;
        count_ = 0;
    }

    static void dim(const engine::Ref<engine::GameObject>& icon) { look(icon, dimmedColor, 0.8f); }
    static void highlight(const engine::Ref<engine::GameObject>& icon) { look(icon, highlightedColor, 1.0f); }
    static void look(const engine::Ref<engine::GameObject>& icon, engine::Color32 c, float scale) {
        engine::GameObject* g = icon.get();
        if (!g) return;
        if (auto* img = g->getComponent<engine::Image>()) img->color = engine::Color(c);
        g->transform().setLocalScale(engine::Vec3::one() * scale);
    }

private:
    int count_ = 0;
    CustomDataHolder step(bool forward) {
        if (!globalCurrent) return {};
        Node* to = forward ? globalCurrent->next : globalCurrent->prev;
        if (!to) return globalCurrent->data;
        dim(globalCurrent->data.currentTransform);
        highlight(to->data.currentTransform);
        globalCurrent = to;
        return to->data;
    }
};
