#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "platform/ByteBuffer.h"

namespace platform {

// Reads a whole regular file into a ByteBuffer, which costs no clearing of memory and lets a
// parser work in place. Never waits for a writer (a FIFO) and reads no more than the size the
// file had when it was opened, so a device without end or a file that grows meanwhile cannot
// fill the memory. Anything but a regular file is refused. Throws std::system_error when the
// file cannot be opened or read, std::bad_alloc when its size does not fit in memory.
//
// `checkStart`, when given, sees the file's first bytes (up to kStartBytes) before the rest is
// read or room is made for it; what it throws ends the read, so a file that shows by its
// beginning that it is not what is wanted costs nothing whatever its size.
inline constexpr std::size_t kStartBytes = 4096;
ByteBuffer ReadFileBytes(const std::string& path,
                         const std::function<void(std::string_view start)>& checkStart = nullptr);

}  // namespace platform
