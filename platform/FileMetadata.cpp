#include "platform/FileMetadata.h"

#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/SystemError.h"

namespace platform {

namespace {

// Calls `get(buffer, size)` (a listxattr or getxattr) until the buffer holds the whole answer;
// the attribute may grow between asking its size and reading it. Nothing on failure.
template <typename Get>
std::optional<std::vector<char>> ReadAttribute(Get get) {
    std::vector<char> buffer;
    for (int attempt = 0; attempt < 4; ++attempt) {
        const ssize_t size = get(nullptr, 0);
        if (size < 0) {
            return std::nullopt;
        }
        buffer.resize(static_cast<std::size_t>(size));
        const ssize_t got = get(buffer.data(), buffer.size());
        if (got >= 0) {
            buffer.resize(static_cast<std::size_t>(got));
            return buffer;
        }
        if (errno != ERANGE) {
            return std::nullopt;
        }
    }
    return std::nullopt;
}

void CopyExtendedAttributes(const std::string& from, int fd) {
    const char* const path = from.c_str();
    const std::vector<char> names = ReadAttribute([path](char* buffer, std::size_t size) {
                                        return ::listxattr(path, buffer, size);
                                    }).value_or(std::vector<char>());
    // Names end in a NUL each.
    for (std::size_t at = 0; at < names.size();) {
        const std::string_view name(names.data() + at);
        at += name.size() + 1;
        const std::optional<std::vector<char>> value = ReadAttribute(
            [path, &name](char* buffer, std::size_t size) { return ::getxattr(path, name.data(), buffer, size); });
        if (value) {
            [[maybe_unused]] const int ignored = ::fsetxattr(fd, name.data(), value->data(), value->size(), 0);
        }
    }
}

}  // namespace

void CopyFileMetadata(const std::string& from, const struct stat& existing, int fd) {
    if (existing.st_uid != geteuid() || existing.st_gid != getegid()) {
        // Giving the file away is root's; a member of the file's group may still give it that.
        if (::fchown(fd, existing.st_uid, existing.st_gid) != 0) {
            [[maybe_unused]] const int ignored = ::fchown(fd, static_cast<uid_t>(-1), existing.st_gid);
        }
    }
    // After fchown, which clears set-user-ID bits.
    if (::fchmod(fd, existing.st_mode & 07777) != 0) {
        FailWithErrno("Cannot set the permissions for", from);
    }
    CopyExtendedAttributes(from, fd);
}

}  // namespace platform
