#include "filtering/SelectionSort.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <stdexcept>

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

struct RankCase {
    const char* name;
    std::size_t size;
    std::uint32_t distinct;  // ranks drawn from 0..distinct-1
    std::uint32_t spread;    // and multiplied by it, so that some ranks stay unused
};

void PrintTo(const RankCase& row, std::ostream* os) {
    *os << row.name;
}

class SelectionSortOrderOfRanksTest : public testing::TestWithParam<RankCase> {};

// The tournament of SelectionSortOrder is checked against the sort as written; the ranks must
// give the same exchanges.
TEST_P(SelectionSortOrderOfRanksTest, EqualsTheTournament) {
    const RankCase& row = GetParam();
    std::mt19937 random(static_cast<unsigned>(row.size * 31 + row.distinct));
    for (int round = 0; round < 200; ++round) {
        std::vector<std::uint32_t> ranks(row.size);
        for (std::uint32_t& rank : ranks) {
            rank = static_cast<std::uint32_t>(random() % row.distinct) * row.spread;
        }
        ASSERT_EQ(SelectionSortOrderOfRanks(ranks, row.distinct * row.spread),
                  SelectionSortOrder(ranks, std::less<std::uint32_t>()))
            << "round " << round;
    }
}

INSTANTIATE_TEST_SUITE_P(Arrays, SelectionSortOrderOfRanksTest,
                         testing::Values(RankCase{"Empty", 0, 1, 1}, RankCase{"Single", 1, 1, 1},
                                         RankCase{"AllEqual", 40, 1, 1}, RankCase{"FewRanksManyTies", 60, 3, 1},
                                         RankCase{"SomeTies", 200, 150, 1}, RankCase{"NearlyDistinct", 300, 5000, 1},
                                         RankCase{"UnusedRanksBetween", 100, 20, 7}),
                         [](const testing::TestParamInfo<RankCase>& info) { return std::string(info.param.name); });

TEST(SelectionSortOrderOfRanksTest, RefusesARankAtTheLimit) {
    EXPECT_THROW(SelectionSortOrderOfRanks({0, 3, 1}, 3), std::invalid_argument);
}

}  // namespace
}  // namespace filtering
