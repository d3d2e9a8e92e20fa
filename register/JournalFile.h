#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "register/JournalFormat.h"

namespace reg {

// The name under which journals of a register file are found: the path as the system resolves
// it, links followed (for a file not there yet, its folder's); empty for the register without a
// file.
std::string JournalKey(const std::string& fileName);

struct LeftJournal;

// The journals in `folder` for `fileName` that no running program holds, each locked now and cut
// back to its last whole entry, oldest first: those kept under its key, and those kept under
// another name of it that start from the file as it is now. Half-made journals that programs
// left on the way are removed.
std::vector<LeftJournal> FindLeftJournals(const std::string& folder, const std::string& fileName);

// A journal file that this program holds: open, and locked with an exclusive flock as long as
// it is, so that another program on the same register file neither writes nor takes it. Its
// errors are std::system_error.
class JournalFile {
public:
    // A new journal for `header.fileName` in `folder` (made when missing). It appears under its
    // name only with its header synced, so that a program looking for journals never meets a
    // half-made one; a second program on the same file gets a name of its own.
    static JournalFile Create(const std::string& folder, const JournalHeader& header);

    JournalFile(JournalFile&& other) noexcept;
    JournalFile& operator=(JournalFile&& other) noexcept;
    JournalFile(const JournalFile&) = delete;
    JournalFile& operator=(const JournalFile&) = delete;
    // Lets go of the lock; the file stays, as after a crash.
    ~JournalFile();

    // Appends the entry and syncs it to the disk before returning. A failed append cuts the
    // file back to its last whole entry, as far as that can be done.
    void Append(const JournalEntry& entry);
    // Removes the file and lets go of it.
    void Remove();
    const std::string& Path() const { return FPath; }

private:
    friend std::vector<LeftJournal> FindLeftJournals(const std::string& folder, const std::string& fileName);
    JournalFile(int fd, std::string path, std::size_t length);
    void Close();

    int FFd = -1;
    std::string FPath;
    std::size_t FLength = 0;
};

// A journal that a program left behind, now held by this one.
struct LeftJournal {
    JournalFile file;
    // nullopt when not even its header can be read.
    std::optional<JournalContent> content;
};

}  // namespace reg
