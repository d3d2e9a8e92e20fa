#include "app/GroupBoxFrames.h"

#include <QGroupBox>
#include <QPainter>
#include <QProxyStyle>
#include <QRegion>
#include <QStyleOptionFrame>
#include <QStyleOptionGroupBox>

namespace app {

namespace {

// Where the caption begins, from the left edge of the group box.
constexpr int kCaptionIndent = 8;

// Style sheets draw a group box themselves and take only the frame, the caption's place and
// the frame's place from the style; a group box without one is drawn here the same way.
class GroupBoxStyle : public QProxyStyle {
public:
    QRect subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl subControl,
                         const QWidget* widget) const override {
        const auto* box = qstyleoption_cast<const QStyleOptionGroupBox*>(option);
        if (control != CC_GroupBox || box == nullptr || Checkable(*box)) {
            return QProxyStyle::subControlRect(control, option, subControl, widget);
        }
        const int captionHeight = box->fontMetrics.height();
        switch (subControl) {
            case SC_GroupBoxFrame:
                return box->rect.adjusted(0, box->text.isEmpty() ? 0 : captionHeight / 2 - 1, 0, 0);
            case SC_GroupBoxLabel: {
                const int width = box->fontMetrics.size(Qt::TextShowMnemonic, box->text).width();
                return {box->rect.left() + kCaptionIndent, box->rect.top(), width, captionHeight};
            }
            default:
                return QProxyStyle::subControlRect(control, option, subControl, widget);
        }
    }

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override {
        if (element != PE_FrameGroupBox) {
            QProxyStyle::drawPrimitive(element, option, painter, widget);
            return;
        }
        // Etched: a light rectangle one pixel down and right, the shadow rectangle over it.
        painter->save();
        painter->setPen(option->palette.color(QPalette::Light));
        painter->drawRect(option->rect.adjusted(1, 1, -1, -1));
        painter->setPen(option->palette.color(QPalette::Dark));
        painter->drawRect(option->rect.adjusted(0, 0, -2, -2));
        painter->restore();
    }

    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                            const QWidget* widget) const override {
        const auto* box = qstyleoption_cast<const QStyleOptionGroupBox*>(option);
        if (control != CC_GroupBox || box == nullptr || Checkable(*box)) {
            QProxyStyle::drawComplexControl(control, option, painter, widget);
            return;
        }
        const bool captioned = box->subControls.testFlag(SC_GroupBoxLabel) && !box->text.isEmpty();
        const QRect caption = subControlRect(control, option, SC_GroupBoxLabel, widget);
        if (box->subControls.testFlag(SC_GroupBoxFrame)) {
            QStyleOptionFrame frame;
            frame.QStyleOption::operator=(*box);
            frame.rect = subControlRect(control, option, SC_GroupBoxFrame, widget);
            painter->save();
            if (captioned) {
                painter->setClipRegion(QRegion(box->rect).subtracted(caption));
            }
            drawPrimitive(PE_FrameGroupBox, &frame, painter, widget);
            painter->restore();
        }
        if (captioned) {
            drawItemText(painter, caption, Qt::AlignCenter | Qt::TextShowMnemonic, box->palette,
                         box->state.testFlag(State_Enabled), box->text, QPalette::WindowText);
        }
    }

private:
    // The design has no check box in a group box; one is left to the base style.
    static bool Checkable(const QStyleOptionGroupBox& box) { return box.subControls.testFlag(SC_GroupBoxCheckBox); }
};

}  // namespace

void DrawGroupBoxesAsDesigned(QWidget* window) {
    // The boxes do not own a style they are given; the window does, and outlives them.
    auto* style = new GroupBoxStyle;
    style->setParent(window);
    for (QGroupBox* box : window->findChildren<QGroupBox*>()) {
        box->setStyle(style);
    }
}

}  // namespace app
