/*
 * Converts text to UTF-8 through ICU, with UTF-16 in between. A declared name goes through
 * CanonicalEncodingName first, and its result, unless empty, to ConvertToUtf8. Each conversion
 * opens its own two converters, so calls share no state. Malformed input is replaced and not
 * reported; exceptions stand for lack of memory or a failure in ICU.
 */
#include "platform/TextEncodings.h"

#include <unicode/ucnv.h>
#include <unicode/ucnv_cb.h>

#include <array>
#include <memory>
#include <new>
#include <stdexcept>

namespace platform {

namespace {

struct CloseConverter {
    void operator()(UConverter* converter) const { ucnv_close(converter); }
};
using Converter = std::unique_ptr<UConverter, CloseConverter>;

Converter OpenConverter(const char* name) {
    UErrorCode status = U_ZERO_ERROR;
    // Owned before the checks, so a throw below cannot leak it.
    Converter converter(ucnv_open(name, &status));
    if (status == U_MEMORY_ALLOCATION_ERROR) {
        throw std::bad_alloc();
    }
    if (U_FAILURE(status) || !converter) {
        throw std::runtime_error(std::string("ICU cannot open its converter ") + name);
    }
    return converter;
}

// Every sequence the encoding does not hold becomes U+FFFD: some converters' own substitute is
// U+001A, a control that a register text cannot hold.
void ReplaceWithReplacementCharacter(const void*, UConverterToUnicodeArgs* args, const char*, int32_t,
                                     UConverterCallbackReason reason, UErrorCode* status) {
    // The later reasons are reset, close and clone, which come with no bytes to replace.
    if (reason > UCNV_IRREGULAR) {
        return;
    }
    *status = U_ZERO_ERROR;
    constexpr UChar kReplacement = 0xFFFD;
    ucnv_cbToUWriteUChars(args, &kReplacement, 1, 0, status);
}

}  // namespace

std::string CanonicalEncodingName(std::string_view name) {
    // ICU wants a terminating zero, which a string_view does not promise.
    const std::string terminated(name);
    UErrorCode status = U_ZERO_ERROR;
    const char* const canonical = terminated.empty() ? nullptr : ucnv_getAlias(terminated.c_str(), 0, &status);
    return U_SUCCESS(status) && canonical ? std::string(canonical) : std::string();
}

std::string ConvertToUtf8(std::string_view bytes, const std::string& canonicalName) {
    const Converter from = OpenConverter(canonicalName.c_str());
    const Converter to = OpenConverter("UTF-8");
    UErrorCode status = U_ZERO_ERROR;
    ucnv_setToUCallBack(from.get(), ReplaceWithReplacementCharacter, nullptr, nullptr, nullptr, &status);

    // Most encodings that declare themselves in ASCII take about a byte of UTF-8 per byte; the
    // text grows where it takes more.
    std::string out(bytes.size() + bytes.size() / 2 + 16, '\0');
    std::array<UChar, 4096> pivot{};
    // Both pointers live across the rounds: when the output is full, units already decoded wait
    // between them.
    UChar* pivotSource = pivot.data();
    UChar* pivotTarget = pivot.data();
    const char* source = bytes.data();
    std::size_t written = 0;
    // Only the first round resets; a later reset would drop the converters' state and the waiting
    // units.
    for (bool reset = true;; reset = false) {
        // Worked out anew each round, since resize may move the buffer.
        char* target = out.data() + written;
        // ICU does nothing when handed a failure status, so the overflow of the last round must be
        // cleared.
        status = U_ZERO_ERROR;
        ucnv_convertEx(to.get(), from.get(), &target, out.data() + out.size(), &source, bytes.data() + bytes.size(),
                       pivot.data(), &pivotSource, &pivotTarget, pivot.data() + pivot.size(), reset, true, &status);
        written = static_cast<std::size_t>(target - out.data());
        if (status != U_BUFFER_OVERFLOW_ERROR) {
            break;
        }
        // A text of 100 bytes starts with room for 166, then 332; the 16 keeps the size above zero
        // for empty input, so doubling always grows it.
        out.resize(out.size() * 2);
    }
    if (status == U_MEMORY_ALLOCATION_ERROR) {
        throw std::bad_alloc();
    }
    if (U_FAILURE(status)) {
        throw std::runtime_error(std::string("ICU cannot convert from ") + canonicalName + ": " + u_errorName(status));
    }
    out.resize(written);
    return out;
}

}  // namespace platform
