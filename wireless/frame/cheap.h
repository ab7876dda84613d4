// The C heap helpers that build caller-visible records: every record is allocated by itself
// with malloc and zero-filled, every text is a separate _strdup copy, an empty text is null.
// Callers release records with their destroy exports, which use FreeText and free.
#pragma once

#include <cstring>
#include <string>

#include "platform/win32.h"

namespace orv {

// A zero-filled record, or null when it cannot be allocated.
template <typename T>
T* NewRecord() {
    void* p = malloc(sizeof(T));
    if (p) std::memset(p, 0, sizeof(T));
    return static_cast<T*>(p);
}

// A copy of the text up to its first NUL byte, or null for an empty text (or when the copy
// cannot be made).
inline char* CopyText(const std::string& text) {
    return text.empty() || text[0] == '\0' ? nullptr : _strdup(text.c_str());
}

inline void FreeText(char* text) {
    if (text) free(static_cast<void*>(text));
}

// Releases a singly linked chain whose nodes start with `next`, calling `release` on each node's
// own parts first.
template <typename T, typename F>
void FreeChain(T* head, F release) {
    while (head) {
        T* next = head->next;
        release(*head);
        free(static_cast<void*>(head));
        head = next;
    }
}

// Appends nodes to a chain in order.
template <typename T>
class ChainBuilder {
public:
    void Append(T* node) {
        *tail_ = node;
        tail_ = &node->next;
    }
    T* head() const { return head_; }
    // Gives up the chain without releasing it.
    T* Release() {
        T* h = head_;
        head_ = nullptr;
        tail_ = &head_;
        return h;
    }

private:
    T* head_ = nullptr;
    T** tail_ = &head_;
};

}  // namespace orv
