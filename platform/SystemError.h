#pragma once

#include <cerrno>
#include <string>
#include <system_error>

namespace platform {

// The file code's failures: std::system_error with the errno of the failing step.
[[noreturn]] inline void Fail(int error, const std::string& what) {
    throw std::system_error(error, std::generic_category(), what);
}

// Reads errno before anything else can change it; `path` must be a string that already exists.
[[noreturn]] inline void FailWithErrno(const char* action, const std::string& path) {
    const int error = errno;
    Fail(error, std::string(action) + " " + path);
}

}  // namespace platform
