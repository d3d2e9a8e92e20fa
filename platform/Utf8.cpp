#include "platform/Utf8.h"

namespace platform {

std::size_t CharacterCount(std::string_view utf8) {
    std::size_t count = 0;
    for (std::size_t pos = 0; pos < utf8.size(); ++count) {
        NextCodePoint(utf8, pos);
    }
    return count;
}

std::string_view FirstCharacters(std::string_view utf8, std::size_t count) {
    std::size_t pos = 0;
    for (std::size_t taken = 0; taken < count && pos < utf8.size(); ++taken) {
        NextCodePoint(utf8, pos);
    }
    return utf8.substr(0, pos);
}

bool IsValidUtf8(std::string_view bytes) {
    for (std::size_t pos = 0; pos < bytes.size();) {
        if (NextCodePoint(bytes, pos) == kInvalidCodePoint) {
            return false;
        }
    }
    return true;
}

}  // namespace platform
