#include "platform/ReadFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>

#include "platform/FileDescriptor.h"
#include "platform/SystemError.h"

namespace platform {

ByteBuffer ReadFileBytes(const std::string& path) {
    // Without O_NONBLOCK, opening a FIFO waits until someone writes to it.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        FailWithErrno("Cannot open", path);
    }
    const FileDescriptor file(fd);
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        FailWithErrno("Cannot read", path);
    }
    if (S_ISDIR(info.st_mode)) {
        Fail(EISDIR, "Cannot read " + path);
    }
    if (!S_ISREG(info.st_mode)) {
        Fail(EINVAL, "Not a regular file: " + path);
    }
    const auto size = static_cast<std::size_t>(info.st_size);
    ByteBuffer data(size);
    std::size_t used = 0;
    while (used < size) {
        const ssize_t count = ::read(fd, data.Data() + used, size - used);
        if (count < 0) {
            if (errno == EINTR) {
                continue;
            }
            FailWithErrno("Cannot read", path);
        }
        if (count == 0) {
            break;  // the file shrank while it was read
        }
        used += static_cast<std::size_t>(count);
    }
    data.Resize(used);
    return data;
}

}  // namespace platform
