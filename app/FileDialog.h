#pragma once

#include <optional>
#include <string>

#include "platform/DialogService.h"

namespace app {

// One of the window's file dialogs: it keeps the folder and the name of the file last chosen
// in it and opens there the next time.
class FileDialog {
public:
    FileDialog(platform::FileDialogKind kind, std::string filter, std::string defaultExtension, bool overwritePrompt);

    void SetInitialFolder(std::string folder) { FRequest.initialFolder = std::move(folder); }
    const std::string& InitialFolder() const { return FRequest.initialFolder; }
    const std::string& FileName() const { return FRequest.fileName; }
    const platform::FileDialogRequest& Request() const { return FRequest; }

    // The chosen file's full path, or nullopt when the user cancelled.
    std::optional<std::string> Execute(platform::DialogService& dialogs);
    // Opens next time where `fileName` lies, showing its name.
    void Remember(const std::string& fileName);
    // Opens in the folder of `fileName` (keeping the name shown) when that file is another than
    // at the last call; a file chosen in the dialog meanwhile keeps its folder until then.
    void StartBeside(const std::string& fileName);

private:
    void SetFolderOf(const std::string& fileName);

    platform::FileDialogRequest FRequest;
    std::string FBeside;
};

}  // namespace app
