#include "export/PieceWriter.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace exporter {
namespace {

TEST(PieceWriterTest, PiecesReachTheSinkWholeAndInOrder) {
    std::vector<std::string> written;
    const platform::ByteSink sink = [&](std::string_view piece) { written.emplace_back(piece); };
    std::vector<std::string> handed;
    {
        PieceWriter writer(sink, 64);
        for (int i = 0; i < 200; ++i) {
            std::string piece = "piece " + std::to_string(i) + std::string(static_cast<std::size_t>(i), 'x');
            handed.push_back(piece);
            writer.Hand(piece);
            EXPECT_TRUE(piece.empty());
        }
        writer.Finish();
    }
    EXPECT_EQ(written, handed);
}

// The sink fails on its third piece: the maker hears of it no later than at the end, and nothing
// after the failed piece reaches the sink.
TEST(PieceWriterTest, TheSinksErrorComesBackToTheMaker) {
    int calls = 0;
    const platform::ByteSink sink = [&](std::string_view) {
        if (++calls == 3) {
            throw std::runtime_error("Disk full");
        }
    };
    PieceWriter writer(sink, 16);
    try {
        for (int i = 0; i < 10; ++i) {
            std::string piece = "p";
            writer.Hand(piece);
        }
        writer.Finish();
        FAIL() << "no error";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "Disk full");
    }
    EXPECT_THROW(writer.Finish(), std::runtime_error);
    EXPECT_EQ(calls, 3);
}

}  // namespace
}  // namespace exporter
