#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

// Which version of a file a program started from: where it lies (device, inode), its size and
// modification time, and a hash of its content, so that a file rewritten with the same size in
// the same clock tick still tells apart. A missing file is a version of its own.
struct FileIdentity {
    bool exists = false;
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::uint64_t size = 0;
    std::int64_t modifiedNs = 0;
    std::uint64_t contentHash = 0;

    bool operator==(const FileIdentity&) const = default;
};

// The file as it is now, read in blocks on several cores and never held whole, so that it costs
// an open neither the memory of a second copy nor much time. A file that changes while it is
// read is read again, a few times at most; throws std::system_error when it cannot be read, is
// not a regular file or will not hold still.
FileIdentity IdentifyFile(const std::string& path);

// A 64-bit hash of `bytes`, the same on every machine and run; fast enough for a whole register
// file after each load and save.
std::uint64_t ContentHash(std::string_view bytes);

}  // namespace platform
