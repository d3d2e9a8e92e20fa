#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "platform/AtomicFile.h"

namespace platform {

// True (with errno set) when a test asked this step of writing a file to fail.
bool FaultInjected(AtomicFileStep step);

// "/a/b.xml" gives "/a" and "b.xml"; a bare name lies in ".".
std::string FolderOf(const std::string& path);
std::string NameOf(const std::string& path);

// A hidden name next to `target` that no file has yet; long names are shortened so the result
// stays a valid name.
std::string TemporaryName(const std::string& target);

// Syncs a folder after a name in it changed. Best effort: some file systems refuse, and the
// change has happened either way.
void SyncFolder(const std::string& folder);

// A file being written in the folder of its future name, that is removed again unless it was
// given a name of its own. Unnamed where the system can make such a file (a kill before it is
// named leaves nothing behind), else under a hidden temporary name.
class TemporaryFile {
public:
    TemporaryFile() = default;
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;
    ~TemporaryFile();

    // `existing` is the status of the file at `existingPath`, whose owner, mode and attributes
    // the new file takes; null for none, when the file gets `mode`: the usual 0666 through the
    // umask, any other mode as given.
    void Create(const std::string& target, const struct stat* existing, const std::string& existingPath,
                mode_t mode = 0666);
    void Write(std::string_view bytes);
    // Asks the system to start writing the last `count` bytes to the disk now, so that a file
    // written in pieces is mostly on its way when Sync waits for all of it.
    void StartWriteback(std::size_t count);
    void Sync();
    void Close();
    // Hands the closed file over to the caller, who then removes or renames it.
    std::string Release();
    // Renames the closed file over `target`.
    void RenameTo(const std::string& target, AtomicFileStep step);
    // Gives the closed file the first of `names(1)`, `names(2)`, ... (paths in its folder) that
    // nothing there has yet, never replacing anything; returns it.
    std::string NameFreshly(const std::function<std::string(int attempt)>& names);

private:
    void CreateUnnamed();
    void GiveName();

    int FFd = -1;
    std::string FPath;
    std::string FTarget;
    std::size_t FWritten = 0;
};

// Writes what `produce` makes to a new file in `folder` (made when missing) under the first free
// name of `names` (file names, attempt counted from 1), with `mode`: under a temporary name,
// synced, then named, and the folder synced, so the name never shows a part of the content and
// never replaces a file. Returns the path; throws std::system_error.
std::string WriteNewFile(const std::string& folder, const std::function<std::string(int attempt)>& names,
                         const std::function<void(const ByteSink&)>& produce, mode_t mode);

}  // namespace platform
