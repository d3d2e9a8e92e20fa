#pragma once

class QWidget;

namespace platform {

// Qt tells an X11 window manager about a title bar without buttons only through the Motif
// function hints (move and resize), and leaves out the decoration hints, so managers that go
// by the decorations draw a system menu and a minimise and a maximise button all the same.
// This writes both for `window`: a border and a title, no buttons, only moving allowed; under
// openbox, which draws its buttons by the window's type alone, it also asks for the type that
// has none. Elsewhere than on X11 it does nothing. Call after the window flags are set and
// before the window is first shown.
void AskForTitleBarWithoutButtons(QWidget& window);

}  // namespace platform
