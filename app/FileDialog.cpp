/*
 * Keeps one dialog request from call to call, so the folder and name of a chosen file are the
 * starting point of the next Execute; a cancelled dialog is not remembered.
 */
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
        Remember(*chosen);
    }
    return chosen;
}

void FileDialog::Remember(const std::string& fileName) {
    FRequest.fileName = fileName;
    SetFolderOf(fileName);
}

void FileDialog::StartBeside(const std::string& fileName) {
    // FBeside is the last name given here, not the last file chosen. After /a/x.xml and a choice
    // in /b, a second call with /a/x.xml stays in /b.
    if (fileName.empty() || fileName == FBeside) {
        return;
    }
    FBeside = fileName;
    SetFolderOf(fileName);
}

void FileDialog::SetFolderOf(const std::string& fileName) {
    const std::string folder = std::filesystem::path(fileName).parent_path().string();
    // A bare file name has no parent folder; the earlier folder then stays.
    if (!folder.empty()) {
        FRequest.initialFolder = folder;
    }
}

}  // namespace app
