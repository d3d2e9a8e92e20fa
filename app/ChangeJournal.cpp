/*
 * Keeps a journal file in step with the changes applied to the register. StartFrom fixes the key
 * and version of the file the register came from; Stored, Deleted and CopyWritten each build an
 * entry and hand it to Write, which creates the journal when it is first needed and appends to it
 * after that. A failed write sets FBroken, and later entries are dropped until the next StartFrom.
 */
#include "app/ChangeJournal.h"

#include <chrono>
#include <exception>
#include <filesystem>
#include <stdexcept>
#include <system_error>

#include "platform/StateFolder.h"

namespace app {

namespace {

std::int64_t NowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

reg::JournalEntry Entry(reg::JournalEntryKind kind, std::int32_t autoIncValue) {
    reg::JournalEntry entry;
    entry.kind = kind;
    entry.timeNs = NowNs();
    entry.autoIncValue = autoIncValue;
    return entry;
}

}  // namespace

std::string JournalFolder() {
    return (std::filesystem::path(platform::ProgramStateFolder()) / "journal").string();
}

void ChangeJournal::StartFrom(const std::string& fileName, const std::optional<platform::FileIdentity>& identity) {
    // Comes first: with FFile still set, Write would append the new register's changes to the old
    // journal, under the old key.
    Discard();
    FBroken = false;
    FKey = reg::JournalKey(fileName);
    FVersionProblem.clear();
    try {
        FVersion = FKey.empty() ? platform::FileVersion{} : platform::ReadFileVersion(FKey);
        // The identity the window took, before the read, is the version the register holds: a
        // file changed since then never matches it, so the journal is never replayed onto it.
        FVersion->identity = identity;
    } catch (const std::exception& error) {
        // Kept rather than reported: Write throws this text when it has to create a journal, so a
        // register that is never changed gives no warning.
        FVersion.reset();
        FVersionProblem = error.what();
    }
}

void ChangeJournal::Stored(const reg::Record& record, std::int32_t autoIncValue) {
    reg::JournalEntry entry = Entry(reg::JournalEntryKind::Stored, autoIncValue);
    entry.record = record;
    Write(entry, true);
}

void ChangeJournal::Deleted(std::int32_t id, std::int32_t autoIncValue) {
    reg::JournalEntry entry = Entry(reg::JournalEntryKind::Deleted, autoIncValue);
    entry.record.ID = id;
    Write(entry, true);
}

void ChangeJournal::CopyWritten(const std::string& copyPath) {
    reg::JournalEntry entry = Entry(reg::JournalEntryKind::CopyNote, 0);
    entry.copyPath = copyPath;
    Write(entry, false);
}

void ChangeJournal::Adopt(reg::JournalFile file) {
    Discard();
    FFile = std::move(file);
}

void ChangeJournal::Discard() {
    if (FFile) {
        try {
            FFile->Remove();
        } catch (const std::exception&) {
            // What is left is offered at the next open; the save or the answer stands.
        }
        FFile.reset();
    }
}

void ChangeJournal::Write(const reg::JournalEntry& entry, bool createIfMissing) {
    // CopyWritten passes false, so its note alone never starts a journal.
    if (FBroken || (!FFile && !createIfMissing)) {
        return;
    }
    try {
        if (!FFile) {
            // Needed only for creating; an adopted journal is continued without a version.
            if (!FVersion) {
                throw std::runtime_error(FVersionProblem);
            }
            FFile = reg::JournalFile::Create(FFolder, {FKey, *FVersion});
        }
        FFile->Append(entry);
    } catch (const std::exception& error) {
        FBroken = true;
        // FWarned is never reset, so a second failure stays silent even after StartFrom.
        if (!FWarned) {
            FWarned = true;
            FWarning =
                std::string("Nicht gespeicherte Änderungen sind nicht gegen einen Absturz geschützt: ") + error.what();
        }
    }
}

}  // namespace app
