#include "app/JournalRecovery.h"

#include <filesystem>
#include <stdexcept>
#include <system_error>
#include <vector>

#include "app/EmergencySave.h"
#include "register/JournalReplay.h"

namespace app {

namespace fs = std::filesystem;

namespace {

std::string ShownName(const std::string& fileName) {
    return fileName.empty() ? std::string("unbenannt") : fs::path(fileName).filename().string();
}

std::string DateAndTime(std::int64_t timeNs, const platform::LocaleServices& locale) {
    const std::time_t seconds = static_cast<std::time_t>(timeNs / 1'000'000'000);
    std::tm local{};
    localtime_r(&seconds, &local);
    const std::optional<platform::Date> day =
        platform::Date::FromYmd(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
    char time[16];
    std::strftime(time, sizeof time, "%H:%M", &local);
    return (day ? locale.FormatDate(*day) + " " : std::string()) + time;
}

std::int64_t LastChangeNs(const std::vector<reg::JournalEntry>& entries) {
    for (auto entry = entries.rbegin(); entry != entries.rend(); ++entry) {
        if (entry->kind != reg::JournalEntryKind::CopyNote) {
            return entry->timeNs;
        }
    }
    return 0;
}

// The emergency copy a signal wrote after the last change, while it is still there.
std::optional<std::string> CopyHoldingAll(const std::vector<reg::JournalEntry>& entries) {
    if (entries.empty() || entries.back().kind != reg::JournalEntryKind::CopyNote) {
        return std::nullopt;
    }
    std::error_code error;
    if (!fs::is_regular_file(entries.back().copyPath, error)) {
        return std::nullopt;
    }
    return entries.back().copyPath;
}

// Written to the first place that takes it, as after a signal; where none does, the journal stays
// for the next open and the places' failures are the error.
std::string WriteCopy(const reg::RegisterImage& image, const std::string& fileName,
                      const std::vector<UnsavedCopyPlace>& places, const platform::LocaleServices& locale) {
    reg::Register copy(locale, "copy");
    copy.Open(image);
    const UnsavedCopyOutcome outcome = KeepUnsavedCopy(copy, fileName, places, std::time(nullptr));
    if (!outcome.copy) {
        std::string failures;
        for (const std::string& failure : outcome.failures) {
            failures += (failures.empty() ? "" : "\r") + failure;
        }
        throw std::runtime_error(failures);
    }
    return *outcome.copy;
}

}  // namespace

std::string RecoveryQuestion(const std::string& fileName, int changes, std::int64_t lastChangeNs,
                             const std::string& copyPath, const platform::LocaleServices& locale) {
    // A single CR between the lines, as the program's other two-line boxes have.
    return "Für " + ShownName(fileName) + " gibt es " + std::to_string(changes) +
           " übernommene, nicht gespeicherte Änderungen vom " + DateAndTime(lastChangeNs, locale) +
           ". Wiederherstellen?\rSie sind auch als Notkopie " + copyPath + " gesichert.";
}

std::optional<reg::RegisterImage> OfferLeftChanges(const reg::Register& cds1, const std::string& fileName,
                                                   ChangeJournal& journal, const std::vector<UnsavedCopyPlace>& places,
                                                   platform::DialogService& dialogs,
                                                   const platform::LocaleServices& locale) {
    std::optional<reg::RegisterImage> taken;
    for (reg::LeftJournal& left : reg::FindLeftJournals(journal.Folder(), fileName)) {
        if (!left.content || reg::ChangeCount(left.content->entries) == 0) {
            left.file.Remove();
            continue;
        }
        const std::vector<reg::JournalEntry>& entries = left.content->entries;
        const int changes = reg::ChangeCount(entries);
        const std::int64_t lastChange = LastChangeNs(entries);
        // Replayed onto another version, the changes would land on records they never saw; and
        // after one journal was taken back the register is no longer the file either.
        if (taken || !journal.StartVersion() || left.content->header.version != *journal.StartVersion()) {
            const std::string copy = WriteCopy(reg::ReplayJournal({}, entries), fileName, places, locale);
            platform::ShowPlainMessage(
                dialogs, "Die " + std::to_string(changes) + " übernommenen, nicht gespeicherten Änderungen vom " +
                             DateAndTime(lastChange, locale) + " passen nicht mehr zu " + ShownName(fileName) +
                             ".\rIhre Datensätze sind als Notkopie " + copy + " gesichert.");
            left.file.Remove();
            continue;
        }
        reg::RegisterImage replayed = reg::ReplayJournal({cds1.AllRecords(), cds1.AutoIncValue()}, entries);
        const std::optional<std::string> signalCopy = CopyHoldingAll(entries);
        const std::string copy = signalCopy ? *signalCopy : WriteCopy(replayed, fileName, places, locale);
        // The copy stays after either answer, as the question says.
        if (platform::AskConfirmation(dialogs, RecoveryQuestion(fileName, changes, lastChange, copy, locale))) {
            journal.Adopt(std::move(left.file));
            taken = std::move(replayed);
        } else {
            left.file.Remove();
        }
    }
    return taken;
}

}  // namespace app
