// The index that the reader's ID check and the choice lists find their entries with.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <vector>

#include "platform/HashIndex.h"

namespace {

// Keys stored with the hash `hashOf` gives; returns whether each key was new.
template <class HashOf>
std::vector<bool> AddAll(platform::HashIndex& index, std::vector<int>& keys, const std::vector<int>& added,
                         HashOf hashOf) {
    std::vector<bool> fresh;
    for (const int key : added) {
        const auto next = static_cast<std::uint32_t>(keys.size());
        const std::uint32_t value = index.FindOrAdd(
            hashOf(key), [&](std::uint32_t at) { return keys[at] == key; },
            [&] {
                keys.push_back(key);
                return next;
            });
        EXPECT_EQ(keys[value], key);
        fresh.push_back(value == next);
    }
    return fresh;
}

// Equal hashes, hashes at the end of the block (the probe wraps) and growth well past the
// first size: every key is found again, and only the first time is it added.
TEST(HashIndexTest, FindsEveryKeyThroughCollisionsAndGrowth) {
    for (const auto hashOf :
         {+[](int key) { return static_cast<std::uint32_t>(key % 3); }, +[](int) { return std::uint32_t{0xFFFFFFFF}; },
          +[](int key) { return static_cast<std::uint32_t>(key) * 0x9E3779B1U; }}) {
        platform::HashIndex index;
        std::vector<int> keys;
        std::vector<int> firstRound;
        for (int key = 0; key < 700; ++key) {
            firstRound.push_back(key * 7);
        }
        const std::vector<bool> fresh = AddAll(index, keys, firstRound, hashOf);
        EXPECT_EQ(std::count(fresh.begin(), fresh.end(), true), 700);
        const std::vector<bool> again = AddAll(index, keys, firstRound, hashOf);
        EXPECT_EQ(std::count(again.begin(), again.end(), true), 0);
        EXPECT_EQ(keys.size(), 700u);
    }
}

// A value that cannot be made stores nothing: the key is still missing afterwards.
TEST(HashIndexTest, AFailedAddStoresNothing) {
    platform::HashIndex index;
    std::vector<int> keys;
    EXPECT_THROW(
        index.FindOrAdd(
            5, [](std::uint32_t) { return true; }, []() -> std::uint32_t { throw std::length_error("too many"); }),
        std::length_error);
    EXPECT_EQ(AddAll(index, keys, {5}, [](int) { return 5u; }), std::vector<bool>{true});
}

}  // namespace
