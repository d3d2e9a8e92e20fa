#pragma once

namespace platform {

// The windows are designed in "MS Sans Serif"; where it is missing a metric-compatible free
// sans takes its place. Call once after the application object exists.
void InstallFontSubstitutes();

}  // namespace platform
