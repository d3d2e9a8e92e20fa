#pragma once

#include <string>

#include "platform/ByteBuffer.h"

namespace platform {

// Reads a whole file; throws std::system_error when it cannot be opened or read.
std::string ReadWholeFile(const std::string& path);
// The same into a ByteBuffer, which costs no clearing of memory and lets a parser work in place.
ByteBuffer ReadFileBytes(const std::string& path);

}  // namespace platform
