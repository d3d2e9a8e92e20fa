#pragma once

#include <functional>
#include <string>

#include "platform/AtomicFile.h"

namespace platform {

// Rewrites the regular file `target` where it stands, for a folder that takes no new file or a
// file with more than one name: the old content is first kept as its previous version
// (KeepPreviousVersion: "<target>~", else a copy in the state folder), then the target is truncated,
// written with what `produce` makes, and synced (with `sync`). A failure before the target is
// touched changes nothing; a failure while it is written puts the old content back where it
// can; a kill meanwhile leaves the copy. Returns the copy's path; throws std::system_error.
std::string WriteFileInPlace(const std::string& target, const std::function<void(const ByteSink&)>& produce, bool sync);

}  // namespace platform
