#pragma once

class QLineEdit;

namespace app {

// The two counters stay the design's disabled, read-only boxes of 25 pixels, yet their digits
// must be readable: they are drawn in a colour of at least 4.5 : 1 against the box, and a number
// too wide for the box is drawn condensed, then smaller, until it fits whole (seven digits do).
// The font follows every change of either text; both boxes share it, so they read alike.
void MakeCountersReadable(QLineEdit* position, QLineEdit* count);

}  // namespace app
