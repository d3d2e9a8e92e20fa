/*
 * Checks that a byte buffer keeps its leading bytes when it grows, shrinks and is moved.
 */
#include "platform/ByteBuffer.h"

#include <gtest/gtest.h>

#include <string_view>
#include <utility>

namespace {

TEST(ByteBufferTest, ResizingKeepsTheBytesBefore) {
    platform::ByteBuffer buffer(std::string_view("Beschluss"));
    buffer.Resize(64 * 1024 * 1024);
    // Writing the last byte shows that the whole grown length can be used.
    buffer.Data()[buffer.Size() - 1] = 'x';
    EXPECT_EQ(buffer.View().substr(0, 9), "Beschluss");
    buffer.Resize(4);
    EXPECT_EQ(buffer.View(), "Besc");
    const platform::ByteBuffer taken = std::move(buffer);
    EXPECT_EQ(taken.View(), "Besc");
    EXPECT_EQ(buffer.Size(), 0u);  // NOLINT(bugprone-use-after-move): a buffer moved from is empty
}

}  // namespace
