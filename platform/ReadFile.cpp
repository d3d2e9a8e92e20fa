#include "platform/ReadFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstddef>

#include "platform/FileDescriptor.h"
#include "platform/ParallelChunks.h"
#include "platform/SystemError.h"

namespace platform {

namespace {

// Reads the file's bytes [begin, end) into the same place of `data`; returns where the file
// ended, `end` when it did not end before.
std::size_t ReadRange(int fd, char* data, std::size_t begin, std::size_t end, const std::string& path) {
    std::size_t at = begin;
    while (at < end) {
        const ssize_t count = ::pread(fd, data + at, end - at, static_cast<off_t>(at));
        if (count < 0) {
            if (errno == EINTR) {
                continue;
            }
            FailWithErrno("Cannot read", path);
        }
        if (count == 0) {
            break;
        }
        at += static_cast<std::size_t>(count);
    }
    return at;
}

}  // namespace

ByteBuffer ReadFileBytes(const std::string& path, const std::function<void(std::string_view start)>& checkStart) {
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
    if (checkStart) {
        std::array<char, kStartBytes> start;
        checkStart({start.data(), ReadRange(fd, start.data(), 0, std::min(size, start.size()), path)});
    }
    ByteBuffer data(size);
    // Most of a large read goes to the kernel handing out and clearing the buffer's pages, which
    // several cores do side by side, each reading a piece of the file into its own part.
    constexpr std::size_t kSmallestPiece = 4 << 20;
    // Where the file ended early, should it have shrunk while it was read: the bytes before it
    // are all read, those behind it are not the file's.
    std::atomic<std::size_t> shortAt = size;
    ForEachChunk(size, kSmallestPiece, [&](std::size_t begin, std::size_t end) {
        const std::size_t at = ReadRange(fd, data.Data(), begin, end, path);
        std::size_t known = shortAt.load();
        while (at < end && at < known && !shortAt.compare_exchange_weak(known, at)) {
        }
    });
    const std::size_t used = shortAt.load();
    data.Resize(used);
    return data;
}

}  // namespace platform
