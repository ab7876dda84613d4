// The C heap helpers that build caller-visible records: every record is allocated by itself
// with malloc and zero-filled, every text is a separate _strdup copy, an empty text is null.
// Callers release records with their destroy exports, which use DestroyText and free.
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
inline char* CopyText(const char* text) { return !text || !*text ? nullptr : _strdup(text); }
inline char* CopyText(const std::string& text) { return CopyText(text.c_str()); }

inline void DestroyText(char* text) {
    if (text) free(static_cast<void*>(text));
}

// Releases a singly linked chain whose nodes start with `next`, calling `release` on each node's
// own parts first.
template <typename T, typename F>
void DestroyChain(T* head, F release) {
    while (head) {
        T* next = head->next;
        release(*head);
        free(static_cast<void*>(head));
        head = next;
    }
}

// Appends nodes to a chain in order and owns it until Release gives it away: a chain that is
// not given away (a failed allocation, an exception) is released with `destroy`.
template <typename T>
class ChainBuilder {
public:
    explicit ChainBuilder(void (*destroy)(T*)) : destroy_(destroy) {}
    ChainBuilder(const ChainBuilder&) = delete;
    ChainBuilder& operator=(const ChainBuilder&) = delete;
    ~ChainBuilder() { Discard(); }

    void Append(T* node) {
        *tail_ = node;
        tail_ = &node->next;
    }
    T* head() const { return head_; }
    // Gives the chain away.
    T* Release() {
        T* h = head_;
        head_ = nullptr;
        tail_ = &head_;
        return h;
    }
    // Releases the chain built so far.
    void Discard() {
        if (head_) destroy_(Release());
    }

private:
    void (*destroy_)(T*);
    T* head_ = nullptr;
    T** tail_ = &head_;
};

}  // namespace orv
