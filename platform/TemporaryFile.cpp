/*
 * Writes content to a file that does not show under its final name, then gives it that name in one
 * step. The calls go Create, Write as often as needed, Sync, Close, and then RenameTo, NameFreshly
 * or Release; WriteNewFile runs such a sequence for a new file. FFd and FPath carry the state
 * between them: a descriptor from 0 on is still to be closed, a path that is not empty is still to
 * be removed, and the destructor does whichever is left, so an exception at any step cleans up.
 */
#include "platform/TemporaryFile.h"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <random>
#include <utility>

#include "platform/FileMetadata.h"
#include "platform/StateFolder.h"
#include "platform/SystemError.h"

namespace platform {

namespace {

constexpr int kNoFault = -1;
// One fault at a time for the whole process: it stays set, failing every pass through its step,
// until it is cleared or replaced.
std::atomic<int> injectedStep{kNoFault};
std::atomic<int> injectedErrno{0};

// The counter tells names within the process apart, the seed processes that share a process id, as
// in separate containers on one folder. With 32-bit numbers the text is at most 1 + 3 * 8 + 4 = 29
// bytes, which fits the buffer.
std::string UniqueSuffix() {
    static std::atomic<unsigned> counter{0};
    static const unsigned seed = std::random_device{}();
    char text[40];
    std::snprintf(text, sizeof text, ".%x%x%x.tmp", static_cast<unsigned>(getpid()), seed,
                  counter.fetch_add(1, std::memory_order_relaxed));
    return text;
}

std::string DescriptorPath(int fd) {
    return "/proc/self/fd/" + std::to_string(fd);
}

// rename() that fails with EEXIST instead of replacing. Where the file system knows no such
// rename, a hard link and the removal of the old name do the same.
int RenameWithoutReplacing(const std::string& from, const std::string& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
        return 0;
    }
    if (errno != EINVAL && errno != ENOSYS) {
        return -1;
    }
    // link() refuses an existing `to` with EEXIST as well, so NameFreshly can go on to its next
    // name whichever way was taken.
    if (::link(from.c_str(), to.c_str()) != 0) {
        return -1;
    }
    ::unlink(from.c_str());
    return 0;
}

}  // namespace

bool FaultInjected(AtomicFileStep step) {
    if (injectedStep.load(std::memory_order_relaxed) != static_cast<int>(step)) {
        return false;
    }
    // Set as a failing system call would set it, so callers test this in front of the real call
    // and share one error path.
    errno = injectedErrno.load(std::memory_order_relaxed);
    return true;
}

std::string FolderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    // "/b.xml" lies in "/"; cutting at its slash would leave an empty path.
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string TemporaryName(const std::string& target) {
    // With the leading dot and the suffix of at most 29 bytes the name stays within 210 bytes,
    // below kMaxNameBytes.
    constexpr std::size_t kMaxBase = 180;
    std::string base = NameOf(target);
    if (base.size() > kMaxBase) {
        base.resize(kMaxBase);
    }
    return FolderOf(target) + "/." + base + UniqueSuffix();
}

void SyncFolder(const std::string& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// An unnamed file has no path to remove: it vanishes when its descriptor is closed.
TemporaryFile::~TemporaryFile() {
    if (FFd >= 0) {
        ::close(FFd);
    }
    if (!FPath.empty()) {
        ::unlink(FPath.c_str());
    }
}

void TemporaryFile::Create(const std::string& target, const struct stat* existing, const std::string& existingPath,
                           mode_t mode) {
    FTarget = target;
    // Leaves FFd at -1 when it cannot make such a file, which is what lets the loop below try a
    // named one.
    CreateUnnamed();
    constexpr int kAttempts = 100;
    for (int attempt = 0; FFd < 0 && attempt < kAttempts; ++attempt) {
        const std::string name = TemporaryName(target);
        if (FaultInjected(AtomicFileStep::Create)) {
            break;
        }
        // O_EXCL makes a taken name fail with EEXIST, a symbolic link included, so no other file
        // is ever opened here.
        const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd >= 0) {
            FFd = fd;
            FPath = name;
            break;
        }
        // Only a taken name is worth another try; any other errno is kept for the message below.
        if (errno != EEXIST) {
            break;
        }
    }
    if (FFd < 0) {
        FailWithErrno("Cannot create a temporary file for", target);
    }
    if (existing != nullptr) {
        CopyFileMetadata(existingPath, *existing, FFd);
    } else if (mode != 0666 && ::fchmod(FFd, mode) != 0) {
        // An unnamed file was made with 0666: a file that is to be ours alone is made so here.
        FailWithErrno("Cannot set the permissions for", target);
    }
}

void TemporaryFile::Write(std::string_view bytes) {
    const char* data = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        // write() may take fewer bytes than asked, so the loop moves on by what was taken: 10
        // bytes of which 4 go out leave 6 for the next round.
        const ssize_t written = FaultInjected(AtomicFileStep::Write) ? -1 : ::write(FFd, data, left);
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            // An unnamed file has no path yet, so the message names the target instead.
            FailWithErrno("Cannot write", FPath.empty() ? FTarget : FPath);
        }
        data += written;
        left -= static_cast<std::size_t>(written);
    }
    // An empty file still passes the write step, so a fault there is seen for it too.
    if (bytes.empty() && FaultInjected(AtomicFileStep::Write)) {
        FailWithErrno("Cannot write", FPath.empty() ? FTarget : FPath);
    }
    FWritten += bytes.size();
}

