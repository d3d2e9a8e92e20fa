#pragma once

#include <cstddef>
#include <memory>
#include <span>
#include <string_view>

#include "platform/ByteBuffer.h"
#include "register/TextValue.h"

namespace reg {

struct Record;

// The texts of the records of one load (or of one piece of it), in one block: a record whose
// texts stand here keeps the block alive, and the block goes with the last such record.
class TextArena {
public:
    explicit TextArena(platform::ByteBuffer bytes) : FBytes(std::move(bytes)) {}
    const char* Data() const { return FBytes.Data(); }
    std::size_t Size() const { return FBytes.Size(); }

private:
    platform::ByteBuffer FBytes;
};

// Writes the texts of records being made into one arena. Until Finish, the values that Put
// set stand for a place in the block, which may still move as it grows: the records must not
// be read, copied or given other texts before, only moved.
class TextArenaBuilder {
public:
    // Room for about `expectedBytes` of texts and their lengths; the block grows beyond it where
    // needed and is cut to what it holds at the end.
    explicit TextArenaBuilder(std::size_t expectedBytes);

    void Put(TextValue& target, std::string_view text);
    // Hands the block to the arena and points the texts of `records`, which Put set if at all,
    // into it. Call once.
    void Finish(std::span<Record> records);

private:
    platform::ByteBuffer FBytes;
    std::size_t FUsed = 0;
};

}  // namespace reg
