#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace filtering {

// The order in which a classic selection sort leaves `keys` (for each j the first strictly
// least of j..end is exchanged with j), computed in O(n log n) with a tournament tree.
// Returns the permutation: result[i] is the index in `keys` of the element that ends at i.
// `less` is a strict weak order over Key.
template <class Key, class Less>
std::vector<std::size_t> SelectionSortOrder(const std::vector<Key>& keys, Less less);

// The order in which a classic selection sort leaves keys given by rank (equal keys, equal rank;
// each below rankLimit), exactly as SelectionSortOrder gives it, in time linear in the count and
// the limit. result[i] is the index of the element that ends at i.
std::vector<std::size_t> SelectionSortOrderOfRanks(const std::vector<std::uint32_t>& ranks, std::uint32_t rankLimit);

}  // namespace filtering

#include "filtering/SelectionSort.inl"
