#pragma once

// The open-addressing tables of the choice lists: 32-bit hashes beside 32-bit places, a power
// of two in size, grown when three quarters are taken.

#include <cstddef>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <utility>
#include <vector>

namespace filtering {

// One slot of a table.
struct Slot {
    std::uint32_t hash = 0;
    std::uint32_t placePlusOne = 0;  // 0: free
};

// A place or count as 32 bits; throws std::length_error with `what` when it does not fit.
inline std::uint32_t CheckedPlace(std::size_t place, const char* what) {
    if (place >= std::numeric_limits<std::uint32_t>::max()) {
        throw std::length_error(what);
    }
    return static_cast<std::uint32_t>(place);
}

inline void GrowSlots(std::vector<Slot>& slots) {
    std::vector<Slot> grown(2 * slots.size());
    const std::size_t mask = grown.size() - 1;
    for (const Slot& old : slots) {
        if (old.placePlusOne != 0) {
            std::size_t slot = old.hash & mask;
            while (grown[slot].placePlusOne != 0) {
                slot = (slot + 1) & mask;
            }
            grown[slot] = old;
        }
    }
    slots = std::move(grown);
}

}  // namespace filtering
