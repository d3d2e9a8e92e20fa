/*
 * Wraps one ICU collator, which the constructor creates and sets up once and both other methods
 * only read. Compare orders two UTF-8 texts directly, while SortKey turns one text into bytes that
 * can be stored and compared without the collator. ICU failures leave all three as
 * std::runtime_error.
 */
#include "platform/Collation.h"

#include <unicode/locid.h>
#include <unicode/stringpiece.h>
#include <unicode/unistr.h>

#include <stdexcept>

namespace platform {

Collation::Collation(const std::string& icuLocaleName) {
    UErrorCode status = U_ZERO_ERROR;
    FCollator.reset(icu::Collator::createInstance(icu::Locale(icuLocaleName.c_str()), status));
    if (U_FAILURE(status) || !FCollator) {
        throw std::runtime_error("No collation for locale " + icuLocaleName + ": " + u_errorName(status));
    }
    // Secondary strength: accents count, case does not.
    FCollator->setStrength(icu::Collator::SECONDARY);
}

int Collation::Compare(std::string_view a, std::string_view b) const {
    UErrorCode status = U_ZERO_ERROR;
    const UCollationResult result =
        FCollator->compareUTF8(icu::StringPiece(a.data(), static_cast<int32_t>(a.size())),
                               icu::StringPiece(b.data(), static_cast<int32_t>(b.size())), status);
    if (U_FAILURE(status)) {
        throw std::runtime_error(std::string("Text comparison failed: ") + u_errorName(status));
    }
    // ICU's enum is mapped by hand, so callers get exactly -1, 0 or 1.
    return result == UCOL_LESS ? -1 : result == UCOL_EQUAL ? 0 : 1;
}

std::string Collation::SortKey(std::string_view text) const {
    const icu::UnicodeString unicode =
        icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    // A first guess at the key's length: two bytes per UTF-16 unit plus 16, so 10 units get 36
    // bytes.
    std::string key(static_cast<std::size_t>(unicode.length()) * 2 + 16, '\0');
    int32_t length =
        FCollator->getSortKey(unicode, reinterpret_cast<uint8_t*>(key.data()), static_cast<int32_t>(key.size()));
    // When the buffer is too small, getSortKey returns the length it needs, so a second call with
    // that size suffices.
    if (length > static_cast<int32_t>(key.size())) {
        key.resize(static_cast<std::size_t>(length));
        length = FCollator->getSortKey(unicode, reinterpret_cast<uint8_t*>(key.data()), length);
    }
    if (length <= 0) {
        throw std::runtime_error("Sort key failed");
    }
    // ICU ends the key with a zero byte, which adds nothing to the order.
    key.resize(static_cast<std::size_t>(length) - 1);
    return key;
}

}  // namespace platform
