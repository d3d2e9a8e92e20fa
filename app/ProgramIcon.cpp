#include "app/ProgramIcon.h"

// Outside any namespace, as Qt's resource macro requires; the resources live in a static
// library, whose registration the linker would otherwise drop.
static void InitIconResources() {
    Q_INIT_RESOURCE(icon);
}

namespace app {

QIcon ProgramIcon() {
    InitIconResources();
    QIcon builtIn;
    for (const int size : {16, 32, 48, 64, 128, 256}) {
        builtIn.addFile(QStringLiteral(":/icon/%1.png").arg(size), QSize(size, size));
    }
    return QIcon::fromTheme(QStringLiteral("org.example.Kolvaro"), builtIn);
}

}  // namespace app
