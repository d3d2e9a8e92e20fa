/*
 * Walks UTF-8 text one sequence at a time, so that counting, cutting and checking share the
 * header's sequence rule.
 */
#include "platform/Utf8.h"

#include "platform/TextScan.h"

namespace platform {

std::size_t CharacterCount(std::string_view utf8) {
    std::size_t count = 0;
    for (std::size_t pos = 0; pos < utf8.size(); ++count) {
        // A byte that starts no sequence counts as one: "a", 0xFF, "b" gives 3.
        NextCodePoint(utf8, pos);
    }
    return count;
}

std::string_view FirstCharacters(std::string_view utf8, std::size_t count) {
    std::size_t pos = 0;
    for (std::size_t taken = 0; taken < count && pos < utf8.size(); ++taken) {
        NextCodePoint(utf8, pos);
    }
    // The view points into the caller's bytes.
    return utf8.substr(0, pos);
}

bool IsValidUtf8(std::string_view bytes) {
    const char* p = bytes.data();
    const char* const end = p + bytes.size();
    while ((p = SkipCommonText(p, end)) < end) {
        const std::size_t length = Utf8SequenceLength(p, end);
        if (length == 0) {
            return false;
        }
        p += length;
    }
    return true;
}

}  // namespace platform
