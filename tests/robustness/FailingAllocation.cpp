// Replaces the global operator new and delete of the robustness tests, so that a test can make
// one allocation fail. Deletes match the news (malloc and free), as the sanitizers demand.

#include "tests/robustness/FailingAllocation.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

constexpr long kDisarmed = -1;
// Counts the allocations that still succeed: at 0 the next one fails, below 0 none does.
std::atomic<long> allocationsLeft{kDisarmed};
std::atomic<bool> failed{false};

void* Allocate(std::size_t size) {
    long left = allocationsLeft.load(std::memory_order_relaxed);
    // A failed exchange reloads `left`; a successful one leaves the value from before the
    // decrement in it, so no two threads take the same count. After FailAllocationAfter(2) the
    // calls see 2, 1 and 0: the third fails and leaves -1, which disarms the counter.
    while (left >= 0 && !allocationsLeft.compare_exchange_weak(left, left - 1, std::memory_order_relaxed)) {
    }
    if (left == 0) {
        failed.store(true, std::memory_order_relaxed);
        throw std::bad_alloc();
    }
    // malloc(0) may return null, which would pass for running out of memory here.
    void* const data = std::malloc(size == 0 ? 1 : size);
    if (data == nullptr) {
        throw std::bad_alloc();
    }
    return data;
}

}  // namespace

namespace robustness {

void FailAllocationAfter(long count) {
    // Clears the result of an earlier round, which stays set until the next arming.
    failed.store(false, std::memory_order_relaxed);
    allocationsLeft.store(count, std::memory_order_relaxed);
}

bool AllocationFailed() {
    allocationsLeft.store(kDisarmed, std::memory_order_relaxed);
    return failed.load(std::memory_order_relaxed);
}

}  // namespace robustness

void* operator new(std::size_t size) {
    return Allocate(size);
}
void* operator new[](std::size_t size) {
    return Allocate(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    // An armed failure counts here too but reaches the caller as null, since an exception leaving
    // a noexcept function ends the program.
    try {
        return Allocate(size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return Allocate(size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
void operator delete(void* data) noexcept {
    std::free(data);
}
void operator delete[](void* data) noexcept {
    std::free(data);
}
void operator delete(void* data, std::size_t) noexcept {
    std::free(data);
}
void operator delete[](void* data, std::size_t) noexcept {
    std::free(data);
}
void operator delete(void* data, const std::nothrow_t&) noexcept {
    std::free(data);
}
void operator delete[](void* data, const std::nothrow_t&) noexcept {
    std::free(data);
}
