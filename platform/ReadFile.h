#pragma once

#include <string>

#include "platform/ByteBuffer.h"

namespace platform {

// Reads a whole regular file into a ByteBuffer, which costs no clearing of memory and lets a
// parser work in place. Never waits for a writer (a FIFO) and reads no more than the size the
// file had when it was opened, so a device without end or a file that grows meanwhile cannot
// fill the memory. Anything but a regular file is refused. Throws std::system_error when the
// file cannot be opened or read, std::bad_alloc when its size does not fit in memory.
ByteBuffer ReadFileBytes(const std::string& path);

}  // namespace platform
