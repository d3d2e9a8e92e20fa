#pragma once

namespace robustness {

// Makes the allocation by operator new that comes `count` allocations from now (0: the next
// one) throw std::bad_alloc, once; the ones before and after it succeed. For running out of
// memory at every step of a piece of work in turn.
void FailAllocationAfter(long count);
// Disarms a failure that has not come yet; returns whether it had come.
bool AllocationFailed();

}  // namespace robustness
