#pragma once

#include <stdexcept>
#include <string>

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

}  // namespace reg
