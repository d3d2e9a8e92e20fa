#pragma once

#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "register/Register.h"

namespace app {

// Where the program keeps the changes of a run that was ended before they were saved: the
// "unsaved" folder in the program's state folder.
std::string UnsavedCopyFolder();

// A folder that a copy may go to; outside the program's own folder the copy's name says what it
// is ("-ungesichert").
struct UnsavedCopyPlace {
    std::string folder;
    bool marked = false;
};

// The places tried in turn: UnsavedCopyFolder(), the register file's own folder (none for a
// register without a file), the home folder and the temporary folder.
std::vector<UnsavedCopyPlace> UnsavedCopyPlaces(const std::string& fileName);

// "NAME-YYYYMMDD-HHMMSS.xml", or "NAME-ungesichert-YYYYMMDD-HHMMSS.xml" when `marked`: NAME is
// the register file's name without its extension, or "unbenannt" for a register that has no file
// yet. A second copy in the same second gets "-2" before the extension, a third "-3", and so on
// (`attempt` counts from 1).
std::string UnsavedCopyName(const std::string& fileName, const std::tm& localTime, int attempt = 1,
                            bool marked = false);

// Writes the whole register as a register file into `place` (its folder made when missing)
// under a name that no entry there has yet, so no earlier copy and never the user's own file
// is replaced; written under a temporary name, synced, then named, and readable by the user
// alone. Returns the copy's path; the write's errors go on to the caller.
std::string WriteUnsavedCopy(reg::Register& cds1, const std::string& fileName, const UnsavedCopyPlace& place,
                             std::time_t now);

// What keeping a copy came to: the copy's path, or nothing; and why each place before it failed.
struct UnsavedCopyOutcome {
    std::optional<std::string> copy;
    std::vector<std::string> failures;
};

// Tries the places in turn until one takes the copy.
UnsavedCopyOutcome KeepUnsavedCopy(reg::Register& cds1, const std::string& fileName,
                                   const std::vector<UnsavedCopyPlace>& places, std::time_t now);

}  // namespace app
