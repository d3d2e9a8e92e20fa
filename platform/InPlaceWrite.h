#pragma once

#include <functional>
#include <string>

#include "platform/AtomicFile.h"

namespace platform {

// The folder for the copies that WriteFileInPlace keeps: "backups" in ProgramStateFolder().
std::string InPlaceBackupFolder();

// Rewrites the regular file `target` where it stands, for a folder that takes no new file: the
// old content is first copied to a new file in InPlaceBackupFolder() named after the target and
// the time ("Beschluesse-20260301-141500.xml") and synced, then the target is truncated,
// written with what `produce` makes, and synced (with `sync`). A failure before the target is
// touched changes nothing; a failure while it is written puts the old content back where it
// can; a kill meanwhile leaves the copy. Returns the copy's path; throws std::system_error.
std::string WriteFileInPlace(const std::string& target, const std::function<void(const ByteSink&)>& produce, bool sync);

}  // namespace platform
