/*
 * Plays the user's part in tests: a test queues the dialogs it expects with an answer for each,
 * and the code under test gets those answers instead of real windows. Expect appends steps to
 * FSteps, and FNext marks the first one not yet used. ShowMessageBox and ShowFileDialog record the
 * request, then let NextStep compare it with that step. A match moves FNext on and yields the
 * step's answer, while a mismatch adds a GoogleTest failure and yields a fallback. The steps have
 * to be queued before the program opens the dialogs, and in the same order.
 */
#include "tests/support/ScriptedDialogs.h"

#include <gtest/gtest.h>

#include <sstream>

namespace testing_support {

namespace {

const char* IconName(platform::MessageIcon icon) {
    switch (icon) {
        case platform::MessageIcon::Question:
            return "question";
        case platform::MessageIcon::Error:
            return "error";
        case platform::MessageIcon::None:
            break;
    }
    return "no icon";
}

// Only YesNo is told apart; other values read as "OK".
const char* ButtonsName(platform::MessageButtons buttons) {
    return buttons == platform::MessageButtons::YesNo ? "Yes/No" : "OK";
}

// Control characters spelt out, so "a\rb" and "a\nb" read apart in a failure.
std::string Visible(const std::string& text) {
    std::string shown;
    for (const char c : text) {
        if (c == '\r') {
            shown += "\\r";
        } else if (c == '\n') {
            shown += "\\n";
        } else {
            shown += c;
        }
    }
    return shown;
}

std::string Describe(const platform::MessageBoxRequest& box) {
    std::ostringstream os;
    os << "message box [" << IconName(box.icon) << ", caption \"" << box.caption << "\", " << ButtonsName(box.buttons)
       << "] \"" << Visible(box.text) << "\"";
    return os.str();
}

std::string Describe(const platform::FileDialogRequest& dialog) {
    std::ostringstream os;
    os << (dialog.kind == platform::FileDialogKind::Open ? "open" : "save") << " dialog [filter \"" << dialog.filter
       << "\", extension \"" << dialog.defaultExtension << "\", " << (dialog.overwritePrompt ? "asks" : "doesn't ask")
       << " before replacing, folder \"" << dialog.initialFolder << "\", name \"" << dialog.fileName << "\"]";
    return os.str();
}

// Worded like the request overload above, so that expected and actual line up in a failure. Folder
// and name appear only when the step sets them, because otherwise they play no part in the match.
std::string Describe(const FileDialogExpectation& dialog) {
    std::ostringstream os;
    os << (dialog.kind == platform::FileDialogKind::Open ? "open" : "save") << " dialog [filter \"" << dialog.filter
       << "\", extension \"" << dialog.defaultExtension << "\", " << (dialog.overwritePrompt ? "asks" : "doesn't ask")
       << " before replacing";
    if (dialog.initialFolder) {
        os << ", folder \"" << *dialog.initialFolder << "\"";
    }
    if (dialog.fileName) {
        os << ", name \"" << *dialog.fileName << "\"";
    }
    os << "]";
    return os.str();
}

bool Matches(const platform::MessageBoxRequest& expected, const platform::MessageBoxRequest& actual) {
    return expected.icon == actual.icon && expected.caption == actual.caption && expected.text == actual.text &&
           expected.buttons == actual.buttons;
}

// An unset folder or name accepts whatever the program passes, but one set to "" accepts only an
// empty string.
bool Matches(const FileDialogExpectation& expected, const platform::FileDialogRequest& actual) {
    return expected.kind == actual.kind && expected.filter == actual.filter &&
           expected.defaultExtension == actual.defaultExtension && expected.overwritePrompt == actual.overwritePrompt &&
           (!expected.initialFolder || *expected.initialFolder == actual.initialFolder) &&
           (!expected.fileName || *expected.fileName == actual.fileName);
}

platform::MessageBoxRequest Box(platform::MessageIcon icon, std::string caption, std::string text,
                                platform::MessageButtons buttons) {
    platform::MessageBoxRequest box;
    box.icon = icon;
    box.caption = std::move(caption);
    box.text = std::move(text);
    box.buttons = buttons;
    return box;
}

}  // namespace

// GoogleTest finds this by argument-dependent lookup when it prints a DialogCall. The kind decides
// which half is read, as the other holds only defaults.
void PrintTo(const DialogCall& call, std::ostream* os) {
    *os << (call.kind == DialogCall::Kind::Message ? Describe(call.message) : Describe(call.file));
}

platform::MessageBoxRequest PlainMessage(std::string text) {
    return Box(platform::MessageIcon::None, "Kolvaro", std::move(text), platform::MessageButtons::Ok);
}
platform::MessageBoxRequest Confirmation(std::string text) {
    return Box(platform::MessageIcon::Question, "Confirm", std::move(text), platform::MessageButtons::YesNo);
}
platform::MessageBoxRequest Question(std::string text) {
    return Box(platform::MessageIcon::None, "Kolvaro", std::move(text), platform::MessageButtons::YesNo);
}
platform::MessageBoxRequest ErrorBox(std::string text) {
    return Box(platform::MessageIcon::Error, "Kolvaro", std::move(text), platform::MessageButtons::Ok);
}

// The two trailing {} leave folder and name unset, so a test that cares about them fills them in
// before it passes the result to Expect.
FileDialogExpectation OpenDialogXml() {
    return {platform::FileDialogKind::Open, "XML|*.xml", "", false, {}, {}};
}
FileDialogExpectation SaveDialogXml() {
    return {platform::FileDialogKind::Save, "XML|*.xml", ".xml", false, {}, {}};
}
FileDialogExpectation SaveDialogHtml() {
    return {platform::FileDialogKind::Save, "HTML|*.htm", ".htm", true, {}, {}};
}

// Adds nothing if the test has already called VerifyAllUsed, since that leaves the queue empty.
ScriptedDialogs::~ScriptedDialogs() {
    VerifyAllUsed();
}

ScriptedDialogs& ScriptedDialogs::Expect(platform::MessageBoxRequest box, platform::MessageAnswer answer) {
    // The file members are fillers here; NextStep checks the kind before it looks at either half.
    Step step{DialogCall::Kind::Message, std::move(box), answer, {}, std::nullopt};
    FSteps.push_back(std::move(step));
    return *this;
}

ScriptedDialogs& ScriptedDialogs::Expect(FileDialogExpectation dialog, std::optional<std::string> answer) {
    // The No is a filler that a file step never hands out. An empty optional as the answer plays a
    // cancelled dialog.
    Step step{DialogCall::Kind::File, {}, platform::MessageAnswer::No, std::move(dialog), std::move(answer)};
    FSteps.push_back(std::move(step));
    return *this;
}

void ScriptedDialogs::VerifyAllUsed() {
    // Starts at FNext, so steps already used aren't reported: with three steps and one used, it
    // adds two failures.
    for (; FNext < FSteps.size(); ++FNext) {
        const Step& step = FSteps[FNext];
        ADD_FAILURE() << "the program did not open the expected "
                      << (step.kind == DialogCall::Kind::Message ? Describe(step.message) : Describe(step.file));
    }
    // Both are reset together, because an FNext left beyond the size would break the end test in
    // NextStep. FCalls stays, so the recorded calls can still be read.
    FSteps.clear();
    FNext = 0;
}

// Returns the matching step, or null after adding a failure. The pointer leads into FSteps, so it
// holds only until the next Expect or VerifyAllUsed; the callers read the answer at once.
const ScriptedDialogs::Step* ScriptedDialogs::NextStep(DialogCall::Kind kind, const DialogCall& call) {
    std::ostringstream actual;
    PrintTo(call, &actual);
    if (FNext == FSteps.size()) {
        ADD_FAILURE() << "the program opened an unexpected " << actual.str();
        return nullptr;
    }
    const Step& step = FSteps[FNext];
    // The kind comes first, so that the comparison reads the half that both the step and the call
    // have filled.
    const bool matches = step.kind == kind && (kind == DialogCall::Kind::Message ? Matches(step.message, call.message)
                                                                                 : Matches(step.file, call.file));
    // FNext stays put on a mismatch, so the next call is tried against the same step. With A and B
    // expected, opening X, A, B gives one failure; opening only B gives three, one for the
    // mismatch and two for the unused steps.
    if (!matches) {
        ADD_FAILURE() << "the program opened " << actual.str() << "\n  where the test expected "
                      << (step.kind == DialogCall::Kind::Message ? Describe(step.message) : Describe(step.file));
        return nullptr;
    }
    ++FNext;
    return &step;
}

platform::MessageAnswer ScriptedDialogs::ShowMessageBox(const platform::MessageBoxRequest& request) {
    DialogCall call;
    call.kind = DialogCall::Kind::Message;
    call.message = request;
    // Recorded before the check, so Calls() also lists dialogs that no step expected.
    FCalls.push_back(call);
    const Step* step = NextStep(DialogCall::Kind::Message, call);
    if (step == nullptr) {
        // The fallback has to be a button the box offers: an OK box can't be answered with No.
        return request.buttons == platform::MessageButtons::Ok ? platform::MessageAnswer::Ok
                                                               : platform::MessageAnswer::No;
    }
    return step->messageAnswer;
}

std::optional<std::string> ScriptedDialogs::ShowFileDialog(const platform::FileDialogRequest& request) {
    DialogCall call;
    call.kind = DialogCall::Kind::File;
    call.file = request;
    FCalls.push_back(call);
    const Step* step = NextStep(DialogCall::Kind::File, call);
    // A failed match looks like a cancel to the program, just as a step with an empty answer does;
    // only the added failure tells them apart.
    return step == nullptr ? std::nullopt : step->fileAnswer;
}

}  // namespace testing_support
