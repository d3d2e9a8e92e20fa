#include "app/MenuTitleHighlight.h"

#include <QMenuBar>
#include <QProxyStyle>
#include <QStyleOptionMenuItem>

namespace app {

namespace {

// The current title is drawn as a pressed one, which the base style highlights.
class MenuTitleStyle : public QProxyStyle {
public:
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override {
        const auto* title = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
        if (element == CE_MenuBarItem && title != nullptr && title->state.testFlag(State_Selected)) {
            QStyleOptionMenuItem current = *title;
            current.state |= State_Sunken;
            QProxyStyle::drawControl(element, &current, painter, widget);
            return;
        }
        QProxyStyle::drawControl(element, option, painter, widget);
    }
};

}  // namespace

void HighlightCurrentMenuTitle(QMenuBar* bar) {
    // The bar does not own a style it is given; as its child the style lives as long.
    auto* style = new MenuTitleStyle;
    style->setParent(bar);
    bar->setStyle(style);
}

}  // namespace app
