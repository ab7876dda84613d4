/*
 * Puts the listed forms of operator new and delete on top of malloc and free, with counters kept
 * per thread while that thread is armed. Arm resets the counters and sets the window of
 * allocations that fail; Disarm stops the counting but leaves the counters readable. Allocations
 * and frees made while InPlatformCall is true pass through uncounted and are never made to fail.
 */
#include "alloc_hook.h"

#include <cstdlib>
#include <new>

#include "sim/core/control.h"

namespace orv::test::alloc {
namespace {

thread_local bool t_armed = false;
thread_local uint64_t t_count = 0;
thread_local uint64_t t_failFrom = 0;
thread_local uint64_t t_failCount = 0;
thread_local uint64_t t_freed = 0;

void* Allocate(std::size_t size) {
    if (t_armed && !orv::sim::InPlatformCall()) {
        uint64_t n = ++t_count;
        // Subtracting first avoids overflow in failFrom + failCount: with 3 and 2, allocations 3
        // and 4 return null and 5 succeeds.
        if (t_failFrom && n >= t_failFrom && n - t_failFrom < t_failCount) return nullptr;
    }
    // malloc(0) may return null, which operator new would report as bad_alloc.
    return std::malloc(size ? size : 1);
}

void Free(void* p) {
    if (p && t_armed && !orv::sim::InPlatformCall()) ++t_freed;
    std::free(p);
}

}  // namespace

void Arm(uint64_t failFrom, uint64_t failCount) {
    t_count = 0;
    t_failFrom = failFrom;
    t_failCount = failCount;
    t_freed = 0;
    t_armed = true;
}

uint64_t Disarm() {
    t_armed = false;
    return t_count;
}

int64_t Balance() { return static_cast<int64_t>(t_count) - static_cast<int64_t>(t_freed); }

}  // namespace orv::test::alloc

void* operator new(std::size_t size) {
    if (void* p = orv::test::alloc::Allocate(size)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
    if (void* p = orv::test::alloc::Allocate(size)) return p;
    throw std::bad_alloc();
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return orv::test::alloc::Allocate(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return orv::test::alloc::Allocate(size);
}
void operator delete(void* p) noexcept { orv::test::alloc::Free(p); }
void operator delete[](void* p) noexcept { orv::test::alloc::Free(p); }
void operator delete(void* p, std::size_t) noexcept { orv::test::alloc::Free(p); }
void operator delete[](void* p, std::size_t) noexcept { orv::test::alloc::Free(p); }
