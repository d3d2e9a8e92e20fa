#include "about/TformAbout.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>

#include "platform/qt/RunGuarded.h"
#include "platform/qt/TitleBarHints.h"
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
    setWindowIconText(windowTitle());
    setFixedSize(size());
    platform::AskForTitleBarWithoutButtons(*this);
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

void TformAbout::ShowInFront() {
    setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    raise();
    activateWindow();
    FUi->btnSchliessen->setFocus();
}

void TformAbout::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // Some window managers offer minimising whatever the window asks for; once minimised, the
    // window would be out of reach, as "About" only shows it. Restored once the change is done.
    if (event->type() == QEvent::WindowStateChange && isMinimized()) {
        QMetaObject::invokeMethod(
            this, [this] { setWindowState(windowState() & ~Qt::WindowMinimized); }, Qt::QueuedConnection);
    }
}

void TformAbout::btnSchliessenClick() {
    platform::RunGuarded(FDialogs, [&] { hide(); });
}
