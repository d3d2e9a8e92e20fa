#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <system_error>

namespace platform {

struct AtomicWriteOptions {
    // Keep the file being replaced as "<name>~" (one generation), or where that name cannot be
    // had, in the state folder (NamePreviousVersion); the write fails when it can go to neither.
    bool keepBackup = false;
    // fsync the file and its folder; off only where a test or benchmark asks.
    bool sync = true;
    // Where the folder takes no new file but the file itself may be written (a shared folder),
    // rewrite it in place after keeping a copy of it (WriteFileInPlace) instead of failing; so
    // too a file with several hard links, which all keep naming it.
    bool rewriteInPlace = false;
};

// Writes `bytes` to `path` so that the path always names either the complete old file or the
// complete new one: a temporary file in the same folder, written, synced, renamed over the
// target, and the folder synced. A symbolic link is followed and its target replaced; an
// existing file keeps its owner where it may, its group, mode and extended attributes. An
// existing file that we may not write, or that is no regular file, is refused. On failure the
// old file is untouched, no temporary file is left, and std::system_error is thrown with the
// failing step's errno.
void WriteFileAtomically(const std::string& path, std::string_view bytes, const AtomicWriteOptions& options = {});

// Takes a file's content piece by piece, in order.
using ByteSink = std::function<void(std::string_view)>;

// The same, with the content made while it is written: `produce` hands it to the sink in pieces,
// which go straight into the temporary file, so the whole content is never held in memory. An
// exception from `produce` fails the write like a failing step: the old file stays untouched,
// no temporary file is left, and the exception goes on to the caller.
void WriteFileAtomically(const std::string& path, const std::function<void(const ByteSink&)>& produce,
                         const AtomicWriteOptions& options = {});

// The steps of WriteFileAtomically, in their order, for injecting faults. Name is the naming of
// the unnamed temporary file, through /proc: where it fails, a named temporary file is written
// instead and the write goes on. Backup fails the
// keeping of the old file as a whole. Link is the hard link that keeps it: refused with an
// errno by which file systems refuse links (EPERM, EMLINK, ENOTSUP, EXDEV), the backup becomes a
// copy and the write goes on; any other errno fails the write.
enum class AtomicFileStep { Create, Name, Write, Sync, Close, Backup, Link, Rename };

namespace testing {

// Makes every later WriteFileAtomically fail at `step` as if the system call there had set
// `errnoValue`, until ClearAtomicFileFault. For tests of disk faults that the test machine
// cannot produce (a run as root writes into read-only folders).
void SetAtomicFileFault(AtomicFileStep step, int errnoValue);
void ClearAtomicFileFault();

}  // namespace testing

}  // namespace platform
