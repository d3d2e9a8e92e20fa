#pragma once

#include <string>

namespace platform {

// Whether two paths name one existing file, through symbolic and hard links: the same device
// and inode. False when either cannot be looked up.
bool IsSameFile(const std::string& first, const std::string& second);

}  // namespace platform
