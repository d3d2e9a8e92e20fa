#pragma once

#include <QWidget>

#include <memory>

#include "platform/DialogService.h"

namespace Ui {
class TformAbout;
}

// The About window `formAbout`: modeless and fixed, hidden (never destroyed) by "Schließen"
// and by a close request, centred on the screen only the first time it is shown. It cannot be
// minimised: where a window manager minimises it all the same, it comes straight back.
class TformAbout : public QWidget {
    Q_OBJECT

public:
    // The dialogs must outlive the window.
    explicit TformAbout(platform::DialogService& dialogs, QWidget* parent = nullptr);
    ~TformAbout() override;

    // Shows the window in front of the others, not minimised, with the focus on "Schließen";
    // a shown window keeps its place.
    void ShowInFront();

    void btnSchliessenClick();

protected:
    void changeEvent(QEvent* event) override;

private:
    std::unique_ptr<Ui::TformAbout> FUi;
    platform::DialogService& FDialogs;
};
