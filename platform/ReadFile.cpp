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
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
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
    // One byte more than the size, so the read that finds the end needs no second buffer;
    // files of unknown size (pipes, /proc) grow the buffer as they go.
    const std::size_t expected = S_ISREG(info.st_mode) ? static_cast<std::size_t>(info.st_size) : 0;
    ByteBuffer data(expected > 0 ? expected + 1 : 64 * 1024);
    std::size_t used = 0;
    for (;;) {
        if (used == data.Size()) {
            data.Resize(data.Size() * 2);
        }
        const ssize_t count = ::read(fd, data.Data() + used, data.Size() - used);
        if (count < 0) {
            if (errno == EINTR) {
                continue;
            }
            FailWithErrno("Cannot read", path);
        }
        if (count == 0) {
            break;
        }
        used += static_cast<std::size_t>(count);
    }
    data.Resize(used);
    return data;
}

std::string ReadWholeFile(const std::string& path) {
    return std::string(ReadFileBytes(path).View());
}

}  // namespace platform
