#include "register/TextValue.h"

#include <cstdlib>
#include <limits>
#include <new>

namespace reg {

namespace {

// The empty text, shared by every value that holds one.
alignas(8) constexpr char kEmptyEntry[sizeof(std::uint32_t)] = {};

}  // namespace

std::string_view TextValue::value() const {
    if (!has_value()) {
        throw std::bad_optional_access();
    }
    return **this;
}

void TextValue::Assign(std::string_view text) {
    if (text.empty()) {
        FBits = Bits(reinterpret_cast<std::uintptr_t>(kEmptyEntry), 0);
        return;
    }
    if (text.size() > std::numeric_limits<std::uint32_t>::max()) {
        throw std::bad_alloc();
    }
    const auto length = static_cast<std::uint32_t>(text.size());
    // malloc's blocks are aligned, so bit 0 is free for the mark.
    auto* const entry = static_cast<char*>(std::malloc(sizeof length + text.size()));
    if (entry == nullptr) {
        throw std::bad_alloc();
    }
    std::memcpy(entry, &length, sizeof length);
    std::memcpy(entry + sizeof length, text.data(), text.size());
    FBits = Bits(reinterpret_cast<std::uintptr_t>(entry) | kOwned, text.size());
}

void TextValue::Free() {
    if (Owned()) {
        std::free(const_cast<char*>(Entry()));
    }
}

void PrintTo(const TextValue& value, std::ostream* os) {
    if (!value) {
        *os << "<none>";
        return;
    }
    // Escaped so that a failing comparison shows line breaks and quotes instead of hiding them.
    *os << '"';
    for (char c : *value) {
        switch (c) {
            case '"':
                *os << "\\\"";
                break;
            case '\\':
                *os << "\\\\";
                break;
            case '\r':
                *os << "\\r";
                break;
            case '\n':
                *os << "\\n";
                break;
            case '\t':
                *os << "\\t";
                break;
            default:
                *os << c;
        }
    }
    *os << '"';
}

}  // namespace reg
