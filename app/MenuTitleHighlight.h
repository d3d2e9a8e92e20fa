#pragma once

class QMenuBar;

namespace app {

// Draws the menu title that the keyboard or the mouse is on in the highlight colour, as the
// title of an open menu is. Fusion, the style Qt uses where the desktop names none, draws
// only the open menu's title so, and Alt then moved the keyboard to the bar without a sign.
void HighlightCurrentMenuTitle(QMenuBar* bar);

}  // namespace app
