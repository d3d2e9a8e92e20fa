#pragma once

#include <string>

namespace app {

// Where the open and save dialogs start: the user's documents folder as the desktop names it
// ("Dokumente" on a German desktop), or the home folder when there is none.
std::string DocumentsFolder();

}  // namespace app
