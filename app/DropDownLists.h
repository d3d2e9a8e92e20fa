#pragma once

class QWidget;

namespace app {

// Makes every drop-down list of `window` drop its list below the box, as the platform's
// drop-down lists do, instead of laying it over the box. Fusion, the style Qt uses where the
// desktop names none, lays it over the box and first measures the width of every entry for it:
// with tens of thousands of keywords the list took a seventh of a second to open.
void DropListsBelowTheirBoxes(QWidget* window);

}  // namespace app
