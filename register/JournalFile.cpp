#include "register/JournalFile.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <utility>

#include "platform/FileIdentity.h"
#include "platform/FileVersion.h"
#include "platform/StateFolder.h"
#include "platform/SystemError.h"

namespace reg {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kExtension = ".journal";
constexpr std::string_view kMakingPrefix = ".making-";
// A journal is locked within microseconds of being made and renamed once its header is synced;
// one older than this that nobody holds was left by a program that ended in between.
constexpr std::int64_t kMakingLeftAfterSeconds = 600;
// Far more than any header needs: a path, a file's identity and a hash.
constexpr std::size_t kHeaderBytes = 65536;

// "<name>-<hash of the key>-": every journal of one register file begins so.
std::string NamePrefix(const std::string& key) {
    std::string stem = fs::path(key).stem().string();
    if (stem.empty()) {
        stem = "unbenannt";
    }
    char hash[24];
    std::snprintf(hash, sizeof hash, "-%016llx-", static_cast<unsigned long long>(platform::ContentHash(key)));
    return stem + hash;
}

void WriteAll(int fd, std::string_view bytes, const std::string& path) {
    while (!bytes.empty()) {
        const ssize_t written = write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            platform::FailWithErrno("write", path);
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
}

void SyncFolder(const std::string& folder) {
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        platform::FailWithErrno("open", folder);
    }
    const int synced = fsync(fd);
    const int error = errno;
    close(fd);
    if (synced != 0) {
        platform::Fail(error, "fsync " + folder);
    }
}

std::string ReadWhole(int fd, const std::string& path) {
    std::string bytes;
    char buffer[65536];
    for (;;) {
        const ssize_t got = read(fd, buffer, sizeof buffer);
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            platform::FailWithErrno("read", path);
        }
        if (got == 0) {
            return bytes;
        }
        bytes.append(buffer, static_cast<std::size_t>(got));
    }
}

// Whether the journal at `path` starts from the file whose identity is `identity`; its header
// is read without taking the journal, which the program that made it may still hold.
bool StartsFromFile(const std::string& path, const platform::FileIdentity& identity) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) {
        return false;
    }
    std::string bytes(kHeaderBytes, '\0');
    const ssize_t got = pread(fd, bytes.data(), bytes.size(), 0);
    close(fd);
    if (got <= 0) {
        return false;
    }
    bytes.resize(static_cast<std::size_t>(got));
    const std::optional<JournalContent> content = DecodeJournal(bytes);
    return content && content->header.version.identity == identity;
}

// Removes a half-made journal that its program left, never one that is being made: it must be
// old (looked at before the lock is tried, so that the lock never keeps a new one's maker from
// taking it), nobody may hold it, and the name must still be this file.
void RemoveIfLeftHalfMade(const std::string& path) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) {
        return;
    }
    struct stat held {};
    struct stat named {};
    const std::int64_t now =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
    if (fstat(fd, &held) == 0 && S_ISREG(held.st_mode) && now - held.st_mtim.tv_sec >= kMakingLeftAfterSeconds &&
        flock(fd, LOCK_EX | LOCK_NB) == 0 && lstat(path.c_str(), &named) == 0 && held.st_ino == named.st_ino &&
        held.st_dev == named.st_dev) {
        unlink(path.c_str());  // what stays is tried again at the next look
    }
    close(fd);
}

}  // namespace

std::string JournalKey(const std::string& fileName) {
    if (fileName.empty()) {
        return {};
    }
    // As the system resolves the path, links followed before "..", so that every path to one file
    // names the same journals; a file not there yet by its resolved folder and its name.
    std::error_code error;
    const fs::path absolute = fs::absolute(fileName, error);
    if (error) {
        return fileName;
    }
    const fs::path resolved = fs::weakly_canonical(absolute, error);
    return error ? absolute.string() : resolved.string();
}

JournalFile::JournalFile(int fd, std::string path, std::size_t length)
    : FFd(fd), FPath(std::move(path)), FLength(length) {}

JournalFile::JournalFile(JournalFile&& other) noexcept
    : FFd(std::exchange(other.FFd, -1)), FPath(std::move(other.FPath)), FLength(other.FLength) {}

JournalFile& JournalFile::operator=(JournalFile&& other) noexcept {
    if (this != &other) {
        Close();
        FFd = std::exchange(other.FFd, -1);
        FPath = std::move(other.FPath);
        FLength = other.FLength;
    }
    return *this;
}

JournalFile::~JournalFile() {
    Close();
}

void JournalFile::Close() {
    if (FFd >= 0) {
        close(FFd);
        FFd = -1;
    }
}

