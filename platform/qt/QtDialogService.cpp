/*
 * Turns toolkit-free requests into Qt message boxes and file dialogs, runs them modally and turns
 * the outcome back into plain answers and UTF-8 strings. The Create functions only build and set
 * up a box; the Show methods run it under the shared parent window and read the result. A name
 * chosen for saving passes NeedsReplaceQuestion and, where that says so, MayReplace, whose "No"
 * brings the same dialog back.
 */
#include "platform/qt/QtDialogService.h"

#include <QCoreApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QStringList>

namespace platform {

namespace {

QString FromUtf8(const std::string& text) {
    return QString::fromStdString(text);
}

// Takes ".htm" and "htm" alike. The dialog's default suffix and the check in NeedsReplaceQuestion
// both come from here, so they agree on the ending.
QString SuffixWithoutDot(const FileDialogRequest& request) {
    QString suffix = FromUtf8(request.defaultExtension);
    if (suffix.startsWith(QLatin1Char('.'))) {
        suffix.remove(0, 1);
    }
    return suffix;
}

// Qt builds its own dialog's widgets only when the desktop's dialog is not used.
bool UsedTheDesktopsDialog(const QFileDialog& dialog) {
    // Rests on the object name Qt gives the name field of its own dialog; if that name changed,
    // every dialog would pass for the desktop's.
    return dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit")) == nullptr;
}

QMessageBox::Icon QtIcon(MessageIcon icon) {
    switch (icon) {
        case MessageIcon::Question:
            return QMessageBox::Question;
        case MessageIcon::Error:
            return QMessageBox::Critical;
        case MessageIcon::None:
            break;
    }
    return QMessageBox::NoIcon;
}

}  // namespace

QString DisplayText(const std::string& text) {
    QString shown = FromUtf8(text);
    // CR LF must go first: replacing lone CRs before it would turn each pair into two line breaks.
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return shown;
}

QString NameFiltersFromFilter(const std::string& filter) {
    const QStringList parts = FromUtf8(filter).split(QLatin1Char('|'));
    QStringList entries;
    // Stops before a last label that has no pattern. "XML|*.xml|All|*.*" gives "XML (*.xml);;All
    // (*.*)", and an empty filter gives an empty string.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        entries << parts[i] + QStringLiteral(" (") + parts[i + 1] + QLatin1Char(')');
    }
    return entries.join(QStringLiteral(";;"));
}

std::unique_ptr<QMessageBox> CreateMessageBox(const MessageBoxRequest& request, QWidget* parent) {
    auto box = std::make_unique<QMessageBox>(parent);
    box->setIcon(QtIcon(request.icon));
    box->setWindowTitle(FromUtf8(request.caption));
    // Without this Qt guesses the format, and a text that looks like HTML would be shown as
    // markup.
    box->setTextFormat(Qt::PlainText);
    box->setText(DisplayText(request.text));
    if (request.buttons == MessageButtons::YesNo) {
        QPushButton* yes = box->addButton(QStringLiteral("&Yes"), QMessageBox::YesRole);
        QPushButton* no = box->addButton(QStringLiteral("&No"), QMessageBox::NoRole);
        box->setDefaultButton(yes);
        // Escape and the title bar's close box answer No.
        box->setEscapeButton(no);
    } else {
        QPushButton* ok = box->addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
        box->setDefaultButton(ok);
        box->setEscapeButton(ok);
    }
    return box;
}

std::unique_ptr<QFileDialog> CreateFileDialog(const FileDialogRequest& request, QWidget* parent) {
    // The desktop's own dialog where its platform theme or the desktop portal offers one; Qt's
    // dialog otherwise, which is also what the tests drive.
    auto dialog = std::make_unique<QFileDialog>(parent);
    if (request.kind == FileDialogKind::Open) {
        dialog->setAcceptMode(QFileDialog::AcceptOpen);
        // A typed name of a missing file is accepted; the load reports it.
        dialog->setFileMode(QFileDialog::AnyFile);
    } else {
        dialog->setAcceptMode(QFileDialog::AcceptSave);
        dialog->setFileMode(QFileDialog::AnyFile);
        // Qt's option is the negative of the request's, hence the inversion.
        dialog->setOption(QFileDialog::DontConfirmOverwrite, !request.overwritePrompt);
    }
    dialog->setNameFilter(NameFiltersFromFilter(request.filter));
    dialog->setDefaultSuffix(SuffixWithoutDot(request));
    if (!request.initialFolder.empty()) {
        dialog->setDirectory(FromUtf8(request.initialFolder));
    }
    if (!request.fileName.empty()) {
        // Only the last part of the name is handed over, since a full path would move the dialog
        // away from initialFolder.
        dialog->selectFile(QFileInfo(FromUtf8(request.fileName)).fileName());
    }
    return dialog;
}

MessageAnswer QtDialogService::ShowMessageBox(const MessageBoxRequest& request) {
    const auto box = CreateMessageBox(request, FParentWindow);
    box->exec();
    if (request.buttons == MessageButtons::Ok) {
        return MessageAnswer::Ok;
    }
    // The buttons were added by text and role, not as standard buttons, so the answer is read from
    // the clicked button's role; whatever is not Yes counts as No.
    return box->buttonRole(box->clickedButton()) == QMessageBox::YesRole ? MessageAnswer::Yes : MessageAnswer::No;
}

std::optional<std::string> QtDialogService::ShowFileDialog(const FileDialogRequest& request) {
    const auto dialog = CreateFileDialog(request, FParentWindow);
    // The dialog is built once and run again after a refused replacement; cancelling it is the way
    // out without a file.
    for (;;) {
        if (dialog->exec() != QDialog::Accepted) {
            return std::nullopt;
        }
        const QStringList chosen = dialog->selectedFiles();
        if (chosen.isEmpty()) {
            return std::nullopt;
        }
        // MayReplace puts up its box only when the first test finds the question necessary.
        if (!NeedsReplaceQuestion(request, UsedTheDesktopsDialog(*dialog), chosen.front()) ||
            MayReplace(chosen.front(), FParentWindow)) {
            return chosen.front().toStdString();
        }
    }
}

bool MayReplace(const QString& fileName, QWidget* parent) {
    // Context and source text are the key for looking up Qt's own translation; a changed word here
    // would leave the question in English.
    const QString text = QCoreApplication::translate("QFileDialog", "%1 already exists.\nDo you want to replace it?")
                             .arg(QFileInfo(fileName).fileName());
    return QMessageBox::warning(parent, QString(), text, QMessageBox::Yes | QMessageBox::No, QMessageBox::No) ==
           QMessageBox::Yes;
}

bool NeedsReplaceQuestion(const FileDialogRequest& request, bool desktopsDialog, const QString& chosen) {
    const QString suffix = SuffixWithoutDot(request);
    // Without a suffix nothing is added to the name after the desktop's own question.
    if (!desktopsDialog || request.kind != FileDialogKind::Save || !request.overwritePrompt || suffix.isEmpty()) {
        return false;
    }
    const QFileInfo file(chosen);
    // With suffix "htm", "liste.htm" leaves "liste", which has no dot, so the suffix may have been
    // added and the file's existence decides. "liste.v2.htm" leaves "liste.v2" and needs no
    // question.
    const QString ending = QLatin1Char('.') + suffix;
    // Qt adds the suffix only to a name without a dot; a name that had one was asked about.
    if (!file.fileName().endsWith(ending) || file.fileName().chopped(ending.size()).contains(QLatin1Char('.'))) {
        return false;
    }
    return file.exists();
}

}  // namespace platform
