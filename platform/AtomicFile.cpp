#include "platform/AtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/InPlaceWrite.h"
#include "platform/PreviousVersion.h"
#include "platform/ReadFile.h"
#include "platform/SystemError.h"
#include "platform/TemporaryFile.h"

namespace platform {

namespace {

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
    // A file with more names than this one would lose them to a new file: every name is to see the
    // new version.
    if (exists && options.rewriteInPlace &&
        (existing.st_nlink > 1 ||
         (::faccessat(AT_FDCWD, FolderOf(target).c_str(), W_OK, AT_EACCESS) != 0 && errno == EACCES))) {
        WriteFileInPlace(target, produce, options.sync);
        return;
    }

    TemporaryFile temporary;
    temporary.Create(target, exists ? &existing : nullptr, target);
    bool wroteAny = false;
    // The disk is asked to start on what was written every few megabytes; a hint for each
    // small piece costs a system call that often waits for the disk's queue.
    constexpr std::size_t kWritebackStep = 8 << 20;
    std::size_t notStarted = 0;
    produce([&](std::string_view piece) {
        if (!piece.empty()) {
            temporary.Write(piece);
            notStarted += piece.size();
            if (options.sync && notStarted >= kWritebackStep) {
                temporary.StartWriteback(notStarted);
                notStarted = 0;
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
    // The new file is in place. The previous version takes its place as the backup, beside the
    // file or else in the state folder; where it can go to neither, the old file is put back,
    // since a save never loses the previous version.
    if (!backupLink.empty()) {
        try {
            NamePreviousVersion(backupLink, target, options.sync);
        } catch (...) {
            ::rename(backupLink.c_str(), target.c_str());
            throw;
        }
    }
    if (options.sync) {
        SyncFolder(FolderOf(target));
    }
}

}  // namespace platform
