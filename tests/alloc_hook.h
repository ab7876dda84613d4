// Counting and failing the C++ allocations made on the calling thread (the global operator new
// is replaced in the test program, so the libraries' allocations come through it too).
#pragma once

#include <cstdint>

namespace orv::test::alloc {

// Starts counting on this thread; from the `failFrom`-th allocation on (1-based; 0: never), for
// `failCount` allocations, operator new throws std::bad_alloc.
void Arm(uint64_t failFrom = 0, uint64_t failCount = 0);
// Stops counting; returns the number of allocations made since Arm.
uint64_t Disarm();
// While counting: the allocations made minus the blocks freed on this thread since Arm.
int64_t Balance();

}  // namespace orv::test::alloc
