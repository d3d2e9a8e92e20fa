#include "export/OrderedPieces.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace exporter {
namespace {

// Piece i: its number and i bytes; every third one takes a little longer, so later pieces are
// often made before earlier ones.
void MakeNumbered(std::size_t piece, std::string& out) {
    if (piece % 3 == 0) {
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    out += "piece " + std::to_string(piece) + std::string(piece, 'x');
}

TEST(OrderedPiecesTest, PiecesReachTheSinkWholeAndInOrder) {
    for (const std::size_t count : {0u, 1u, 2u, 300u}) {
        std::vector<std::string> written;
        MakePiecesInOrder(count, MakeNumbered, [&](std::string_view piece) { written.emplace_back(piece); });
        ASSERT_EQ(written.size(), count);
        for (std::size_t i = 0; i < count; ++i) {
            std::string expected;
            MakeNumbered(i, expected);
            ASSERT_EQ(written[i], expected) << "piece " << i << " of " << count;
        }
    }
}

struct FailureCase {
    const char* name;
    std::size_t failingMake, failingSink;  // the piece whose making or writing fails

    friend void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }
};

class OrderedPiecesFailureTest : public testing::TestWithParam<FailureCase> {};

// The first error comes back to the caller, and no piece from the failed one on is written; the
// makers stop soon after, not at the end of the file.
TEST_P(OrderedPiecesFailureTest, TheFirstErrorComesBackAndNothingBehindItIsWritten) {
    constexpr std::size_t kCount = 2000;
    std::atomic<std::size_t> made = 0;
    std::vector<std::size_t> written;
    const auto make = [&](std::size_t piece, std::string& out) {
        ++made;
        if (piece == GetParam().failingMake) {
            throw std::runtime_error("make failed");
        }
        MakeNumbered(piece, out);
    };
    const auto sink = [&](std::string_view) {
        if (written.size() == GetParam().failingSink) {
            throw std::runtime_error("Disk full");
        }
        written.push_back(written.size());
    };
    try {
        MakePiecesInOrder(kCount, make, sink);
        FAIL() << "no error";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), GetParam().failingMake < GetParam().failingSink ? "make failed" : "Disk full");
    }
    if (GetParam().failingSink < GetParam().failingMake) {
        EXPECT_EQ(written.size(), GetParam().failingSink);
    } else {
        // Pieces made before the failed one may be dropped too: the file is given up.
        EXPECT_LE(written.size(), GetParam().failingMake);
    }
    EXPECT_LT(made.load(), kCount / 2);
}

INSTANTIATE_TEST_SUITE_P(Cases, OrderedPiecesFailureTest,
                         testing::Values(FailureCase{"FirstPieceCannotBeMade", 0, SIZE_MAX},
                                         FailureCase{"LaterPieceCannotBeMade", 17, SIZE_MAX},
                                         FailureCase{"FirstPieceCannotBeWritten", SIZE_MAX, 0},
                                         FailureCase{"LaterPieceCannotBeWritten", SIZE_MAX, 23}),
                         [](const testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace exporter
