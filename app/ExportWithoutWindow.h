#pragma once

#include <ostream>

#include "app/CommandLine.h"
#include "platform/LocaleServices.h"

namespace app {

// Writes the export that "Exportieren" in the window would write after opening the register
// and setting the filter, with the same rows, order and writer, but needs no display. An error
// is printed on `errors` in the words of the window's error box; returns 0, or 1 on an error.
int ExportWithoutWindow(const ExportRequest& request, const platform::LocaleServices& locale, std::ostream& errors);

}  // namespace app
