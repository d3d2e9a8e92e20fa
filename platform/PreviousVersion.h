#pragma once

#include <sys/stat.h>

#include <string>
#include <string_view>

namespace platform {

// Where the previous version of a file goes when it cannot be kept beside the file:
// "backups" in ProgramStateFolder().
std::string StateBackupFolder();

// How many copies of one file's previous versions StateBackupFolder() keeps.
constexpr int kKeptStateBackups = 20;

// Keeps `bytes`, the content of the file at `target` (whose status is `existing`), before the
// file is rewritten in place: as "<target>~" with the file's owner, mode and attributes where
// its folder lets us make one, else in StateBackupFolder() as "NAME-YYYYMMDD-HHMMSS.xml". Either
// is written under a temporary name, synced (with `sync`) and only then named. Returns the
// copy's path; throws std::system_error when neither can be written.
std::string KeepPreviousVersion(const std::string& target, const struct stat& existing, std::string_view bytes,
                                bool sync);

// After `target` has been replaced: gives `kept`, the replaced file under a temporary name
// beside it, the name "<target>~"; where that name cannot be had (too long, a folder, another
// user's file in a shared folder), copies it into StateBackupFolder() and removes it. Returns
// where the previous version is; throws std::system_error when it could go to neither, leaving
// `kept` as it was.
std::string NamePreviousVersion(const std::string& kept, const std::string& target, bool sync);

// Removes from `folder` the copies of `target` that StateBackupFolder() keeps, all but the
// newest `keep`. Other files there are left alone. Best effort: what cannot be removed stays.
void PruneStateBackups(const std::string& folder, const std::string& target, int keep = kKeptStateBackups);

}  // namespace platform
