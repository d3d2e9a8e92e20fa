#include "filtering/SelectionSort.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <random>

namespace filtering {
namespace {

// The sort as written: scan j+1..end for a strictly better element, then exchange with j.
template <class Key, class Less>
std::vector<std::size_t> LiteralSelectionSort(const std::vector<Key>& keys, Less less) {
    std::vector<std::size_t> order(keys.size());
    for (std::size_t i = 0; i < order.size(); ++i) {
        order[i] = i;
    }
    for (std::size_t j = 0; j + 1 < order.size(); ++j) {
        std::size_t pick = j;
        for (std::size_t k = j + 1; k < order.size(); ++k) {
            if (less(keys[order[k]], keys[order[pick]])) {
                pick = k;
            }
        }
        std::swap(order[j], order[pick]);
    }
    return order;
}

TEST(SelectionSortOrderTest, ExchangeMovesAnEqualElementBehindItsTwin) {
    // "Finanzen", "finanzen", "Bau" under a case-insensitive order: the first exchange puts
    // "Bau" in front and "Finanzen" at the end.
    EXPECT_THAT(SelectionSortOrder(std::vector<int>{1, 1, 0}, std::less<int>()), testing::ElementsAre(2, 1, 0));
}

TEST(SelectionSortOrderTest, EmptyAndSingleArraysStayAsTheyAre) {
    EXPECT_THAT(SelectionSortOrder(std::vector<int>{}, std::less<int>()), testing::IsEmpty());
    EXPECT_THAT(SelectionSortOrder(std::vector<int>{7}, std::less<int>()), testing::ElementsAre(0));
}

TEST(SelectionSortOrderTest, MatchesTheLiteralSortOnArraysFullOfTies) {
    std::mt19937 random(20240521);
    for (int round = 0; round < 3000; ++round) {
        // Sizes around the tree's powers of two, a few large arrays, and few distinct values.
        const std::size_t size = round % 100 == 0 ? 700 : random() % 70;
        const int distinct = 1 + static_cast<int>(random() % 6);
        std::vector<int> keys(size);
        for (int& key : keys) {
            key = static_cast<int>(random() % distinct);
        }
        ASSERT_EQ(SelectionSortOrder(keys, std::less<int>()), LiteralSelectionSort(keys, std::less<int>()))
            << "round " << round << ", size " << size;
        ASSERT_EQ(SelectionSortOrder(keys, std::greater<int>()), LiteralSelectionSort(keys, std::greater<int>()))
            << "round " << round << ", size " << size;
    }
}

}  // namespace
}  // namespace filtering
