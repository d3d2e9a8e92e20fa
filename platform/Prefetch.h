#pragma once

namespace platform {

// A hint to start loading memory that is needed soon: a walk over a large register waits on its
// scattered texts far more than it computes, and asking some records ahead lets those waits
// overlap.
inline void Prefetch(const void* address) {
#if defined(__GNUC__)
    __builtin_prefetch(address);
#else
    (void)address;
#endif
}

}  // namespace platform
