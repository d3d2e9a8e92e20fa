/*
 * Turns the program's standard messages into MessageBoxRequests and prepares error text for
 * display. The public box functions differ in icon, caption and buttons but all pass through Show;
 * the two that ask reduce the answer to a bool, where anything but Yes is false. ErrorBoxText
 * stands apart: ShowErrorBox shows its text unchanged, so a caller who wants the full stop applies
 * ErrorBoxText first.
 */
#include "platform/DialogService.h"

#include "platform/Utf8.h"

namespace platform {

namespace {

MessageAnswer Show(DialogService& dialogs, MessageIcon icon, std::string_view caption, std::string_view text,
                   MessageButtons buttons) {
    MessageBoxRequest request;
    request.icon = icon;
    request.caption = std::string(caption);
    request.text = std::string(text);
    request.buttons = buttons;
    return dialogs.ShowMessageBox(request);
}

}  // namespace

void ShowPlainMessage(DialogService& dialogs, std::string_view text) {
    Show(dialogs, MessageIcon::None, kProgramTitle, text, MessageButtons::Ok);
}

bool AskConfirmation(DialogService& dialogs, std::string_view text) {
    return Show(dialogs, MessageIcon::Question, "Confirm", text, MessageButtons::YesNo) == MessageAnswer::Yes;
}

bool AskQuestion(DialogService& dialogs, std::string_view text) {
    return Show(dialogs, MessageIcon::None, kProgramTitle, text, MessageButtons::YesNo) == MessageAnswer::Yes;
}

void ShowErrorBox(DialogService& dialogs, std::string_view text) {
    Show(dialogs, MessageIcon::Error, kProgramTitle, text, MessageButtons::Ok);
}

std::string ErrorBoxText(std::string_view errorText) {
    std::string text(errorText);
    if (text.empty()) {
        return text;
    }
    // The last character, not the last byte: step back over continuation bytes.
    std::size_t start = text.size() - 1;
    // At most three steps back, as a UTF-8 character has at most four bytes: for "é" (C3 A9) it
    // stops at C3.
    while (start > 0 && text.size() - start < 4 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) {
        --start;
    }
    std::size_t pos = start;
    char32_t last = NextCodePoint(text, pos);
    // When the tail does not decode to exactly one character, its last byte decides instead.
    if (last == kInvalidCodePoint || pos != text.size()) {
        last = static_cast<unsigned char>(text.back());
    }
    // "Zahl 5" and "Wirklich?" get a full stop; "!" and "." do not sort after "." and stay as they
    // are.
    if (last > U'.') {
        text += '.';
    }
    return text;
}

}  // namespace platform
