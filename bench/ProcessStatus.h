#pragma once

#include <fstream>
#include <string>

namespace bench {

// A field of /proc/self/status in bytes ("VmHWM" is the peak resident size, "VmRSS" the
// current one); -1 where the field is missing.
inline long long StatusBytes(const std::string& field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(field + ":", 0) == 0) {
            return std::stoll(line.substr(field.size() + 1)) * 1024;
        }
    }
    return -1;
}

}  // namespace bench
