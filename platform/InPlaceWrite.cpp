/*
 * Overwrites an existing file through its own descriptor after saving the old bytes elsewhere.
 * WriteFileInPlace opens and checks the target, reads it whole into memory, has KeepCopy store
 * those bytes, and then truncates the target and streams the new content through WriteAll. The
 * order matters: KeepCopy can throw while the target is still whole. The old bytes stay in memory
 * to the end, so that a failed write can be undone from them.
 */
#include "platform/InPlaceWrite.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <string_view>

#include "platform/ByteBuffer.h"
#include "platform/FileDescriptor.h"
#include "platform/ReadFile.h"
#include "platform/StateFolder.h"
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

// "Beschluesse.xml" gives "Beschluesse", ".xml".
std::pair<std::string, std::string> StemAndExtension(const std::string& target) {
    const std::size_t slash = target.rfind('/');
    const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
    const std::size_t dot = name.rfind('.');
    // A leading dot marks a hidden file, not an extension: "/a/.profile" gives ".profile" and "",
    // while "a.tar.gz" gives "a.tar" and ".gz".
    if (dot == std::string::npos || dot == 0) {
        return {name, ""};
    }
    return {name.substr(0, dot), name.substr(dot)};
}

// Writes `bytes` to a new file in the backup folder and syncs it and the folder; returns its path.
std::string KeepCopy(const std::string& target, std::string_view bytes) {
    const std::string folder = InPlaceBackupFolder();
    MakeFolders(folder);
    const auto [stem, extension] = StemAndExtension(target);
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    // O_EXCL makes a taken name fail with EEXIST, so an earlier copy is not overwritten; the next
    // attempt number then goes into the name.
    for (int attempt = 1; attempt <= 100; ++attempt) {
        const std::string path = folder + "/" + StampedCopyName(stem, local, attempt, extension);
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST) {
                continue;
            }
            FailWithErrno("Cannot create", path);
        }
        const FileDescriptor copy(fd);
        // A copy that was not written and synced in full is removed, so that it cannot pass for a
        // complete one.
        try {
            WriteAll(fd, bytes, path);
            Sync(fd, path);
        } catch (...) {
            ::unlink(path.c_str());
            throw;
        }
        // The new name is an entry of the folder, which syncing the file alone need not store.
        // Failures here are ignored.
        const int folderFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (folderFd >= 0) {
            ::fsync(folderFd);
            ::close(folderFd);
        }
        return path;
    }
    Fail(EEXIST, "Cannot name a copy of " + target);
}

}  // namespace

std::string InPlaceBackupFolder() {
    return ProgramStateFolder() + "/backups";
}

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
    // Asked of the open descriptor, so the answer is about the very file that will be written.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        Fail(EACCES, "Not a regular file: " + target);
    }
    const ByteBuffer old = ReadFileBytes(target);
    const std::string copy = KeepCopy(target, old.View());

    try {
        if (::ftruncate(fd, 0) != 0) {
            FailWithErrno("Cannot truncate", target);
        }
        // Nothing was written through this descriptor yet, so its offset is 0 and the pieces
        // follow one another from the start of the file.
        produce([fd, &target](std::string_view piece) { WriteAll(fd, piece, target); });
        if (sync) {
            Sync(fd, target);
        }
    } catch (...) {
        // Best effort: the copy holds the old content whatever happens here.
        if (::ftruncate(fd, 0) == 0 && ::pwrite(fd, old.Data(), old.Size(), 0) == static_cast<ssize_t>(old.Size())) {
            ::fsync(fd);
        }
        // The restore names offset 0 itself, as the pieces written so far have moved the
        // descriptor's offset. The first error goes on to the caller whether or not the restore
        // worked.
        throw;
    }
    return copy;
}

}  // namespace platform
