#pragma once

#include <unistd.h>

#include <utility>

namespace platform {

// An open file descriptor that is closed with its holder.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : FFd(fd) {}
    FileDescriptor(FileDescriptor&& other) noexcept : FFd(std::exchange(other.FFd, -1)) {}
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    FileDescriptor& operator=(FileDescriptor&&) = delete;
    ~FileDescriptor() {
        if (FFd >= 0) {
            ::close(FFd);
        }
    }

    int Get() const { return FFd; }

private:
    int FFd;
};

}  // namespace platform
