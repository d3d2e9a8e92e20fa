#pragma once

class QWidget;

namespace platform {

// Qt tells an X11 window manager about a title bar without buttons only through the Motif
// function hints (move and resize), and leaves out the decoration hints, so managers that go
// by the decorations draw a system menu and a minimise and a maximise button all the same.
// This writes both for `window`: a border and a title, no buttons, only moving allowed.
// Elsewhere than on X11 it does nothing. Call after the window flags are set.
void AskForTitleBarWithoutButtons(QWidget& window);

}  // namespace platform
