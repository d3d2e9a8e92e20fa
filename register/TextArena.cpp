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

// Each text stands behind its length, at an even place: bit 0 of a value marks a block of its own.
constexpr std::size_t kLengthBytes = sizeof(std::uint32_t);

// Until Finish a value holds its text's place plus this, so that no text reads as no value, and
// the length as it will.
constexpr std::uintptr_t kPlaceBias = 2;

}  // namespace

TextArenaBuilder::TextArenaBuilder(std::size_t expectedBytes) : FBytes(std::max<std::size_t>(expectedBytes, 64)) {}

void TextArenaBuilder::Put(TextValue& target, std::string_view text) {
    if (text.size() > std::numeric_limits<std::uint32_t>::max()) {
        throw std::bad_alloc();
    }
    const std::size_t at = (FUsed + 1) & ~std::size_t{1};
    const std::size_t end = at + kLengthBytes + text.size();
    if (end > FBytes.Size()) {
        // Pages are moved, not copied, and the values hold places, not addresses.
        FBytes.Resize(std::max(end, FBytes.Size() * 2));
    }
    const auto length = static_cast<std::uint32_t>(text.size());
    char* const entry = FBytes.Data() + at;
    std::memcpy(entry, &length, kLengthBytes);
    if (!text.empty()) {
        std::memcpy(entry + kLengthBytes, text.data(), text.size());
    }
    target.reset();
    target.FBits = TextValue::Bits(at + kPlaceBias, text.size());
    FUsed = end;
}

void TextArenaBuilder::Finish(std::span<Record> records) {
    FBytes.Resize(FUsed);
    const auto arena = std::make_shared<const TextArena>(std::move(FBytes));
    const auto base = reinterpret_cast<std::uintptr_t>(arena->Data());
    // The lengths beside the places stay where the block's addresses leave room for them.
    const bool tagsFit = ((base + FUsed) & ~TextValue::kAddressBits) == 0;
    for (Record& record : records) {
        bool holds = false;
        ForEachField(record, [&](Field, auto& member) {
            if constexpr (std::is_same_v<std::remove_cvref_t<decltype(member)>, TextValue>) {
                if (member.FBits != 0) {
                    const std::uintptr_t place = member.FBits & TextValue::kAddressBits;
                    const std::uintptr_t length = tagsFit ? member.FBits & ~TextValue::kAddressBits : 0;
                    member.FBits = (base + place - kPlaceBias) | length;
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
