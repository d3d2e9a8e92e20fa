#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace platform {

enum class MessageIcon { None, Question, Error };
enum class MessageButtons { Ok, YesNo };
enum class MessageAnswer { Ok, Yes, No };

// A modal message box. YesNo boxes have Yes as the default button, and Escape or closing the
// box answers No.
struct MessageBoxRequest {
    MessageIcon icon = MessageIcon::None;
    std::string caption;
    std::string text;
    MessageButtons buttons = MessageButtons::Ok;
};

enum class FileDialogKind { Open, Save };

// A modal file dialog. `filter` is written as a label, a vertical bar and a pattern
// ("XML|*.xml"); `defaultExtension` (".xml", or empty) is added to a typed name without one.
struct FileDialogRequest {
    FileDialogKind kind = FileDialogKind::Open;
    std::string filter;
    std::string defaultExtension;
    bool overwritePrompt = false;
    std::string initialFolder;
    std::string fileName;
};

// Every message box and file dialog of the program goes through here, so tests can answer them.
class DialogService {
public:
    virtual ~DialogService() = default;
    virtual MessageAnswer ShowMessageBox(const MessageBoxRequest& request) = 0;
    // The chosen file's full path, or nullopt when the user cancelled.
    virtual std::optional<std::string> ShowFileDialog(const FileDialogRequest& request) = 0;
};

inline constexpr std::string_view kProgramTitle = "Kolvaro";

// The program's four boxes.
void ShowPlainMessage(DialogService& dialogs, std::string_view text);  // no icon, "Kolvaro", OK
bool AskConfirmation(DialogService& dialogs, std::string_view text);   // question icon, "Confirm", Yes/No
bool AskQuestion(DialogService& dialogs, std::string_view text);       // no icon, "Kolvaro", Yes/No
void ShowErrorBox(DialogService& dialogs, std::string_view text);      // error icon, "Kolvaro", OK

// The general error box's text: a full stop is added when the last character sorts after ".".
std::string ErrorBoxText(std::string_view errorText);

}  // namespace platform