JournalFile JournalFile::Create(const std::string& folder, const JournalHeader& header) {
    platform::MakeFolders(folder);
    std::string making = (fs::path(folder) / (std::string(kMakingPrefix) + "XXXXXX")).string();
    const int fd = mkostemp(making.data(), O_CLOEXEC);
    if (fd < 0) {
        platform::FailWithErrno("mkstemp", making);
    }
    JournalFile journal(fd, making, 0);
    try {
        if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
            platform::FailWithErrno("flock", making);
        }
        const std::string bytes = EncodeJournalHeader(header);
        WriteAll(fd, bytes, making);
        if (fdatasync(fd) != 0) {
            platform::FailWithErrno("fdatasync", making);
        }
        journal.FLength = bytes.size();
        const std::string prefix = NamePrefix(header.fileName);
        for (int attempt = 1;; ++attempt) {
            const std::string name =
                (fs::path(folder) / (prefix + std::to_string(attempt) + std::string(kExtension))).string();
            if (renameat2(AT_FDCWD, making.c_str(), AT_FDCWD, name.c_str(), RENAME_NOREPLACE) == 0) {
                journal.FPath = name;
                break;
            }
            if (errno != EEXIST) {
                platform::FailWithErrno("rename", making);
            }
        }
        SyncFolder(folder);
    } catch (...) {
        unlink(journal.FPath.c_str());
        throw;
    }
    return journal;
}

void JournalFile::Append(const JournalEntry& entry) {
    const std::string bytes = EncodeJournalEntry(entry);
    try {
        WriteAll(FFd, bytes, FPath);
        if (fdatasync(FFd) != 0) {
            platform::FailWithErrno("fdatasync", FPath);
        }
    } catch (...) {
        // A torn entry would be skipped on reading anyway; cutting it keeps later appends readable.
        if (ftruncate(FFd, static_cast<off_t>(FLength)) == 0) {
            lseek(FFd, 0, SEEK_END);
        }
        throw;
    }
    FLength += bytes.size();
}

void JournalFile::Remove() {
    if (FFd < 0) {
        return;
    }
    // Unlinked while still locked, so no other program takes it up in between.
    const int removed = unlink(FPath.c_str());
    const int error = errno;
    Close();
    if (removed != 0 && error != ENOENT) {
        platform::Fail(error, "unlink " + FPath);
    }
}

std::vector<LeftJournal> FindLeftJournals(const std::string& folder, const std::string& fileName) {
    const std::string key = JournalKey(fileName);
    const std::string prefix = NamePrefix(key);
    // A second name of the file (a hard link) keys journals of its own; those that start from the
    // file as it is now are its journals all the same.
    const std::optional<platform::FileIdentity> identity = key.empty() ? std::nullopt : platform::IdentityOf(key);
    std::vector<std::pair<std::string, struct stat>> candidates;
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, error)) {
        const std::string name = entry.path().filename().string();
        if (name.starts_with(kMakingPrefix)) {
            RemoveIfLeftHalfMade(entry.path().string());
            continue;
        }
        struct stat status {};
        if (!name.ends_with(kExtension) || lstat(entry.path().c_str(), &status) != 0 || !S_ISREG(status.st_mode)) {
            continue;
        }
        if (name.starts_with(prefix) || (identity && StartsFromFile(entry.path().string(), *identity))) {
            candidates.emplace_back(entry.path().string(), status);
        }
    }
    std::sort(candidates.begin(), candidates.end(), [](const auto& a, const auto& b) {
        return std::pair(a.second.st_mtim.tv_sec, a.second.st_mtim.tv_nsec) <
               std::pair(b.second.st_mtim.tv_sec, b.second.st_mtim.tv_nsec);
    });

    std::vector<LeftJournal> found;
    for (const auto& [path, status] : candidates) {
        const int fd = open(path.c_str(), O_RDWR | O_APPEND | O_CLOEXEC | O_NOFOLLOW);
        if (fd < 0) {
            continue;
        }
        JournalFile file(fd, path, 0);
        struct stat held {};
        struct stat named {};
        // Held by a running program, or removed or replaced by one between the listing and the lock.
        if (flock(fd, LOCK_EX | LOCK_NB) != 0 || fstat(fd, &held) != 0 || stat(path.c_str(), &named) != 0 ||
            held.st_ino != named.st_ino || held.st_dev != named.st_dev) {
            continue;
        }
        std::optional<JournalContent> content = DecodeJournal(ReadWhole(fd, path));
        if (content && content->header.fileName != key && !(identity && content->header.version.identity == identity)) {
            continue;  // another file whose name hashes alike
        }
        if (content && content->wholeLength < static_cast<std::size_t>(held.st_size) &&
            ftruncate(fd, static_cast<off_t>(content->wholeLength)) != 0) {
            platform::FailWithErrno("ftruncate", path);
        }
        file.FLength = content ? content->wholeLength : 0;
        found.push_back({std::move(file), std::move(content)});
    }
    return found;
}

}  // namespace reg
