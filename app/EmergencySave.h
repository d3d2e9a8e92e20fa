#pragma once

#include <ctime>
#include <string>

#include "register/Register.h"

namespace app {

// Where the program keeps the changes of a run that was ended before they were saved: the
// "unsaved" folder in the program's state folder.
std::string UnsavedCopyFolder();

// "NAME-YYYYMMDD-HHMMSS.xml": NAME is the register file's name without its extension, or
// "unbenannt" for a register that has no file yet. A second copy in the same second gets "-2"
// before the extension, a third "-3", and so on (`attempt` counts from 1).
std::string UnsavedCopyName(const std::string& fileName, const std::tm& localTime, int attempt = 1);

// Writes the whole register as a register file into `folder` (made when missing) under a name
// that no file there has yet, so no earlier copy and never the user's own file is replaced.
// Returns the copy's path; the save's errors go on to the caller.
std::string WriteUnsavedCopy(reg::Register& cds1, const std::string& fileName, const std::string& folder,
                             std::time_t now);

}  // namespace app
