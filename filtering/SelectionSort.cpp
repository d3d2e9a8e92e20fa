#include "filtering/SelectionSort.h"

#include <algorithm>
#include <stdexcept>

namespace filtering {

std::vector<std::size_t> SelectionSortOrderOfRanks(const std::vector<std::uint32_t>& ranks, std::uint32_t rankLimit) {
    const std::size_t n = ranks.size();
    if (n > UINT32_MAX) {
        throw std::invalid_argument("too many elements to order");
    }
    // Indexes of four bytes: at a million elements the work is reading and writing these arrays
    // out of order, and half the bytes fit the cache twice as well.
    using Index = std::uint32_t;
    // The elements by rank, and within a rank by index: a counting sort.
    std::vector<std::size_t> groupStart(static_cast<std::size_t>(rankLimit) + 1, 0);
    for (std::uint32_t rank : ranks) {
        if (rank >= rankLimit) {
            throw std::invalid_argument("a rank must be below the rank limit");
        }
        ++groupStart[rank + 1];
    }
    for (std::size_t rank = 1; rank < groupStart.size(); ++rank) {
        groupStart[rank] += groupStart[rank - 1];
    }
    std::vector<Index> byRank(n);
    for (std::size_t i = 0; i < n; ++i) {
        byRank[groupStart[ranks[i]]++] = static_cast<Index>(i);
    }

    // The sort itself, exchange for exchange. Step j picks the first element of least rank among
    // positions j..end, and the elements of a rank are picked one after the other once the lower
    // ranks are settled. Within a rank they go by their positions when its turn comes: an
    // element of the rank is only ever moved as the one at j, and that is the first of its rank,
    // so it is the pick. Earlier exchanges have moved others, so those positions are tracked.
    std::vector<std::size_t> atPosition(n);
    std::vector<Index> positionOf(n);
    for (std::size_t i = 0; i < n; ++i) {
        atPosition[i] = i;
        positionOf[i] = static_cast<Index>(i);
    }
    // The fill above moved groupStart[rank] to the end of the rank's elements in byRank, which is
    // where the next rank's begin.
    for (std::size_t rank = 0, first = 0; rank < rankLimit; first = groupStart[rank++]) {
        const std::size_t end = groupStart[rank];
        const auto begin = byRank.begin() + static_cast<std::ptrdiff_t>(first);
        const auto stop = byRank.begin() + static_cast<std::ptrdiff_t>(end);
        const auto byPosition = [&](Index a, Index b) { return positionOf[a] < positionOf[b]; };
        if (end - first > 1 && !std::is_sorted(begin, stop, byPosition)) {
            std::sort(begin, stop, byPosition);
        }
        for (std::size_t j = first; j < end; ++j) {
            const Index pick = byRank[j];
            const Index from = positionOf[pick];
            const std::size_t displaced = atPosition[j];
            atPosition[from] = displaced;
            positionOf[displaced] = from;
            atPosition[j] = pick;
            positionOf[pick] = static_cast<Index>(j);
        }
    }
    return atPosition;
}

}  // namespace filtering
