/*
 * Writes the whole register to a new file in the first folder that accepts it. UnsavedCopyPlaces
 * lists the folders in order of preference, and KeepUnsavedCopy tries them one by one through
 * WriteUnsavedCopy, which takes its file names from UnsavedCopyName.
 */
#include "app/EmergencySave.h"

#include <exception>
#include <filesystem>
#include <system_error>

#include "platform/StateFolder.h"
#include "platform/TemporaryFile.h"

namespace app {

namespace fs = std::filesystem;

std::string UnsavedCopyFolder() {
    return (fs::path(platform::ProgramStateFolder()) / "unsaved").string();
}

std::vector<UnsavedCopyPlace> UnsavedCopyPlaces(const std::string& fileName) {
    // Only this folder goes unmarked; in the others the name gets "-ungesichert".
    std::vector<UnsavedCopyPlace> places{{UnsavedCopyFolder(), false}};
    std::error_code error;
    if (!fileName.empty()) {
        const fs::path file = fs::absolute(fileName, error);
        if (!error) {
            places.push_back({file.parent_path().string(), true});
        }
    }
    places.push_back({platform::HomeFolder(), true});
    // Sets `error` afresh, so a failure of absolute() above does not count here.
    const fs::path temporary = fs::temp_directory_path(error);
    places.push_back({error ? std::string("/tmp") : temporary.string(), true});
    return places;
}

std::string UnsavedCopyName(const std::string& fileName, const std::tm& localTime, int attempt, bool marked) {
    // "/data/liste.xml" gives "liste", and in a marked place "liste-ungesichert"; the stamp and
    // ".xml" are added below.
    std::string name = fs::path(fileName).stem().string();
    if (name.empty()) {
        name = "unbenannt";
    }
    if (marked) {
        name += "-ungesichert";
    }
    return platform::StampedCopyName(name, localTime, attempt, ".xml");
}

std::string WriteUnsavedCopy(reg::Register& cds1, const std::string& fileName, const UnsavedCopyPlace& place,
                             std::time_t now) {
    std::tm localTime{};
    localtime_r(&now, &localTime);
    // The copy's name always differs from the register file's by its time.
    return platform::WriteNewFile(
        place.folder, [&](int attempt) { return UnsavedCopyName(fileName, localTime, attempt, place.marked); },
        [&cds1](const platform::ByteSink& sink) { cds1.SaveToStream(sink); }, 0600);
}

UnsavedCopyOutcome KeepUnsavedCopy(reg::Register& cds1, const std::string& fileName,
                                   const std::vector<UnsavedCopyPlace>& places, std::time_t now) {
    UnsavedCopyOutcome outcome;
    for (const UnsavedCopyPlace& place : places) {
        try {
            outcome.copy = WriteUnsavedCopy(cds1, fileName, place, now);
            return outcome;
        } catch (const std::exception& error) {
            // One folder's failure only moves on to the next; its text stays in the outcome even
            // if a later folder succeeds.
            outcome.failures.emplace_back(error.what());
        }
    }
    // Reached only when no place took the copy; `failures` then has one text per place, in their
    // order.
    return outcome;
}

}  // namespace app
