#pragma once

#include <QIcon>

namespace app {

// The icon that the menu entry installs into the desktop's icon theme, so that the window and
// the menu show the same picture (and a theme may restyle both); where no theme holds it, as
// before installing, the copy built into the program.
QIcon ProgramIcon();

}  // namespace app
