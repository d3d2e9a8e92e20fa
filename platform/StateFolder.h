#pragma once

#include <cstddef>
#include <ctime>
#include <string>

namespace platform {

// The user's home folder: `home` ($HOME) unless unset or empty, else from the user database.
std::string HomeFolder(const char* home);
std::string HomeFolder();  // from the environment

// The program's own folder for what it keeps between runs that is neither settings nor the
// user's documents: $XDG_STATE_HOME/kolvaro. An unset, empty or relative XDG_STATE_HOME means
// "$HOME/.local/state"; without HOME the home folder comes from the user database.
std::string ProgramStateFolder(const char* xdgStateHome, const char* home);
std::string ProgramStateFolder();  // from the environment

// Makes `folder` with every missing parent; the new folders are the user's alone (0700), since
// what goes there is the user's data. Throws std::system_error when a folder cannot be made.
void MakeFolders(const std::string& folder);

// The longest file name that the file systems we write to take, in bytes.
constexpr std::size_t kMaxNameBytes = 255;

// `stem` cut (at a character) so that `suffixBytes` more still make a valid name.
std::string ShortenedStem(const std::string& stem, std::size_t suffixBytes);

// The name of a copy kept in the state folder: "Beschluesse", 1 March 2026 14:15:00, attempt 2 and
// ".xml" give "Beschluesse-20260301-141500-2.xml". Attempts beyond the first tell apart copies
// made within one second. A stem too long for the whole name is shortened (ShortenedStem).
std::string StampedCopyName(const std::string& stem, const std::tm& localTime, int attempt,
                            const std::string& extension);

}  // namespace platform
