#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "platform/FileVersion.h"
#include "register/JournalFile.h"
#include "register/Record.h"

namespace app {

// Where the program keeps the journals of applied changes: the "journal" folder in its state
// folder.
std::string JournalFolder();

// The journal of the changes applied since the register was last loaded, saved or started: each
// change is on the disk before its command returns, so a crash loses none of them. The file is
// made at the first change; nothing here throws, since a command must run even where the journal
// cannot be written (the reason then waits in TakeWarning).
class ChangeJournal {
public:
    explicit ChangeJournal(std::string folder) : FFolder(std::move(folder)) {}

    const std::string& Folder() const { return FFolder; }
    // The register now equals the file `fileName` (empty: the register without a file, empty as
    // at the start) whose identity was `identity` before it was read or just after it was
    // written; the journal of earlier changes is removed.
    void StartFrom(const std::string& fileName, const std::optional<platform::FileIdentity>& identity);
    // The version of the file the register started from; nullopt when it could not be read.
    const std::optional<platform::FileVersion>& StartVersion() const { return FVersion; }

    void Stored(const reg::Record& record, std::int32_t autoIncValue);
    void Deleted(std::int32_t id, std::int32_t autoIncValue);
    // The whole register was written as an emergency copy; the journal keeps saying where.
    void CopyWritten(const std::string& copyPath);
    // Goes on in a journal that an ended program left, whose changes the register now holds.
    void Adopt(reg::JournalFile file);
    // Removes the journal: its changes were saved or let go of on purpose.
    void Discard();

    // Why the changes are not protected, the first time in the run that a journal failed.
    std::optional<std::string> TakeWarning() { return std::exchange(FWarning, std::nullopt); }

private:
    void Write(const reg::JournalEntry& entry, bool createIfMissing);

    std::string FFolder;
    std::string FKey;
    std::optional<platform::FileVersion> FVersion = platform::FileVersion{};
    std::string FVersionProblem;
    std::optional<reg::JournalFile> FFile;
    // After a failed write nothing more goes in until the next start: a journal with a gap would
    // replay to a register the user never had.
    bool FBroken = false;
    bool FWarned = false;
    std::optional<std::string> FWarning;
};

}  // namespace app
