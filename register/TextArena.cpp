#include "register/TextArena.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <new>
#include <type_traits>

#include "register/Record.h"

namespace reg {

namespace {

// Each text stands behind its length, at a place of a multiple of four: bit 0 of a value marks a
// block of its own, and until Finish bit 1 names the block a place is in.
constexpr std::size_t kLengthBytes = sizeof(std::uint32_t);
constexpr std::uintptr_t kBlockBit = 2;

// Until Finish a value holds its text's place plus this, so that no text reads as no value, and
// the length as it will.
constexpr std::uintptr_t kPlaceBias = 4;

}  // namespace

TextArenaBuilder::TextArenaBuilder(std::size_t expectedBytes) {
    // Either block may take nearly all: pages beyond what is written are never touched.
    for (platform::ByteBuffer& block : FBlocks) {
        block = platform::ByteBuffer(std::max<std::size_t>(expectedBytes, 64));
    }
}

void TextArenaBuilder::Put(TextValue& target, Field field, std::string_view text) {
    if (text.size() > std::numeric_limits<std::uint32_t>::max()) {
        throw std::bad_alloc();
    }
    const std::size_t index = KindOf(field) == FieldKind::Memo ? 1 : 0;
    platform::ByteBuffer& block = FBlocks[index];
    const std::size_t at = (FUsed[index] + 3) & ~std::size_t{3};
    const std::size_t end = at + kLengthBytes + text.size();
    if (end > block.Size()) {
        // Pages are moved, not copied, and the values hold places, not addresses.
        block.Resize(std::max(end, block.Size() * 2));
    }
    const auto length = static_cast<std::uint32_t>(text.size());
    char* const entry = block.Data() + at;
    std::memcpy(entry, &length, kLengthBytes);
    if (!text.empty()) {
        std::memcpy(entry + kLengthBytes, text.data(), text.size());
    }
    target.reset();
    target.FBits = TextValue::Bits((at + kPlaceBias) | (index != 0 ? kBlockBit : 0), text.size());
    FUsed[index] = end;
}

void TextArenaBuilder::Finish(std::span<Record> records) {
    for (std::size_t index = 0; index < TextArena::kBlocks; ++index) {
        FBlocks[index].Resize(FUsed[index]);
    }
    const auto arena = std::make_shared<const TextArena>(std::move(FBlocks));
    std::array<std::uintptr_t, TextArena::kBlocks> bases{};
    bool tagsFit = true;
    for (std::size_t index = 0; index < TextArena::kBlocks; ++index) {
        bases[index] = reinterpret_cast<std::uintptr_t>(arena->Data(index));
        // The lengths beside the places stay where the blocks' addresses leave room for them.
        tagsFit = tagsFit && ((bases[index] + FUsed[index]) & ~TextValue::kAddressBits) == 0;
    }
    for (Record& record : records) {
        bool holds = false;
        ForEachField(record, [&](Field, auto& member) {
            if constexpr (std::is_same_v<std::remove_cvref_t<decltype(member)>, TextValue>) {
                if (member.FBits != 0) {
                    const std::uintptr_t place = member.FBits & TextValue::kAddressBits;
                    const std::uintptr_t length = tagsFit ? member.FBits & ~TextValue::kAddressBits : 0;
                    const std::size_t block = (place & kBlockBit) != 0 ? 1 : 0;
                    member.FBits = (bases[block] + (place & ~kBlockBit) - kPlaceBias) | length;
                    holds = true;
                }
            }
        });
        if (holds) {
            record.sharedTexts = TextArenaHold(arena);
        }
    }
}

}  // namespace reg
