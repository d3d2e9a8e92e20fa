#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/DialogService.h"

namespace testing_support {

// One dialog the program opened, as the user saw it.
struct DialogCall {
    enum class Kind { Message, File };
    Kind kind = Kind::Message;
    platform::MessageBoxRequest message;
    platform::FileDialogRequest file;
};

void PrintTo(const DialogCall& call, std::ostream* os);

// The program's four boxes as the user must see them.
platform::MessageBoxRequest PlainMessage(std::string text);
platform::MessageBoxRequest Confirmation(std::string text);
platform::MessageBoxRequest Question(std::string text);
platform::MessageBoxRequest ErrorBox(std::string text);

// What a file dialog step expects; folder and name are checked only when given.
struct FileDialogExpectation {
    platform::FileDialogKind kind = platform::FileDialogKind::Open;
    std::string filter;
    std::string defaultExtension;
    bool overwritePrompt = false;
    std::optional<std::string> initialFolder;
    std::optional<std::string> fileName;
};

FileDialogExpectation OpenDialogXml();   // OpenDialog1
FileDialogExpectation SaveDialogXml();   // SaveDialog1
FileDialogExpectation SaveDialogHtml();  // SaveDialog2

// The dialogs a test expects, in order, each with its answer. Every call is recorded; a call
// that no step expects, or that differs from its step, fails the test and gets the answer
// that changes least (No, OK, cancel). Steps left unused fail the test when it checks them
// or when the double goes away.
class ScriptedDialogs : public platform::DialogService {
public:
    ScriptedDialogs() = default;
    ScriptedDialogs(const ScriptedDialogs&) = delete;
    ScriptedDialogs& operator=(const ScriptedDialogs&) = delete;
    ~ScriptedDialogs() override;

    ScriptedDialogs& Expect(platform::MessageBoxRequest box, platform::MessageAnswer answer);
    ScriptedDialogs& Expect(FileDialogExpectation dialog, std::optional<std::string> answer);

    // Fails the test for each step not yet used, then forgets them.
    void VerifyAllUsed();
    bool AllUsed() const { return FNext == FSteps.size(); }
    const std::vector<DialogCall>& Calls() const { return FCalls; }

    platform::MessageAnswer ShowMessageBox(const platform::MessageBoxRequest& request) override;
    std::optional<std::string> ShowFileDialog(const platform::FileDialogRequest& request) override;

private:
    struct Step {
        DialogCall::Kind kind;
        platform::MessageBoxRequest message;
        platform::MessageAnswer messageAnswer = platform::MessageAnswer::No;
        FileDialogExpectation file;
        std::optional<std::string> fileAnswer;
    };
    const Step* NextStep(DialogCall::Kind kind, const DialogCall& call);

    std::vector<Step> FSteps;
    std::size_t FNext = 0;
    std::vector<DialogCall> FCalls;
};

}  // namespace testing_support
