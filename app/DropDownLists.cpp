#include "app/DropDownLists.h"

#include <QComboBox>
#include <QProxyStyle>
#include <QWidget>

namespace app {

namespace {

class DropBelowStyle : public QProxyStyle {
public:
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override {
        if (hint == SH_ComboBox_Popup) {
            return 0;
        }
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

}  // namespace

void DropListsBelowTheirBoxes(QWidget* window) {
    // A widget does not own a style it is given; as the window's child the style lives as long.
    auto* style = new DropBelowStyle;
    style->setParent(window);
    for (QComboBox* list : window->findChildren<QComboBox*>()) {
        list->setStyle(style);
    }
}

}  // namespace app
