#include "filtering/SelectionSort.h"

#include <algorithm>
#include <stdexcept>

namespace filtering {

std::vector<std::size_t> SelectionSortOrderOfRanks(const std::vector<std::uint32_t>& ranks, std::uint32_t rankLimit) {
    const std::size_t n = ranks.size();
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
    std::vector<std::size_t> byRank(n);
    for (std::size_t i = 0; i < n; ++i) {
        byRank[groupStart[ranks[i]]++] = i;
    }

    // The sort itself, exchange for exchange. Step j picks the first element of least rank among
    // positions j..end, and the elements of a rank are picked one after the other once the lower
    // ranks are settled. Within a rank they go by their positions when its turn comes: an
    // element of the rank is only ever moved as the one at j, and that is the first of its rank,
    // so it is the pick. Earlier exchanges have moved others, so those positions are tracked.
    std::vector<std::size_t> atPosition(n);
    std::vector<std::size_t> positionOf(n);
    for (std::size_t i = 0; i < n; ++i) {
        atPosition[i] = i;
        positionOf[i] = i;
    }
    std::size_t j = 0;
    for (std::size_t first = 0; first < n;) {
        std::size_t end = first + 1;
        while (end < n && ranks[byRank[end]] == ranks[byRank[first]]) {
            ++end;
        }
        if (end - first > 1) {
            std::sort(byRank.begin() + static_cast<std::ptrdiff_t>(first),
                      byRank.begin() + static_cast<std::ptrdiff_t>(end),
                      [&](std::size_t a, std::size_t b) { return positionOf[a] < positionOf[b]; });
        }
        for (std::size_t k = first; k < end; ++k, ++j) {
            const std::size_t pick = byRank[k];
            const std::size_t from = positionOf[pick];
            const std::size_t displaced = atPosition[j];
            atPosition[from] = displaced;
            positionOf[displaced] = from;
            atPosition[j] = pick;
            positionOf[pick] = j;
        }
        first = end;
    }
    return atPosition;
}

}  // namespace filtering
