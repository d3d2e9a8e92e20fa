#pragma once

#include <array>
#include <cstddef>
#include <memory>
#include <span>
#include <string_view>

#include "platform/ByteBuffer.h"
#include "register/FieldTable.h"
#include "register/TextValue.h"

namespace reg {

struct Record;

// The texts of the records of one load (or of one piece of it): a record whose texts stand here
// keeps them alive, and they go with the last such record. The memos stand in a block of their
// own, so that the short texts, which the lists and most filters read record by record, lie close
// together.
class TextArena {
public:
    static constexpr std::size_t kBlocks = 2;  // the short texts, the memos

    explicit TextArena(std::array<platform::ByteBuffer, kBlocks> blocks) : FBlocks(std::move(blocks)) {}
    const char* Data(std::size_t block) const { return FBlocks[block].Data(); }

private:
    std::array<platform::ByteBuffer, kBlocks> FBlocks;
};

// Writes the texts of records being made into one arena. Until Finish, the values that Put
// set stand for a place in the block, which may still move as it grows: the records must not
// be read, copied or given other texts before, only moved.
class TextArenaBuilder {
public:
    // Room for about `expectedBytes` of texts and their lengths; the block grows beyond it where
    // needed and is cut to what it holds at the end.
    explicit TextArenaBuilder(std::size_t expectedBytes);

    // Sets `target`, a member of `field`, to `text`.
    void Put(TextValue& target, Field field, std::string_view text);
    // Hands the block to the arena and points the texts of `records`, which Put set if at all,
    // into it. Call once.
    void Finish(std::span<Record> records);

private:
    std::array<platform::ByteBuffer, TextArena::kBlocks> FBlocks;
    std::array<std::size_t, TextArena::kBlocks> FUsed{};
};

}  // namespace reg
