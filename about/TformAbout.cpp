#include "about/TformAbout.h"

#include <QGuiApplication>
#include <QScreen>

#include "platform/qt/RunGuarded.h"
#include "ui_TformAbout.h"

// Outside any namespace, as Qt's resource macro requires; the resources live in a static
// library, whose registration the linker would otherwise drop.
static void InitAboutResources() {
    Q_INIT_RESOURCE(about);
}

TformAbout::TformAbout(platform::DialogService& dialogs, QWidget* parent)
    : QWidget(parent), FUi(std::make_unique<Ui::TformAbout>()), FDialogs(dialogs) {
    InitAboutResources();
    FUi->setupUi(this);
    // A title bar without buttons: no system menu, no minimise, no maximise, no close box.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setFixedSize(size());
    // The program ends with its main window, whether this window is shown or not.
    setAttribute(Qt::WA_QuitOnClose, false);
    FUi->btnSchliessen->setFocus();

    connect(FUi->btnSchliessen, &QPushButton::clicked, this, &TformAbout::btnSchliessenClick);

    // A position given before the first show places the window there; afterwards Qt keeps the
    // place where the window was hidden.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        move(screen->availableGeometry().center() - rect().center());
    }
}

TformAbout::~TformAbout() = default;

void TformAbout::btnSchliessenClick() {
    platform::RunGuarded(FDialogs, [&] { hide(); });
}
