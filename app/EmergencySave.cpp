#include "app/EmergencySave.h"

#include <filesystem>
#include <system_error>

#include "platform/StateFolder.h"

namespace app {

namespace fs = std::filesystem;

std::string UnsavedCopyFolder() {
    return (fs::path(platform::ProgramStateFolder()) / "unsaved").string();
}

std::string UnsavedCopyName(const std::string& fileName, const std::tm& localTime, int attempt) {
    std::string name = fs::path(fileName).stem().string();
    if (name.empty()) {
        name = "unbenannt";
    }
    return platform::StampedCopyName(name, localTime, attempt, ".xml");
}

std::string WriteUnsavedCopy(reg::Register& cds1, const std::string& fileName, const std::string& folder,
                             std::time_t now) {
    platform::MakeFolders(folder);
    std::tm localTime{};
    localtime_r(&now, &localTime);
    for (int attempt = 1;; ++attempt) {
        const fs::path copy = fs::path(folder) / UnsavedCopyName(fileName, localTime, attempt);
        std::error_code ignored;
        // The copy's name always differs from the register file's by its time; a dangling link
        // counts as taken, since writing through it would create its target.
        if (fs::exists(fs::symlink_status(copy, ignored))) {
            continue;
        }
        cds1.SaveToFile(copy.string());
        return copy.string();
    }
}

}  // namespace app