// The range ends at FWritten: with 3000 bytes written and a `count` of 1000 it starts at offset
// 2000. `count` must not exceed FWritten, or the unsigned difference wraps around.
void TemporaryFile::StartWriteback([[maybe_unused]] std::size_t count) {
    // Only a hint: Sync still gives the guarantee and reports any error.
#if defined(SYNC_FILE_RANGE_WRITE)
    ::sync_file_range(FFd, static_cast<off_t>(FWritten - count), static_cast<off_t>(count), SYNC_FILE_RANGE_WRITE);
#endif
}

void TemporaryFile::Sync() {
    int result;
    do {
        result = FaultInjected(AtomicFileStep::Sync) ? -1 : ::fsync(FFd);
    } while (result != 0 && errno == EINTR);
    if (result != 0) {
        FailWithErrno("Cannot sync", FPath.empty() ? FTarget : FPath);
    }
}

void TemporaryFile::Close() {
    // The name must come before the close: GiveName reaches the file through its open descriptor,
    // and closing it unnamed would lose the content.
    if (FPath.empty()) {
        GiveName();
    }
    const int fd = FFd;
    // Forgotten before the close, so that the destructor cannot close the same number again when
    // it may already belong to another file.
    FFd = -1;
    if (FaultInjected(AtomicFileStep::Close)) {
        // The real close below may change errno, so the injected value is saved first.
        const int error = errno;
        ::close(fd);
        Fail(error, "Cannot close " + FPath);
    }
    // On Linux the descriptor is released even when close reports EINTR.
    if (::close(fd) != 0 && errno != EINTR) {
        FailWithErrno("Cannot close", FPath);
    }
}

std::string TemporaryFile::Release() {
    // Leaves FPath surely empty, which a plain move does not promise; the destructor then removes
    // nothing.
    return std::exchange(FPath, std::string());
}

void TemporaryFile::RenameTo(const std::string& target, AtomicFileStep step) {
    // On failure FPath is kept, so the destructor still removes the temporary file.
    if (FaultInjected(step) || ::rename(FPath.c_str(), target.c_str()) != 0) {
        FailWithErrno("Cannot rename", FPath);
    }
    FPath.clear();
}

std::string TemporaryFile::NameFreshly(const std::function<std::string(int attempt)>& names) {
    constexpr int kAttempts = 1000;
    for (int attempt = 1; attempt <= kAttempts; ++attempt) {
        const std::string name = names(attempt);
        if (FaultInjected(AtomicFileStep::Rename)) {
            FailWithErrno("Cannot create", name);
        }
        if (RenameWithoutReplacing(FPath, name) == 0) {
            FPath.clear();
            return name;
        }
        // Only a taken name leads to the next attempt: with names(1) and names(2) taken, the file
        // becomes names(3).
        if (errno != EEXIST) {
            FailWithErrno("Cannot create", name);
        }
    }
    Fail(EEXIST, "Cannot create " + names(kAttempts));
}

void TemporaryFile::CreateUnnamed() {
#if defined(O_TMPFILE)
    if (!FaultInjected(AtomicFileStep::Create)) {
        const int fd = ::open(FolderOf(FTarget).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
        // It is named through /proc, which a sandbox or an early boot may lack.
        struct stat named {};
        // Tries the path that GiveName will need while falling back to a named file is still
        // possible; after the content is written it would be too late.
        if (fd >= 0 && !FaultInjected(AtomicFileStep::Name) && ::stat(DescriptorPath(fd).c_str(), &named) == 0) {
            FFd = fd;
        } else if (fd >= 0) {
            ::close(fd);
        }
    }
#endif
}

// Links the unnamed file into the folder under a temporary name, just before it is renamed into
// place.
void TemporaryFile::GiveName() {
    const std::string descriptor = DescriptorPath(FFd);
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string name = TemporaryName(FTarget);
        // The /proc entry is a symbolic link; AT_SYMLINK_FOLLOW makes linkat link the open file
        // behind it and not the entry itself.
        if (::linkat(AT_FDCWD, descriptor.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
            FPath = name;
            return;
        }
        if (errno != EEXIST) {
            break;
        }
    }
    const int error = errno;
    ::close(std::exchange(FFd, -1));
    Fail(error, "Cannot create a temporary file for " + FTarget);
}

std::string WriteNewFile(const std::string& folder, const std::function<std::string(int attempt)>& names,
                         const std::function<void(const ByteSink&)>& produce, mode_t mode) {
    MakeFolders(folder);
    TemporaryFile file;
    // names(1) only lends its text to the temporary name; whether it is free is decided in
    // NameFreshly.
    file.Create(folder + "/" + names(1), nullptr, "", mode);
    produce([&file](std::string_view piece) { file.Write(piece); });
    file.Sync();
    file.Close();
    const std::string path = file.NameFreshly([&](int attempt) { return folder + "/" + names(attempt); });
    SyncFolder(folder);
    return path;
}

namespace testing {

void SetAtomicFileFault(AtomicFileStep step, int errnoValue) {
    injectedErrno.store(errnoValue, std::memory_order_relaxed);
    injectedStep.store(static_cast<int>(step), std::memory_order_relaxed);
}

void ClearAtomicFileFault() {
    // The errno value may stay, as FaultInjected reads it only after a step has matched.
    injectedStep.store(kNoFault, std::memory_order_relaxed);
}

}  // namespace testing

}  // namespace platform
