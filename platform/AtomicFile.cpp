#include "platform/AtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <random>
#include <utility>

#include "platform/FileMetadata.h"
#include "platform/InPlaceWrite.h"
#include "platform/ReadFile.h"
#include "platform/SystemError.h"

namespace platform {

namespace {

constexpr int kNoFault = -1;
std::atomic<int> injectedStep{kNoFault};
std::atomic<int> injectedErrno{0};

// True (with errno set) when a test asked this step to fail.
bool FaultInjected(AtomicFileStep step) {
    if (injectedStep.load(std::memory_order_relaxed) != static_cast<int>(step)) {
        return false;
    }
    errno = injectedErrno.load(std::memory_order_relaxed);
    return true;
}

std::string FolderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Follows symbolic links to the path that is finally replaced, so the links stay links. A
// dangling link resolves to the path it names, which is then created.
std::string ResolveLinks(const std::string& path) {
    constexpr int kMaxLinks = 40;  // the kernel's own limit for a path lookup
    std::string current = path;
    for (int hops = 0; hops < kMaxLinks; ++hops) {
        struct stat info {};
        if (lstat(current.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) {
            return current;
        }
        std::string target(static_cast<std::size_t>(info.st_size > 0 ? info.st_size : 255) + 1, '\0');
        ssize_t length;
        while ((length = readlink(current.c_str(), target.data(), target.size())) ==
               static_cast<ssize_t>(target.size())) {
            target.resize(target.size() * 2);  // the link changed under us and grew
        }
        if (length < 0) {
            FailWithErrno("Cannot read link", current);
        }
        target.resize(static_cast<std::size_t>(length));
        current = target.starts_with('/') ? target : FolderOf(current) + "/" + target;
    }
    Fail(ELOOP, "Cannot resolve " + path);
}

std::string UniqueSuffix() {
    static std::atomic<unsigned> counter{0};
    static const unsigned seed = std::random_device{}();
    char text[40];
    std::snprintf(text, sizeof text, ".%x%x%x.tmp", static_cast<unsigned>(getpid()), seed,
                  counter.fetch_add(1, std::memory_order_relaxed));
    return text;
}

// A hidden name next to `target`; long names are shortened so the result stays a valid name.
std::string TemporaryName(const std::string& target) {
    constexpr std::size_t kMaxBase = 180;
    std::string base = NameOf(target);
    if (base.size() > kMaxBase) {
        base.resize(kMaxBase);
    }
    return FolderOf(target) + "/." + base + UniqueSuffix();
}

// A temporary file that is removed again unless it was renamed into place.
class TemporaryFile {
public:
    TemporaryFile() = default;
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;
    ~TemporaryFile() {
        if (FFd >= 0) {
            ::close(FFd);
        }
        if (!FPath.empty()) {
            ::unlink(FPath.c_str());
        }
    }

    // `existing` is the status of the file at `existingPath`, whose owner, mode and attributes
    // the new file takes; null for none.
    void Create(const std::string& target, const struct stat* existing, const std::string& existingPath) {
        FTarget = target;
        CreateUnnamed();
        constexpr int kAttempts = 100;
        for (int attempt = 0; FFd < 0 && attempt < kAttempts; ++attempt) {
            const std::string name = TemporaryName(target);
            if (FaultInjected(AtomicFileStep::Create)) {
                break;
            }
            // 0666 goes through the umask, as for any newly created file.
            const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            if (fd >= 0) {
                FFd = fd;
                FPath = name;
                break;
            }
            if (errno != EEXIST) {
                break;
            }
        }
        if (FFd < 0) {
            FailWithErrno("Cannot create a temporary file for", target);
        }
        if (existing != nullptr) {
            CopyFileMetadata(existingPath, *existing, FFd);
        }
    }

    void Write(std::string_view bytes) {
        const char* data = bytes.data();
        std::size_t left = bytes.size();
        while (left > 0) {
            const ssize_t written = FaultInjected(AtomicFileStep::Write) ? -1 : ::write(FFd, data, left);
            if (written < 0) {
                if (errno == EINTR) {
                    continue;
                }
                FailWithErrno("Cannot write", FPath);
            }
            data += written;
            left -= static_cast<std::size_t>(written);
        }
        // An empty file still passes the write step, so a fault there is seen for it too.
        if (bytes.empty() && FaultInjected(AtomicFileStep::Write)) {
            FailWithErrno("Cannot write", FPath);
        }
        FWritten += bytes.size();
    }

    // Asks the system to start writing the last `count` bytes to the disk now, so that a file
    // written in pieces is mostly on its way when Sync waits for all of it. Only a hint: Sync
    // still gives the guarantee and reports any error, so its own result does not matter.
    void StartWriteback([[maybe_unused]] std::size_t count) {
#if defined(SYNC_FILE_RANGE_WRITE)
        ::sync_file_range(FFd, static_cast<off_t>(FWritten - count), static_cast<off_t>(count), SYNC_FILE_RANGE_WRITE);
#endif
    }

    void Sync() {
        int result;
        do {
            result = FaultInjected(AtomicFileStep::Sync) ? -1 : ::fsync(FFd);
        } while (result != 0 && errno == EINTR);
        if (result != 0) {
            FailWithErrno("Cannot sync", FPath);
        }
    }

    void Close() {
        if (FPath.empty()) {
            GiveName();
        }
        const int fd = FFd;
        FFd = -1;
        if (FaultInjected(AtomicFileStep::Close)) {
            const int error = errno;
            ::close(fd);
            Fail(error, "Cannot close " + FPath);
        }
        // On Linux the descriptor is released even when close reports EINTR.
        if (::close(fd) != 0 && errno != EINTR) {
            FailWithErrno("Cannot close", FPath);
        }
    }

    // Hands the closed file over to the caller, who then removes or renames it.
    std::string Release() {
        return std::exchange(FPath, std::string());
    }

    void RenameTo(const std::string& target, AtomicFileStep step) {
        if (FaultInjected(step) || ::rename(FPath.c_str(), target.c_str()) != 0) {
            FailWithErrno("Cannot rename", FPath);
        }
        FPath.clear();
    }

private:
    // A file without a name in the target's folder: a save killed before it is named leaves
    // nothing behind. Where the file system cannot make one, the named way is taken.
    void CreateUnnamed() {
#if defined(O_TMPFILE)
        if (!FaultInjected(AtomicFileStep::Create)) {
            const int fd = ::open(FolderOf(FTarget).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
            // It is named through /proc, which a sandbox or an early boot may lack.
            struct stat named {};
            if (fd >= 0 && !FaultInjected(AtomicFileStep::Name) && ::stat(DescriptorPath(fd).c_str(), &named) == 0) {
                FFd = fd;
            } else if (fd >= 0) {
                ::close(fd);
            }
        }
#endif
    }

    // Links the unnamed file into the folder under a temporary name, just before it is renamed
    // into place.
    void GiveName() {
        const std::string descriptor = DescriptorPath(FFd);
        for (int attempt = 0; attempt < 100; ++attempt) {
            const std::string name = TemporaryName(FTarget);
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

    static std::string DescriptorPath(int fd) {
        return "/proc/self/fd/" + std::to_string(fd);
    }

    int FFd = -1;
    std::string FPath;
    std::string FTarget;
    std::size_t FWritten = 0;
};

void SyncFolder(const std::string& folder) {
    // The rename has happened; a folder that cannot be synced (some file systems refuse) does not
    // undo it, so this is best effort.
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// A second name for the file about to be replaced, made before the rename and moved to
// "<target>~" after it, so a failed save leaves an older backup as it was. A hard link where
// the file system allows one (no copying; the old file stays exactly as it was), else a copy.
// Returns the temporary name, or throws.
std::string PrepareBackup(const std::string& target, const struct stat& existing, bool sync) {
    const std::string backup = target + "~";
    if (FaultInjected(AtomicFileStep::Backup)) {
        FailWithErrno("Cannot keep a backup of", target);
    }
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string link = TemporaryName(backup);
        if (!FaultInjected(AtomicFileStep::Link) && ::link(target.c_str(), link.c_str()) == 0) {
            return link;
        }
        if (errno != EEXIST) {
            break;
        }
    }
    // File systems without hard links (FAT, some network shares) refuse with one of these.
    if (errno != EPERM && errno != EMLINK && errno != ENOTSUP && errno != EOPNOTSUPP && errno != EXDEV) {
        FailWithErrno("Cannot keep a backup of", target);
    }
    const ByteBuffer bytes = ReadFileBytes(target);
    TemporaryFile copy;
    copy.Create(backup, &existing, target);
    copy.Write(bytes.View());
    if (sync) {
        copy.Sync();
    }
    copy.Close();
    return copy.Release();
}

}  // namespace

void WriteFileAtomically(const std::string& path, std::string_view bytes, const AtomicWriteOptions& options) {
    WriteFileAtomically(
        path, [bytes](const ByteSink& sink) { sink(bytes); }, options);
}

void WriteFileAtomically(const std::string& path, const std::function<void(const ByteSink&)>& produce,
                         const AtomicWriteOptions& options) {
    if (path.empty()) {
        Fail(ENOENT, "Cannot write a file without a name");
    }
    const std::string target = ResolveLinks(path);
    struct stat existing {};
    const bool exists = ::stat(target.c_str(), &existing) == 0;
    if (!exists && errno != ENOENT) {
        FailWithErrno("Cannot write", path);
    }
    if (exists && S_ISDIR(existing.st_mode)) {
        Fail(EISDIR, "Cannot write " + path);
    }
    // Replacing a FIFO, a device or a socket by a file would remove the node.
    if (exists && !S_ISREG(existing.st_mode)) {
        Fail(EACCES, "Not a regular file: " + path);
    }
    // The folder may let us replace a file that we may not write: one made read-only, or
    // another's in a folder that all may write.
    if (exists && ::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0) {
        FailWithErrno("Cannot write", path);
    }
    if (exists && options.rewriteInPlace && ::faccessat(AT_FDCWD, FolderOf(target).c_str(), W_OK, AT_EACCESS) != 0 &&
        errno == EACCES) {
        WriteFileInPlace(target, produce, options.sync);
        return;
    }

    TemporaryFile temporary;
    temporary.Create(target, exists ? &existing : nullptr, target);
    bool wroteAny = false;
    produce([&temporary, &wroteAny, &options](std::string_view piece) {
        if (!piece.empty()) {
            temporary.Write(piece);
            if (options.sync) {
                temporary.StartWriteback(piece.size());
            }
            wroteAny = true;
        }
    });
    if (!wroteAny) {
        temporary.Write({});  // an empty file passes the write step as well
    }
    if (options.sync) {
        temporary.Sync();
    }
    temporary.Close();
    std::string backupLink;
    if (options.keepBackup && exists && S_ISREG(existing.st_mode)) {
        backupLink = PrepareBackup(target, existing, options.sync);
    }
    try {
        temporary.RenameTo(target, AtomicFileStep::Rename);
    } catch (...) {
        if (!backupLink.empty()) {
            ::unlink(backupLink.c_str());
        }
        throw;
    }
    // The new file is in place: the save has succeeded. A backup that cannot take its name now
    // is dropped rather than reported as a failed save.
    if (!backupLink.empty() && ::rename(backupLink.c_str(), (target + "~").c_str()) != 0) {
        ::unlink(backupLink.c_str());
    }
    if (options.sync) {
        SyncFolder(FolderOf(target));
    }
}

namespace testing {

void SetAtomicFileFault(AtomicFileStep step, int errnoValue) {
    injectedErrno.store(errnoValue, std::memory_order_relaxed);
    injectedStep.store(static_cast<int>(step), std::memory_order_relaxed);
}

void ClearAtomicFileFault() {
    injectedStep.store(kNoFault, std::memory_order_relaxed);
}

}  // namespace testing

}  // namespace platform
