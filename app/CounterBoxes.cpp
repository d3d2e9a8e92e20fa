#include "app/CounterBoxes.h"

#include <QColor>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QLineEdit>
#include <QPalette>
#include <QStyle>
#include <QStyleOptionFrame>

#include <algorithm>
#include <array>
#include <cmath>

namespace app {

namespace {

// QLineEdit keeps this much room between its contents rectangle and the text, on each side.
// The text margins give it back: QLineEdit still keeps the text clear of the frame by the
// font's widest bearings, and digits need no more.
constexpr int kLineEditInnerMargin = 2;
// The contrast that running text needs to be readable (WCAG 2, level AA).
constexpr double kReadableContrast = 4.5;
// Below this size no face is readable any more; a wider number is drawn at it all the same.
constexpr int kSmallestPixelSize = 5;
// Condensed widths tried at the designed size before the size is lowered (QFont::stretch).
constexpr std::array<int, 3> kStretches = {QFont::Unstretched, QFont::SemiCondensed, QFont::Condensed};

double Luminance(const QColor& colour) {
    const auto channel = [](float value) {
        return value <= 0.04045F ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
    };
    const QColor rgb = colour.toRgb();
    return 0.2126 * channel(rgb.redF()) + 0.7152 * channel(rgb.greenF()) + 0.0722 * channel(rgb.blueF());
}

double ContrastRatio(const QColor& a, const QColor& b) {
    const double la = Luminance(a);
    const double lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The disabled text colour: the enabled text colour where it reads well on the disabled box,
// else black or white, whichever reads better.
QColor ReadableDisabledText(const QLineEdit* box) {
    const QPalette& palette = box->palette();
    const QColor background = palette.color(QPalette::Disabled, QPalette::Base);
    const QColor text = palette.color(QPalette::Active, QPalette::Text);
    if (ContrastRatio(text, background) >= kReadableContrast) {
        return text;
    }
    return ContrastRatio(Qt::black, background) >= ContrastRatio(Qt::white, background) ? QColor(Qt::black)
                                                                                        : QColor(Qt::white);
}

// The width that the text of the box may take without being cut.
int TextRoom(const QLineEdit* box) {
    QStyleOptionFrame frame;
    frame.initFrom(box);
    frame.rect = box->rect();
    frame.lineWidth = box->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &frame, box);
    frame.midLineWidth = 0;
    frame.state |= QStyle::State_Sunken | QStyle::State_ReadOnly;
    const QRect contents = box->style()->subElementRect(QStyle::SE_LineEditContents, &frame, box);
    const QMargins margins = box->textMargins();
    return contents.width() - margins.left() - margins.right() - 2 * kLineEditInnerMargin;
}

struct Face {
    int pixelSize;
    int stretch;
};

// QLineEdit shows a text from its start only while the text, its widest bearings and one pixel
// for the cursor fit the room; a wider text is scrolled to the cursor and loses its first digits.
bool Fits(QFont font, Face face, const QString& text, int room) {
    font.setPixelSize(face.pixelSize);
    font.setStretch(face.stretch);
    const QFontMetrics metrics(font);
    const int bearings = std::max(0, -metrics.minLeftBearing()) + std::max(0, -metrics.minRightBearing());
    return std::lround(QFontMetricsF(font).horizontalAdvance(text)) + 1 + bearings <= room;
}

void SetFace(QLineEdit* box, Face face, int designedSize, const QColor& text) {
    // The window's style sheet fixes the size, and every polish resets the palette: only a style
    // sheet of the box itself keeps another size and the disabled text colour.
    QString sheet = QStringLiteral("QLineEdit:disabled { color: %1; }").arg(text.name());
    if (face.pixelSize != designedSize) {
        sheet += QStringLiteral(" QLineEdit { font-size: %1px; }").arg(face.pixelSize);
    }
    if (box->styleSheet() != sheet) {
        box->setStyleSheet(sheet);
        box->ensurePolished();
    }
    if (box->font().stretch() != face.stretch) {
        QFont font = box->font();
        font.setStretch(face.stretch);
        box->setFont(font);
    }
}

void FitCounters(QLineEdit* position, QLineEdit* count, int designedSize, const QColor& text) {
    const int room = std::min(TextRoom(position), TextRoom(count));
    const QFont font = count->font();
    const auto fitsBoth = [&](Face face) {
        return Fits(font, face, position->text(), room) && Fits(font, face, count->text(), room);
    };
    // The designed size, condensed as far as needed; then smaller, fully condensed.
    Face chosen{kSmallestPixelSize, kStretches.back()};
    bool found = false;
    for (const int stretch : kStretches) {
        if (!found && fitsBoth({designedSize, stretch})) {
            chosen = {designedSize, stretch};
            found = true;
        }
    }
    for (int size = designedSize - 1; !found && size > kSmallestPixelSize; --size) {
        if (fitsBoth({size, kStretches.back()})) {
            chosen = {size, kStretches.back()};
            found = true;
        }
    }
    SetFace(position, chosen, designedSize, text);
    SetFace(count, chosen, designedSize, text);
}

}  // namespace

void MakeCountersReadable(QLineEdit* position, QLineEdit* count) {
    count->ensurePolished();
    const int designedSize = count->font().pixelSize();
    const QColor text = ReadableDisabledText(count);
    for (QLineEdit* box : {position, count}) {
        box->setTextMargins(-kLineEditInnerMargin, 0, -kLineEditInnerMargin, 0);
        QObject::connect(box, &QLineEdit::textChanged, position,
                         [position, count, designedSize, text] { FitCounters(position, count, designedSize, text); });
    }
    FitCounters(position, count, designedSize, text);
}

}  // namespace app
