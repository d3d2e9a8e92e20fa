#pragma once

#include <stdexcept>
#include <string>

namespace reg {

// Every error the register reports; what() is the text the user sees.
class RegisterError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace reg
