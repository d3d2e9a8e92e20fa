#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <optional>
#include <string>

namespace platform {

// What tells one version of a file from another without reading it, as editors compare it: the
// file (device and inode), its size and its modification time to the nanosecond. Another
// program's save gives a new inode or a new time; a rewrite in place a new time or size.
struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::int64_t size = 0;
    std::int64_t modifiedSeconds = 0;
    std::int64_t modifiedNanoseconds = 0;

    static FileIdentity Of(const struct stat& status);
    // The same file, whatever its content: device and inode.
    bool SameFileAs(const FileIdentity& other) const { return device == other.device && inode == other.inode; }
    bool operator==(const FileIdentity&) const = default;
};

// The identity of the file that `path` names, links followed; nothing when there is none (or
// it cannot be looked at).
std::optional<FileIdentity> IdentityOf(const std::string& path);

// Whether two paths name one existing file, through symbolic and hard links. False when either
// cannot be looked up.
bool IsSameFile(const std::string& first, const std::string& second);

}  // namespace platform
