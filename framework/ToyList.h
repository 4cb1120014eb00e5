#pragma once
// A sorted doubly linked list between two sentinel nodes that owns its objects, kept in ascending
// order of the objects' keys; among equal keys the newest comes first. Objects are found again by
// their window.
#include <concepts>
#include <cstdint>
#include <memory>
#include <new>

#include "platform/core/Log.h"
#include "platform/ui/Messages.h"

template <class T>
concept ToyListObject = requires(const T& object) {
    { object.GetSortKey() } -> std::convertible_to<std::int32_t>;
    { object.GetWindow() } -> std::convertible_to<platform::ui::HWND>;
};

template <ToyListObject T>
class ToyList {
public:
    struct Node {
        std::unique_ptr<T> object;
        Node* previous = nullptr;
        Node* next = nullptr;
    };

    ToyList() {
        m_head.next = &m_tail;
        m_tail.previous = &m_head;
    }
    ~ToyList() {
        while (m_count > 0) Remove(m_head.next);
    }
    ToyList(const ToyList&) = delete;
    ToyList& operator=(const ToyList&) = delete;

    // The first real node; none when the list is empty.
    Node* First() const { return m_count > 0 ? m_head.next : nullptr; }
    // The node after `node`; none after the last.
    Node* Next(const Node* node) const { return node && node->next != &m_tail ? node->next : nullptr; }
    std::int32_t GetCount() const { return m_count; }

    // Enters the object before the first node whose key is not below its own; its node, or none when
    // no node could be made (the object is then dropped and the list stays as it was).
    Node* Insert(std::unique_ptr<T> object) {
        if (!object) return nullptr;
        Node* node = new (std::nothrow) Node;
        if (!node) {
            LogError("Unable to create ToyList node!");
            return nullptr;
        }
        const std::int32_t key = object->GetSortKey();
        node->object = std::move(object);
        Node* at = m_head.next;
        while (at != &m_tail && at->object->GetSortKey() < key) at = at->next;
        node->previous = at->previous;
        node->next = at;
        at->previous->next = node;
        at->previous = node;
        ++m_count;
        return node;
    }

    // Deletes the node's object and the node; the number of nodes left, 0 for no node.
    std::int32_t Remove(Node* node) {
        if (!node || node == &m_head || node == &m_tail) return 0;
        node->previous->next = node->next;
        node->next->previous = node->previous;
        delete node;
        return --m_count;
    }

    // The first node whose object has the window; none when no object has it.
    Node* Find(platform::ui::HWND window) const {
        for (Node* node = First(); node; node = Next(node))
            if (node->object->GetWindow() == window) return node;
        return nullptr;
    }

private:
    Node m_head;
    Node m_tail;
    std::int32_t m_count = 0;
};
