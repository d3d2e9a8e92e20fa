#pragma once

class QWidget;

namespace app {

// Draws the group boxes inside `window` as the design's toolkit draws them: an etched frame
// whose top line runs through the middle of the caption, the caption 8 pixels in on a patch
// of the window colour. Qt's styles put the line under the caption instead, across the
// controls that the design places just below it.
void DrawGroupBoxesAsDesigned(QWidget* window);

}  // namespace app
