#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

namespace reg {

class TextArenaBuilder;

// A text field's value, or no value: read like a std::optional<std::string> whose text is a
// std::string_view. It is one word, so that a record of short texts stays small. The text stands
// behind a length of four bytes either in a block of its own, which the value frees, or among the
// texts of a load (TextArena) that the record holding the value keeps alive. Every write and every
// copy gives the value a block of its own, so changing one record never changes another that
// shares the load's texts, and a copy outlives the record and the load. A move takes the text as
// it stands: a value moved out of a record of a load lives only as long as the load's records.
// It is made from a text without a cast, as the optional is: a function that keeps a view of a
// `const TextValue&` beyond the call must not be given a string, which would make a temporary.
class TextValue {
public:
    TextValue() = default;
    TextValue(std::nullopt_t) {}
    TextValue(std::string_view text) { Assign(text); }
    TextValue(const std::string& text) : TextValue(std::string_view(text)) {}
    TextValue(const char* text) : TextValue(std::string_view(text)) {}
    TextValue(const std::optional<std::string>& text) {
        if (text) {
            Assign(*text);
        }
    }
    TextValue(const TextValue& other) {
        if (other) {
            Assign(*other);
        }
    }
    TextValue(TextValue&& other) noexcept : FBits(other.FBits) { other.FBits = 0; }
    TextValue& operator=(const TextValue& other) {
        if (this != &other) {
            TextValue copy(other);
            Swap(copy);
        }
        return *this;
    }
    TextValue& operator=(TextValue&& other) noexcept {
        if (this != &other) {
            Free();
            FBits = other.FBits;
            other.FBits = 0;
        }
        return *this;
    }
    ~TextValue() { Free(); }

    bool has_value() const { return FBits != 0; }
    explicit operator bool() const { return has_value(); }
    // The text; only with a value.
    std::string_view operator*() const {
        const char* const entry = Entry();
        if (const std::uintptr_t tag = FBits >> kTagShift; tag != 0) {
            return {entry + sizeof(std::uint32_t), static_cast<std::size_t>(tag - 1)};
        }
        std::uint32_t length = 0;
        std::memcpy(&length, entry, sizeof length);
        return {entry + sizeof length, length};
    }
    // For value->size() and the like, as on the optional's string.
    struct Arrow {
        std::string_view text;
        const std::string_view* operator->() const { return &text; }
    };
    Arrow operator->() const { return {**this}; }
    // Throws std::bad_optional_access without a value.
    std::string_view value() const;
    std::string value_or(std::string_view fallback) const {
        return has_value() ? std::string(**this) : std::string(fallback);
    }
    // The text as a std::optional<std::string> of its own.
    std::optional<std::string> ToOptionalString() const {
        return has_value() ? std::optional<std::string>(std::in_place, **this) : std::nullopt;
    }
    void reset() {
        Free();
        FBits = 0;
    }

    friend bool operator==(const TextValue& a, const TextValue& b) {
        return a.has_value() == b.has_value() && (!a.has_value() || *a == *b);
    }
    friend bool operator==(const TextValue& a, std::nullopt_t) { return !a.has_value(); }
    friend bool operator==(const TextValue& a, std::string_view b) { return a.has_value() && *a == b; }
    friend bool operator==(const TextValue& a, const char* b) { return a == std::string_view(b); }
    friend bool operator==(const TextValue& a, const std::string& b) { return a == std::string_view(b); }
    friend bool operator==(const TextValue& a, const std::optional<std::string>& b) {
        return b ? a == std::string_view(*b) : !a.has_value();
    }

private:
    friend class TextArenaBuilder;

    // Bit 0 marks a block of the value's own; entries of a load stand at even addresses. The top
    // 16 bits, which no address of a 64-bit process uses, hold the length plus one where it fits,
    // so that reading a short text's length does not touch its bytes (0: read it from the entry).
    static constexpr std::uintptr_t kOwned = 1;
    static constexpr int kTagShift = sizeof(std::uintptr_t) == 8 ? 48 : 8 * sizeof(std::uintptr_t);
    static constexpr std::uintptr_t kAddressBits =
        sizeof(std::uintptr_t) == 8 ? (std::uintptr_t{1} << 48) - 1 : ~std::uintptr_t{0};

    // The bits of an entry at `address` (with kOwned or not) of a text of `length` bytes.
    static std::uintptr_t Bits(std::uintptr_t address, std::size_t length) {
        if constexpr (sizeof(std::uintptr_t) == 8) {
            if ((address & ~kAddressBits) == 0 && length < 0xFFFF) {
                return address | (static_cast<std::uintptr_t>(length + 1) << kTagShift);
            }
        }
        return address;
    }
    const char* Entry() const { return reinterpret_cast<const char*>(FBits & kAddressBits & ~kOwned); }
    bool Owned() const { return (FBits & kOwned) != 0; }
    void Assign(std::string_view text);
    void Free();
    void Swap(TextValue& other) noexcept {
        const std::uintptr_t bits = FBits;
        FBits = other.FBits;
        other.FBits = bits;
    }

    std::uintptr_t FBits = 0;
};

void PrintTo(const TextValue& value, std::ostream* os);

}  // namespace reg
