#pragma once

#include <bit>
#include <limits>

namespace filtering {

template <class Key, class Less>
std::vector<std::size_t> SelectionSortOrder(const std::vector<Key>& keys, Less less) {
    const std::size_t n = keys.size();
    // atPosition[p]: the key index that currently sits at array position p.
    std::vector<std::size_t> atPosition(n);
    for (std::size_t p = 0; p < n; ++p) {
        atPosition[p] = p;
    }
    if (n < 2) {
        return atPosition;
    }

    // A tournament tree over array positions; each node holds the winning position of its
    // range, kNone for a range without live positions. The winner is the least key, and among
    // equivalent keys the lowest position: exactly the pick of the scan from j to the end,
    // which only a strictly less element replaces.
    constexpr std::size_t kNone = std::numeric_limits<std::size_t>::max();
    const std::size_t leaves = std::bit_ceil(n);
    std::vector<std::size_t> tree(2 * leaves, kNone);
    auto winner = [&](std::size_t left, std::size_t right) {
        if (right == kNone) {
            return left;
        }
        if (left == kNone) {
            return right;
        }
        // The left range holds the lower positions, so it wins every tie.
        return less(keys[atPosition[right]], keys[atPosition[left]]) ? right : left;
    };
    auto update = [&](std::size_t position, bool live) {
        std::size_t node = leaves + position;
        tree[node] = live ? position : kNone;
        for (node /= 2; node >= 1; node /= 2) {
            tree[node] = winner(tree[2 * node], tree[2 * node + 1]);
        }
    };
    for (std::size_t p = 0; p < n; ++p) {
        tree[leaves + p] = p;
    }
    for (std::size_t node = leaves - 1; node >= 1; --node) {
        tree[node] = winner(tree[2 * node], tree[2 * node + 1]);
    }

    for (std::size_t j = 0; j + 1 < n; ++j) {
        // Positions before j are settled and out of the tree, so the root is the pick of j..end.
        const std::size_t pick = tree[1];
        std::swap(atPosition[j], atPosition[pick]);
        update(j, false);
        if (pick != j) {
            update(pick, true);
        }
    }
    return atPosition;
}

}  // namespace filtering
