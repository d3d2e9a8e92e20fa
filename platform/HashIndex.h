#pragma once

// Values (the caller's own indices or places) found by a 32-bit hash: open addressing with
// linear probing in one block, a power of two in size, grown before more than three quarters of
// it are taken. The caller keeps what a value names and tells which one is sought. One block
// rather than a node per entry: the tables take a whole register at a time, and an allocation
// for each record would cost more than the rest of the lookup.

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace platform {

class HashIndex {
public:
    // Room for `count` values before the index first grows.
    explicit HashIndex(std::size_t count = 0)
        : FSlots(std::bit_ceil(std::max<std::size_t>(kLeastSlots, count + count / 3 + 1))) {}

    // The value stored under `hash` for which `matches(value)` holds; when there is none, the
    // value `add()` gives (below 2^32 - 1) is stored and returned. `add` may throw, which stores
    // nothing.
    template <class Matches, class Add>
    std::uint32_t FindOrAdd(std::uint32_t hash, Matches matches, Add add) {
        const std::size_t mask = FSlots.size() - 1;
        std::size_t slot = hash & mask;
        for (; FSlots[slot].valuePlusOne != 0; slot = (slot + 1) & mask) {
            if (FSlots[slot].hash == hash && matches(FSlots[slot].valuePlusOne - 1)) {
                return FSlots[slot].valuePlusOne - 1;
            }
        }
        const std::uint32_t value = add();
        FSlots[slot] = {.hash = hash, .valuePlusOne = value + 1};
        if (4 * ++FCount > 3 * FSlots.size()) {
            Grow();
        }
        return value;
    }

private:
    static constexpr std::size_t kLeastSlots = 64;

    struct Slot {
        std::uint32_t hash = 0;
        std::uint32_t valuePlusOne = 0;  // 0: free
    };

    void Grow() {
        std::vector<Slot> grown(2 * FSlots.size());
        const std::size_t mask = grown.size() - 1;
        for (const Slot& old : FSlots) {
            if (old.valuePlusOne != 0) {
                std::size_t slot = old.hash & mask;
                while (grown[slot].valuePlusOne != 0) {
                    slot = (slot + 1) & mask;
                }
                grown[slot] = old;
            }
        }
        FSlots = std::move(grown);
    }

    std::vector<Slot> FSlots;
    std::size_t FCount = 0;
};

}  // namespace platform
