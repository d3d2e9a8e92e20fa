#pragma once

#include <sys/stat.h>

#include <string>

namespace platform {

// Gives the new file open as `fd` what the file system holds about the file at `from`, whose
// status is `existing`: its owner where the system lets us give a file away (root only), else
// at least its group where we belong to it; its mode; and its extended attributes, which carry
// its ACLs (system.posix_acl_access) too. An attribute that may not be set here (another
// file system's, or one reserved to root) is left out rather than failing the save. Throws
// std::system_error when the mode cannot be set.
void CopyFileMetadata(const std::string& from, const struct stat& existing, int fd);

}  // namespace platform
