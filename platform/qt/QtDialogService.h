#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/DialogService.h"

class QFileDialog;
class QMessageBox;
class QString;
class QWidget;

namespace platform {

// Qt's message boxes and file dialogs behind the dialog-service interface.
class QtDialogService : public DialogService {
public:
    explicit QtDialogService(QWidget* parentWindow = nullptr) : FParentWindow(parentWindow) {}

    // The window the boxes belong to; the main window once it exists.
    void SetParentWindow(QWidget* parentWindow) { FParentWindow = parentWindow; }

    MessageAnswer ShowMessageBox(const MessageBoxRequest& request) override;
    std::optional<std::string> ShowFileDialog(const FileDialogRequest& request) override;

private:
    QWidget* FParentWindow;
};

// The boxes and dialogs as they are shown, built without exec() so tests can look at them.
std::unique_ptr<QMessageBox> CreateMessageBox(const MessageBoxRequest& request, QWidget* parent = nullptr);
std::unique_ptr<QFileDialog> CreateFileDialog(const FileDialogRequest& request, QWidget* parent = nullptr);

// Whether `chosen`, from a save dialog that asks before replacing, may replace a file nobody was
// asked about: the desktop's own dialog asks about the name as typed, and Qt adds the default
// suffix only afterwards, so "liste" typed beside "liste.htm" would replace it silently. A name
// typed with the suffix is then asked about twice, which is the lesser fault.
bool NeedsReplaceQuestion(const FileDialogRequest& request, bool desktopsDialog, const QString& chosen);

// Asks as Qt's own dialog asks, in its words and the user's language, whether the file may be
// replaced; "No" is the default. True for "Yes".
bool MayReplace(const QString& fileName, QWidget* parent = nullptr);

// "XML|*.xml" (label, bar, pattern, pairs repeated) as Qt's name filters: "XML (*.xml)".
QString NameFiltersFromFilter(const std::string& filter);

// A message text as Qt shows it: CR LF and a lone CR (the program's line break) become LF.
QString DisplayText(const std::string& text);

}  // namespace platform
