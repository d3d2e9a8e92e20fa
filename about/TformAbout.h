#pragma once

#include <QWidget>

#include <memory>

#include "platform/DialogService.h"

namespace Ui {
class TformAbout;
}

// The About window `formAbout`: modeless and fixed, hidden (never destroyed) by "Schließen"
// and by a close request, centred on the screen only the first time it is shown.
class TformAbout : public QWidget {
    Q_OBJECT

public:
    // The dialogs must outlive the window.
    explicit TformAbout(platform::DialogService& dialogs, QWidget* parent = nullptr);
    ~TformAbout() override;

    void btnSchliessenClick();

private:
    std::unique_ptr<Ui::TformAbout> FUi;
    platform::DialogService& FDialogs;
};
