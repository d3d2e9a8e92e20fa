#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/Utf8.h"

namespace reg {

// Every error the register reports; what() is the text the user sees.
class RegisterError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A load that ran out of memory, at whatever step.
inline RegisterError NotEnoughMemoryError(const std::string& fileName) {
    return RegisterError("File '" + fileName + "' is too large to read: not enough memory");
}

// A file that is no register file, for `fault` ("line 3: ...").
inline RegisterError NotARegisterError(const std::string& fileName, const std::string& fault) {
    return RegisterError("File '" + fileName + "' is not a register file: " + fault);
}

// At most 40 bytes of a value for an error text, in single quotes, cut before a character.
inline std::string Quoted(std::string_view value) {
    constexpr std::size_t kShown = 40;
    std::size_t cut = value.size();
    if (cut > kShown) {
        cut = kShown;
        while (cut > 0 && platform::IsContinuationByte(value[cut])) {
            --cut;
        }
    }
    std::string quoted;
    quoted.reserve(cut + 5);
    quoted += '\'';
    quoted.append(value.data(), cut);
    quoted.append(cut < value.size() ? std::string_view("...'") : std::string_view("'"));
    return quoted;
}

}  // namespace reg
