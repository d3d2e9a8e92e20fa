#include "app/FileDialog.h"

#include <filesystem>

namespace app {

FileDialog::FileDialog(platform::FileDialogKind kind, std::string filter, std::string defaultExtension,
                       bool overwritePrompt) {
    FRequest.kind = kind;
    FRequest.filter = std::move(filter);
    FRequest.defaultExtension = std::move(defaultExtension);
    FRequest.overwritePrompt = overwritePrompt;
}

std::optional<std::string> FileDialog::Execute(platform::DialogService& dialogs) {
    std::optional<std::string> chosen = dialogs.ShowFileDialog(FRequest);
    if (chosen) {
        FRequest.fileName = *chosen;
        const std::string folder = std::filesystem::path(*chosen).parent_path().string();
        if (!folder.empty()) {
            FRequest.initialFolder = folder;
        }
    }
    return chosen;
}

}  // namespace app
