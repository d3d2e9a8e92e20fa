#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/FileIdentity.h"

namespace platform {

// Which version of a file a program started from: its identity and a hash of its content, so
// that a file rewritten with the same size in the same clock tick still tells apart. A missing
// file (no identity) is a version of its own.
struct FileVersion {
    std::optional<FileIdentity> identity;
    std::uint64_t contentHash = 0;

    bool operator==(const FileVersion&) const = default;
};

// The file as it is now, read in blocks on several cores and never held whole, so that it costs
// an open neither the memory of a second copy nor much time. A file that changes while it is
// read is read again, a few times at most; throws std::system_error when it cannot be read, is
// not a regular file or will not hold still.
FileVersion ReadFileVersion(const std::string& path);

// A 64-bit hash of `bytes`, the same on every machine and run; fast enough for a whole register
// file after each load and save.
std::uint64_t ContentHash(std::string_view bytes);

}  // namespace platform
