#include "platform/InPlaceWrite.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>

#include "platform/ByteBuffer.h"
#include "platform/FileDescriptor.h"
#include "platform/PreviousVersion.h"
#include "platform/ReadFile.h"
#include "platform/SystemError.h"

namespace platform {

namespace {

// write() may accept fewer bytes than offered, so the loop drops the accepted part and offers the
// rest. A call that a signal interrupted before it wrote anything is repeated.
void WriteAll(int fd, std::string_view bytes, const std::string& path) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            FailWithErrno("Cannot write", path);
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
}

void Sync(int fd, const std::string& path) {
    while (::fsync(fd) != 0) {
        if (errno != EINTR) {
            FailWithErrno("Cannot sync", path);
        }
    }
}

}  // namespace

std::string WriteFileInPlace(const std::string& target, const std::function<void(const ByteSink&)>& produce,
                             bool sync) {
    // Opened before anything else, so that a file we may not write changes nothing anywhere;
    // not truncated yet, as the copy is still to be read.
    const int fd = ::open(target.c_str(), O_WRONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        FailWithErrno("Cannot open", target);
    }
    const FileDescriptor file(fd);
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        Fail(EACCES, "Not a regular file: " + target);
    }
    const ByteBuffer old = ReadFileBytes(target);
    const std::string copy = KeepPreviousVersion(target, info, old.View(), sync);

    try {
        if (::ftruncate(fd, 0) != 0) {
            FailWithErrno("Cannot truncate", target);
        }
        produce([fd, &target](std::string_view piece) { WriteAll(fd, piece, target); });
        if (sync) {
            Sync(fd, target);
        }
    } catch (...) {
        // Best effort: the copy holds the old content whatever happens here.
        if (::ftruncate(fd, 0) == 0 && ::pwrite(fd, old.Data(), old.Size(), 0) == static_cast<ssize_t>(old.Size())) {
            ::fsync(fd);
        }
        throw;
    }
    return copy;
}

}  // namespace platform
