/*
 * Checks the free message box functions of platform and the wording of an error box. A recording
 * dialog service takes each request and gives a preset answer, so the tests see both what was
 * asked and how the answer comes back as a bool. One table holds the look of the four boxes, a
 * plain test covers Yes and No, and a second table feeds ErrorBoxText, which needs no dialog
 * service.
 */
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "platform/DialogService.h"

namespace {

using platform::MessageAnswer;
using platform::MessageBoxRequest;
using platform::MessageButtons;
using platform::MessageIcon;

// Answers every box with one answer and keeps what it was asked.
class AnsweringDialogs : public platform::DialogService {
public:
    explicit AnsweringDialogs(MessageAnswer answer) : FAnswer(answer) {}
    MessageAnswer ShowMessageBox(const MessageBoxRequest& request) override {
        // Kept in call order, so a test can check how many boxes came up as well as what they
        // said.
        FAsked.push_back(request);
        return FAnswer;
    }
    std::optional<std::string> ShowFileDialog(const platform::FileDialogRequest&) override {
        // Marks the test as failed without ending it; the empty result lets the calling code carry
        // on.
        ADD_FAILURE() << "no file dialog expected";
        return std::nullopt;
    }
    const std::vector<MessageBoxRequest>& Asked() const { return FAsked; }

private:
    MessageAnswer FAnswer;
    std::vector<MessageBoxRequest> FAsked;
};

struct BoxCase {
    const char* name;
    // One signature for every row: the two asking functions fit as they are, the two that only
    // show a box are wrapped in lambdas that return true.
    std::function<bool(platform::DialogService&, std::string_view)> show;
    MessageIcon icon;
    const char* caption;
    MessageButtons buttons;
};

class MessageBoxTest : public testing::TestWithParam<BoxCase> {};

TEST_P(MessageBoxTest, AsksWithTheBoxesLook) {
    const BoxCase& row = GetParam();
    // The answer has to be one of the box's own buttons: Ok for an Ok box, Yes for a YesNo box.
    // What show returns is not looked at here; OnlyYesCountsAsYes does that.
    AnsweringDialogs dialogs(row.buttons == MessageButtons::Ok ? MessageAnswer::Ok : MessageAnswer::Yes);
    row.show(dialogs, "Den Eintrag wirklich löschen?");
    // ASSERT, since front() on an empty vector is undefined; it also catches a box shown twice.
    ASSERT_EQ(dialogs.Asked().size(), 1u);
    const MessageBoxRequest& request = dialogs.Asked().front();
    EXPECT_EQ(request.icon, row.icon);
    EXPECT_EQ(request.caption, row.caption);
    EXPECT_EQ(request.text, "Den Eintrag wirklich löschen?");
    EXPECT_EQ(request.buttons, row.buttons);
}

INSTANTIATE_TEST_SUITE_P(Boxes, MessageBoxTest,
                         testing::Values(BoxCase{"PlainMessage",
                                                 [](platform::DialogService& d, std::string_view t) {
                                                     platform::ShowPlainMessage(d, t);
                                                     return true;
                                                 },
                                                 MessageIcon::None, "Kolvaro", MessageButtons::Ok},
                                         BoxCase{"Confirmation", platform::AskConfirmation, MessageIcon::Question,
                                                 "Confirm", MessageButtons::YesNo},
                                         BoxCase{"Question", platform::AskQuestion, MessageIcon::None, "Kolvaro",
                                                 MessageButtons::YesNo},
                                         BoxCase{"ErrorBox",
                                                 [](platform::DialogService& d, std::string_view t) {
                                                     platform::ShowErrorBox(d, t);
                                                     return true;
                                                 },
                                                 MessageIcon::Error, "Kolvaro", MessageButtons::Ok}),
                         [](const testing::TestParamInfo<BoxCase>& info) { return info.param.name; });

TEST(MessageBoxTest, OnlyYesCountsAsYes) {
    for (auto ask : {platform::AskConfirmation, platform::AskQuestion}) {
        AnsweringDialogs yes(MessageAnswer::Yes);
        AnsweringDialogs no(MessageAnswer::No);
        EXPECT_TRUE(ask(yes, "Die Daten speichern?"));
        EXPECT_FALSE(ask(no, "Die Daten speichern?"));
    }
}

struct ErrorTextCase {
    const char* name;
    const char* text;
    const char* shown;
};

class ErrorBoxTextTest : public testing::TestWithParam<ErrorTextCase> {};

// The rows follow from comparing the end of the text with '.' (0x2E): '/' is 0x2F and '5' is 0x35,
// so both get a full stop, while '-' at 0x2D and ',' at 0x2C do not. The bytes of ü and of the
// emoji lie above 0x7F and must count as high, which a signed char comparison would get wrong. An
// empty text stays empty.
TEST_P(ErrorBoxTextTest, AddsAFullStopAfterCharactersSortingAfterIt) {
    EXPECT_EQ(platform::ErrorBoxText(GetParam().text), GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(
    Endings, ErrorBoxTextTest,
    testing::Values(ErrorTextCase{"Letter", "Cannot open file x.xml", "Cannot open file x.xml."},
                    ErrorTextCase{"Apostrophe", "Invalid value for field 'Datum'", "Invalid value for field 'Datum'"},
                    ErrorTextCase{"FullStop", "Ende.", "Ende."}, ErrorTextCase{"Empty", "", ""},
                    ErrorTextCase{"Digit", "Zeile 5", "Zeile 5."}, ErrorTextCase{"Slash", "/tmp/", "/tmp/."},
                    ErrorTextCase{"Hyphen", "Bau-", "Bau-"}, ErrorTextCase{"Comma", "a,", "a,"},
                    ErrorTextCase{"ExclamationMark", "Fehler!", "Fehler!"},
                    ErrorTextCase{"ClosingParenthesis", "(x)", "(x)"},
                    ErrorTextCase{"Umlaut", "Datei für Größe ü", "Datei für Größe ü."},
                    ErrorTextCase{"FourByteCharacter", "😀", "😀."}),
    [](const testing::TestParamInfo<ErrorTextCase>& info) { return info.param.name; });

}  // namespace
