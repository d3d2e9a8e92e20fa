/*
 * Checks the main window's look and start state against tables of designed values, one test per
 * table row and a new window for each. Properties such as geometry, font and caption are read from
 * the widgets, while frames and menu highlights are judged from the pixels of a grabbed picture.
 * The counter tests compute how much room a box gives its digits and compare it with the width the
 * text needs. The remaining tests cover the window itself, menu, tab order, drop-down lists and
 * editor boxes. Widgets are looked up by object name, so a renamed control fails here first.
 */
#include <QAbstractItemView>
#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QStyleOptionFrame>

#include <algorithm>
#include <cmath>

#include "app/GroupBoxFrames.h"
#include "tests/app/MainWindowFixture.h"

namespace app_tests {
namespace {

// What one control must look like right after the window is built. The geometry is x, y, width and
// height relative to the parent, and kind is the Qt class it must be or derive from.
struct ControlRow {
    const char* name;
    const char* kind;
    const char* parent;
    QRect geometry;
    const char* caption;  // a group box's title or a button's caption
    bool enabledAtStart;
    int pixelSize;
    bool bold;
};

// GoogleTest finds this by the argument's type and prints the control's name in place of the
// struct's raw bytes.
void PrintTo(const ControlRow& row, std::ostream* os) {
    *os << row.name;
}

// Used in the enabledAtStart column, next to plain true and false for bold.
constexpr bool On = true;
constexpr bool Off = false;

// Positions add up through the parents: btnAlle at (13, 16) in panAlle at (9, 19) in GroupBox4 at
// (15, 15) stands at (37, 50) in the client area. The names also become test names, so they must
// be unique and hold only letters, digits and underscores.
const ControlRow kControls[] = {
    {"GroupBox4", "QGroupBox", "ClientArea", {15, 15, 746, 151}, "Datensatz-Filter", On, 11, false},
    {"GroupBox1", "QGroupBox", "ClientArea", {270, 180, 491, 247}, "Akuteller Datensatz", On, 11, false},
    {"lbxTitel", "QListView", "ClientArea", {15, 185, 241, 291}, "", On, 11, false},
    {"GroupBox2", "QGroupBox", "ClientArea", {270, 440, 266, 51}, "Datensatz-Navigation", On, 11, false},
    {"GroupBox3", "QGroupBox", "ClientArea", {550, 440, 211, 51}, "Datensatz bearbeiten", On, 11, false},
    {"ebxDatum", "QLineEdit", "GroupBox1", {117, 23, 89, 21}, "", On, 11, false},
    {"ebxSpeziell", "QLineEdit", "GroupBox1", {117, 53, 139, 21}, "", On, 11, false},
    {"ebxTitel", "QLineEdit", "GroupBox1", {117, 80, 361, 21}, "", On, 11, false},
    {"ebxStichworte", "QLineEdit", "GroupBox1", {117, 112, 361, 21}, "", On, 11, false},
    {"ebxBeschreibung", "QPlainTextEdit", "GroupBox1", {117, 155, 361, 78}, "", On, 11, false},
    {"ebxDsnr", "QLineEdit", "GroupBox1", {451, 14, 25, 21}, "", Off, 8, false},
    {"ebxDsanzahl", "QLineEdit", "GroupBox1", {451, 33, 25, 21}, "", Off, 8, false},
    {"btnFirst", "QPushButton", "GroupBox2", {13, 19, 40, 25}, "|<<", Off, 11, false},
    {"btnPrior", "QPushButton", "GroupBox2", {56, 19, 40, 25}, "<<", Off, 11, false},
    {"btnNext", "QPushButton", "GroupBox2", {109, 19, 40, 25}, ">>", Off, 11, false},
    {"btnLast", "QPushButton", "GroupBox2", {152, 19, 40, 25}, ">>|", Off, 11, false},
    {"btnNew", "QPushButton", "GroupBox2", {213, 19, 41, 25}, "Neu", On, 11, false},
    {"btnDelete", "QPushButton", "GroupBox3", {11, 19, 60, 25}, "Löschen", Off, 11, false},
    {"btnUebernehmen", "QPushButton", "GroupBox3", {85, 19, 116, 25}, "Übernehmen", On, 11, true},
    {"panAlle", "QFrame", "GroupBox4", {9, 19, 152, 57}, "", On, 11, false},
    {"btnAlle", "QPushButton", "panAlle", {13, 16, 123, 25}, "Alle Datensätze", On, 11, true},
    {"panAllgemein", "QFrame", "GroupBox4", {189, 19, 147, 57}, "", On, 11, false},
    {"btnAllgemein", "QPushButton", "panAllgemein", {18, 16, 113, 25}, "Allgemeine", On, 11, true},
    {"panSpeziell", "QFrame", "GroupBox4", {190, 79, 146, 57}, "", On, 11, false},
    {"cbxSpeziell", "QComboBox", "panSpeziell", {16, 24, 115, 21}, "", On, 11, false},
    {"panDatum", "QFrame", "GroupBox4", {374, 19, 121, 57}, "", On, 11, false},
    {"cbxDatum", "QComboBox", "panDatum", {16, 24, 89, 21}, "", On, 11, false},
    {"panTitel", "QFrame", "GroupBox4", {375, 79, 119, 57}, "", On, 11, false},
    {"cbxBuchstabe", "QComboBox", "panTitel", {16, 24, 90, 21}, "", On, 11, false},
    {"panStichwort", "QFrame", "GroupBox4", {505, 19, 226, 57}, "", On, 11, false},
    {"cbxStichwort", "QComboBox", "panStichwort", {16, 24, 195, 21}, "", On, 11, false},
    {"panSuchen", "QFrame", "GroupBox4", {505, 79, 226, 57}, "", On, 11, false},
    {"btnSuchen", "QPushButton", "panSuchen", {16, 8, 70, 17}, "Suchen", On, 11, true},
    {"ebxSuchen", "QLineEdit", "panSuchen", {16, 24, 195, 21}, "", On, 11, false},
};

// Gives an empty string for a widget that is neither group box nor push button, which matches the
// "" such rows have in the table.
QString Caption(const QWidget* widget) {
    if (const auto* box = qobject_cast<const QGroupBox*>(widget)) {
        return box->title();
    }
    if (const auto* button = qobject_cast<const QPushButton*>(widget)) {
        return button->text();
    }
    return {};
}

class ControlTest : public MainWindowTest, public testing::WithParamInterface<ControlRow> {};

TEST_P(ControlTest, HasItsKindPlaceCaptionFontAndStartState) {
    const ControlRow& row = GetParam();
    QWidget* widget = Find<QWidget>(row.name);
    // Find has already reported a missing control; stopping here keeps the lines below from using
    // a null pointer.
    ASSERT_NE(widget, nullptr);
    // Style and style sheet settings may reach a widget only when it is polished, normally at its
    // first show. Without this the font read below could still be the unstyled one.
    widget->ensurePolished();
    // Accepts subclasses too, so a control may be replaced by a class derived from the named one.
    EXPECT_TRUE(widget->inherits(row.kind)) << widget->metaObject()->className();
    EXPECT_EQ(widget->parentWidget()->objectName(), QString::fromLatin1(row.parent));
    // Compared in the parent's coordinates, hence the check of the parent just before.
    EXPECT_EQ(widget->geometry(), row.geometry);
    EXPECT_EQ(Caption(widget), QString::fromUtf8(row.caption));
    EXPECT_EQ(widget->isEnabled(), row.enabledAtStart);
    EXPECT_EQ(widget->font().pixelSize(), row.pixelSize);
    EXPECT_EQ(widget->font().bold(), row.bold);
    // Asks Qt for the interface a screen reader would use. The name may stem from a caption, a
    // buddy label or an explicit setting; the test only demands that there is one.
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
    ASSERT_NE(accessible, nullptr);
    EXPECT_FALSE(accessible->text(QAccessible::Name).isEmpty()) << "a screen reader has no name for it";
}

// Names the tests after the controls instead of numbering them, so inserting a row doesn't rename
// the others.
INSTANTIATE_TEST_SUITE_P(MainWindow, ControlTest, testing::ValuesIn(kControls),
                         [](const testing::TestParamInfo<ControlRow>& info) { return std::string(info.param.name); });

// What one label must show. The buddy is the control the label belongs to, or nullptr for a mere
// hint text.
struct LabelRow {
    const char* name;
    const char* parent;
    QRect designed;  // a right-aligned label keeps its right edge, any other its left
    const char* caption;
    int pixelSize;
    bool bold;
    bool rightAligned;
    const char* buddy;
};

void PrintTo(const LabelRow& row, std::ostream* os) {
    *os << row.name;
}

// Only the anchored edge and the top of the designed rectangle are compared, so the four
// left-aligned panel labels can do with a width of 0. Their real width must come from the caption.
const LabelRow kLabels[] = {
    {"Label1", "GroupBox1", {62, 25, 45, 16}, "Datum", 13, true, true, "ebxDatum"},
    {"Label5", "GroupBox1", {213, 27, 48, 13}, "( tt.mm.jjjj )", 12, false, false, nullptr},
    {"Label14", "GroupBox1", {40, 55, 68, 16}, "Kategorie", 13, true, true, "ebxSpeziell"},
    {"Label15", "GroupBox1", {260, 60, 185, 13}, "(Leer lassen für allgemeine Beschlüsse)", 11, false, false, nullptr},
    {"Label2", "GroupBox1", {75, 82, 32, 16}, "Titel", 13, true, true, "ebxTitel"},
    {"Label3", "GroupBox1", {36, 112, 72, 16}, "Stichworte", 13, true, true, "ebxStichworte"},
    {"Label11", "GroupBox1", {320, 135, 154, 13}, "(Stichworte mit Kommas trennen)", 11, false, false, nullptr},
    {"Label4", "GroupBox1", {14, 156, 96, 16}, "Beschreibung", 13, true, true, "ebxBeschreibung"},
    {"Label9", "GroupBox1", {385, 18, 62, 13}, "Datensatz Nr", 12, false, true, "ebxDsnr"},
    {"Label10", "GroupBox1", {430, 36, 18, 13}, "von", 12, false, true, "ebxDsanzahl"},
    {"Label12",
     "ClientArea",
     {25, 480, 230, 13},
     "(geordnet nach der letzten Modifizierung des DS)",
     11,
     false,
     false,
     nullptr},
    {"Label13", "panSpeziell", {20, 8, 0, 16}, "Spezielle", 13, true, false, "cbxSpeziell"},
    {"Label6", "panDatum", {20, 8, 0, 16}, "Datum", 13, true, false, "cbxDatum"},
    {"Label7", "panTitel", {17, 8, 0, 16}, "Titel", 13, true, false, "cbxBuchstabe"},
    {"Label8", "panStichwort", {18, 8, 0, 16}, "Stichwort", 13, true, false, "cbxStichwort"},
};

class LabelTest : public MainWindowTest, public testing::WithParamInterface<LabelRow> {};

// Text widths differ between fonts, so the label's size is held against its own size hint and not
// against the design. What must stay put is the top and the edge that faces the box or the margin.
TEST_P(LabelTest, ShowsItsWholeCaptionWhereItIsDesigned) {
    const LabelRow& row = GetParam();
    auto* label = Find<QLabel>(row.name);
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->parentWidget()->objectName(), QString::fromLatin1(row.parent));
    EXPECT_EQ(label->text(), QString::fromUtf8(row.caption));
    EXPECT_EQ(label->font().pixelSize(), row.pixelSize);
    EXPECT_EQ(label->font().bold(), row.bold);
    EXPECT_EQ(label->y(), row.designed.y());
    if (row.rightAligned) {
        // QRect counts the right edge as x + width - 1: Label1 with x 62 and width 45 must end at
        // 106, left of its box at 117, however wide the text turns out.
        EXPECT_EQ(label->geometry().right(), row.designed.right());
    } else {
        EXPECT_EQ(label->x(), row.designed.x());
    }
    // Together with the height check this proves that the whole caption has room.
    EXPECT_GE(label->width(), label->sizeHint().width()) << "the caption is cut";
    EXPECT_GE(label->height(), label->sizeHint().height()) << "the caption is cut";
    // Both rectangles are in the parent's coordinates. A long caption could satisfy the size
    // checks and still be clipped by the group's edge.
    EXPECT_TRUE(label->parentWidget()->rect().contains(label->geometry())) << "the label leaves its group";
    if (row.buddy != nullptr) {
        QWidget* buddy = Find<QWidget>(row.buddy);
        EXPECT_EQ(label->buddy(), buddy);
        // The two geometries can be compared because every label with a buddy in the table shares
        // its parent with it.
        EXPECT_FALSE(label->geometry().intersects(buddy->geometry())) << "the label runs into its box";
    }
}

INSTANTIATE_TEST_SUITE_P(MainWindow, LabelTest, testing::ValuesIn(kLabels),
                         [](const testing::TestParamInfo<LabelRow>& info) { return std::string(info.param.name); });

// --- the two counters ---

double RelativeLuminance(const QColor& colour) {
    const auto linear = [](double c) { return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
    return 0.2126 * linear(colour.redF()) + 0.7152 * linear(colour.greenF()) + 0.0722 * linear(colour.blueF());
}

double WcagContrast(const QColor& a, const QColor& b) {
    const double la = RelativeLuminance(a);
    const double lb = RelativeLuminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The width a line edit gives its text: the contents inside the frame, less the text margins
// and the 2 pixels that QLineEdit keeps free on either side.
int TextRoom(QLineEdit* box) {
    QStyleOptionFrame frame;
    frame.initFrom(box);
    frame.rect = box->rect();
    // initFrom fills in only the general widget state. The frame width has to be set by hand, or
    // the style would compute the contents as if there were no frame.
    frame.lineWidth = box->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &frame, box);
    const QRect contents = box->style()->subElementRect(QStyle::SE_LineEditContents, &frame, box);
    const QMargins margins = box->textMargins();
    // With a frame of 2 pixels on either side and no text margins, a box 25 pixels wide would
    // leave 25 - 4 - 4 = 17 for the digits.
    return contents.width() - margins.left() - margins.right() - 2 * 2;
}

// The width QLineEdit needs to show the whole text from its start; beyond the room it scrolls
// the text to the cursor at its end, and the first digits are gone.
int TextWidth(QLineEdit* box) {
    const QFontMetrics metrics(box->font());
    // A negative bearing means a glyph reaches beyond its advance width, so that overhang is
    // added. Positive bearings lie within the advance and count as 0.
    return std::max(0, -metrics.minLeftBearing()) + qRound(QFontMetricsF(box->font()).horizontalAdvance(box->text())) +
           1 + std::max(0, -metrics.minRightBearing());
}

// The texts put into the two counter boxes. The flag holds for both boxes, as they must share one
// font.
struct CounterRow {
    const char* name;
    const char* position;
    const char* count;
    bool designedFont;  // must keep the design's 8 pixels, unstretched
};

void PrintTo(const CounterRow& row, std::ostream* os) {
    *os << row.name;
}

// Four digits are the longest number that must keep the designed font. Longer rows don't say which
// font is right, only that the digits fit. The last row pairs a one-digit position with a
// seven-digit count, so the long number has to set the font of the short one as well.
const CounterRow kCounters[] = {
    {"SmallNumbers", "3", "5", true},
    {"PendingRecord", "-1", "4", true},
    {"FourDigits", "9999", "9999", true},
    {"FiveDigits", "10000", "10000", false},
    {"HundredThousand", "100000", "100000", false},
    {"SevenDigits", "1000000", "1000000", false},
    {"SevenDigitsCountOnly", "1", "1000000", false},
};

class CounterTest : public MainWindowTest, public testing::WithParamInterface<CounterRow> {};

TEST_P(CounterTest, DigitsFitWholeAndReadWellInTheDisabledBoxes) {
    const CounterRow& row = GetParam();
    // The texts are set directly and nothing else is called, so the font has to follow from the
    // change of text alone.
    Edit("ebxDsnr")->setText(QString::fromLatin1(row.position));
    Edit("ebxDsanzahl")->setText(QString::fromLatin1(row.count));
    for (const char* name : {"ebxDsnr", "ebxDsanzahl"}) {
        SCOPED_TRACE(name);
        QLineEdit* box = Edit(name);
        EXPECT_FALSE(box->isEnabled());
        EXPECT_TRUE(box->isReadOnly());
        // The box must not grow to make room; only the font may give way.
        EXPECT_EQ(box->size(), QSize(25, 21));
        EXPECT_LE(TextWidth(box), TextRoom(box)) << "the number is cut";
        // Guards the height as well, since a font that fits in width could still be too tall.
        EXPECT_LE(QFontMetrics(box->font()).height(), box->height());
        if (row.designedFont) {
            EXPECT_EQ(box->font().pixelSize(), 8);
            EXPECT_EQ(box->font().stretch(), QFont::Unstretched);
        }
        // Size and stretch may change to fit the digits, but the family stays that of the other
        // boxes.
        EXPECT_EQ(box->font().family(), Edit("ebxTitel")->font().family());
        const QPalette& palette = box->palette();
        // The boxes are disabled, so the colours drawn are those of the palette's disabled group.
        // 4.5 is the least contrast WCAG level AA asks for text of normal size.
        EXPECT_GE(WcagContrast(palette.color(QPalette::Disabled, QPalette::Text),
                               palette.color(QPalette::Disabled, QPalette::Base)),
                  4.5);
    }
    // Checked after both texts are in place, since either number can decide the font. Most telling
    // is the row with position 1 and count 1000000.
    EXPECT_EQ(Edit("ebxDsnr")->font(), Edit("ebxDsanzahl")->font()) << "the two counters read alike";
}

INSTANTIATE_TEST_SUITE_P(MainWindow, CounterTest, testing::ValuesIn(kCounters),
                         [](const testing::TestParamInfo<CounterRow>& info) { return std::string(info.param.name); });

TEST_F(MainWindowTest, CountersGoBackToTheDesignedFontWhenTheNumberIsShortAgain) {
    Edit("ebxDsanzahl")->setText(QStringLiteral("1000000"));
    // Makes sure the font really shrank. Otherwise the checks for 8 pixels below would hold even
    // if nothing ever changed it.
    ASSERT_LT(Edit("ebxDsanzahl")->font().pixelSize(), 8);
    // Loading shows the last of the three records, so both counters become "3" and the long number
    // is gone.
    LoadTitles(3);
    EXPECT_EQ(Counters(), QStringLiteral("3/3"));
    for (const char* name : {"ebxDsnr", "ebxDsanzahl"}) {
        EXPECT_EQ(Edit(name)->font().pixelSize(), 8) << name;
        EXPECT_EQ(Edit(name)->font().stretch(), QFont::Unstretched) << name;
    }
}

// --- the group box frames ---

// The first row, from the top, where the column `x` of the image leaves the background colour.
int FirstMarkedRow(const QImage& image, int x, QRgb background) {
    for (int y = 0; y < image.height(); ++y) {
        if (image.pixel(x, y) != background) {
            return y;
        }
    }
    // The whole column is background, which ReadFrameLine takes as no frame drawn.
    return -1;
}

// The top line of the frame: where it runs and what it crosses.
struct FrameLine {
    // Counted from the top of the picture, -1 until a line is found. The defaults of all three
    // fields are failing values, so an early return can't pass for a good frame.
    int row = -1;
    bool throughCaptionMiddle = false;
    bool strikesCaption = true;
};

// Finds the top line and the caption's letters by colour in a picture of the box. Font widths are
// used as pixel counts, so the picture must have one pixel per widget unit.
FrameLine ReadFrameLine(QGroupBox* box) {
    const QImage image = box->grab().toImage();
    // The top right corner serves as background: the caption stands at the left and the frame line
    // is expected further down.
    const QRgb background = image.pixel(image.width() - 1, 0);
    const QFontMetrics metrics(box->font());
    const int captionWidth = metrics.horizontalAdvance(box->title());
    FrameLine line;

    // The line, read where no caption is: near the right edge.
    line.row = FirstMarkedRow(image, image.width() - 4, background);
    // Without a line there is no row to compare the caption with.
    if (line.row < 0) {
        return line;
    }
    // Sampled where no letters are, so the same colour can be looked for beside and under the
    // caption. The line must therefore have one colour along its whole length.
    const QRgb lineColour = image.pixel(image.width() - 4, line.row);

    // The caption's ink, read over its whole width.
    int inkTop = image.height();
    // Both start at the wrong end, so the first dark pixel sets them. If none is found, the ink's
    // top stays at the picture's height and the middle check below fails.
    int inkBottom = -1;
    // The 12 extra columns make up for the caption's indent, and the second bound keeps a long
    // caption from reading outside the picture.
    for (int x = 0; x < captionWidth + 12 && x < image.width(); ++x) {
        for (int y = 0; y < metrics.height() + 4; ++y) {
            // Only pixels darker than 96 of 255 count as letters, which leaves a lighter frame
            // line out of the measurement.
            if (qGray(image.pixel(x, y)) < 96) {
                inkTop = std::min(inkTop, y);
                inkBottom = std::max(inkBottom, y);
            }
        }
    }
    // Both sides are doubled to avoid halves, so 4 means at most 2 pixels off the middle. With ink
    // from row 3 to 12 the sum is 15: a line at row 8 differs by 1 and passes, one at row 10
    // differs by 5 and fails.
    line.throughCaptionMiddle =
        inkTop < line.row && line.row < inkBottom && std::abs(2 * line.row - (inkTop + inkBottom)) <= 4;

    // The line comes in from the left corner and stops before the caption's letters.
    int struck = 0;
    for (int x = 8; x < 8 + captionWidth; ++x) {
        // Single hits are expected, since the soft edge of a letter can happen to have the line's
        // colour.
        struck += image.pixel(x, line.row) == lineColour ? 1 : 0;
    }
    // True for two faults: the line is missing at column 2, near the left corner, or at least half
    // of the caption's columns have its colour. For a caption 100 pixels wide, 49 hits pass and 50
    // fail.
    line.strikesCaption = image.pixel(2, line.row) != lineColour || struck >= captionWidth / 2;
    return line;
}

// The parameter is the group box's object name, which also names the test.
class GroupBoxFrameTest : public MainWindowTest, public testing::WithParamInterface<const char*> {};

TEST_P(GroupBoxFrameTest, TopLineRunsThroughTheCaptionAndAboveEveryControl) {
    QGroupBox* box = Find<QGroupBox>(GetParam());
    const FrameLine line = ReadFrameLine(box);
    ASSERT_GE(line.row, 0) << "no frame drawn";
    EXPECT_TRUE(line.throughCaptionMiddle) << "line at row " << line.row;
    EXPECT_FALSE(line.strikesCaption);
    // Direct children only: a deeper control's y counts from its own parent and can't be compared
    // with a row of this box.
    for (const QWidget* child : box->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        // Leaves at least one free row under the line. For ebxDsnr at y 14 in GroupBox1 the line
        // may be at row 12 at the lowest.
        EXPECT_GT(child->y(), line.row + 1) << child->objectName().toStdString() << " crosses the frame line";
    }
}

INSTANTIATE_TEST_SUITE_P(MainWindow, GroupBoxFrameTest,
                         testing::Values("GroupBox1", "GroupBox2", "GroupBox3", "GroupBox4"),
                         [](const testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

// Builds a bare window without the fixture, so nothing the main window sets up can help the
// drawing.
TEST(GroupBoxFrames, AreDrawnAsDesignedWithoutAStyleSheetToo) {
    QWidget window;
    window.resize(200, 60);
    // The window owns the box and deletes it. The box is created before DrawGroupBoxesAsDesigned
    // gets the window, so it is there to be found.
    auto* box = new QGroupBox(QStringLiteral("Datensatz-Navigation"), &window);
    box->setGeometry(0, 0, 200, 60);
    app::DrawGroupBoxesAsDesigned(&window);
    const FrameLine line = ReadFrameLine(box);
    ASSERT_GE(line.row, 0) << "no frame drawn";
    EXPECT_TRUE(line.throughCaptionMiddle) << "line at row " << line.row;
    EXPECT_FALSE(line.strikesCaption);
}

using MainWindowLayoutTest = MainWindowTest;

TEST_F(MainWindowLayoutTest, WindowHasItsCaptionFixedClientAreaAndNoMaximiseButton) {
    EXPECT_EQ(form.objectName(), QStringLiteral("formMain"));
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Kolvaro 1.1    (made 4 \"Wendavir\")"));
    // The menu bar comes on top of this, so the size is checked on the central widget and not on
    // the window.
    EXPECT_EQ(form.centralWidget()->size(), QSize(776, 506));
    EXPECT_EQ(form.centralWidget()->y(), form.menuBar()->height()) << "the client area lies below the menu bar";
    // Equal limits are what makes the window fixed; the next check shows that it really has that
    // size.
    EXPECT_EQ(form.minimumSize(), form.maximumSize());
    EXPECT_EQ(form.size(), form.minimumSize());
    const Qt::WindowFlags flags = form.windowFlags();
    EXPECT_TRUE(flags.testFlag(Qt::WindowMinimizeButtonHint));
    EXPECT_TRUE(flags.testFlag(Qt::WindowCloseButtonHint));
    EXPECT_FALSE(flags.testFlag(Qt::WindowMaximizeButtonHint));
}

TEST_F(MainWindowLayoutTest, OpensCentredOnTheScreen) {
    // The available area leaves out space the desktop keeps for itself, such as a task bar.
    const QRect screen = form.screen()->availableGeometry();
    // Frame centre against screen centre, with 20 pixels of slack on each axis.
    EXPECT_LE(std::abs(form.frameGeometry().center().x() - screen.center().x()), 20);
    EXPECT_LE(std::abs(form.frameGeometry().center().y() - screen.center().y()), 20);
}

// The share of a menu title's area drawn in the highlight colour, from a picture of the bar.
double HighlightedShare(QMenuBar* bar, QAction* title) {
    const QImage picture = bar->grab().toImage();
    const QRect area = bar->actionGeometry(title);
    const QRgb highlight = bar->palette().color(QPalette::Highlight).rgb();
    int count = 0;
    // QRect's bottom and right still belong to the area, hence the inclusive bounds.
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            count += picture.pixel(x, y) == highlight ? 1 : 0;
        }
    }
    return static_cast<double>(count) / (area.width() * area.height());
}

TEST_F(MainWindowLayoutTest, AltHighlightsTheMenuTitleThatHasTheKeyboardFocus) {
    form.show();
    // Keyboard focus exists only in an active window; without the wait focusWidget could be null
    // in the key click below.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    QMenuBar* bar = form.menuBar();
    const QList<QAction*> titles = bar->actions();
    ASSERT_EQ(titles.size(), 2);
    // The starting picture is needed for contrast: a title highlighted all the time would
    // otherwise pass the check after Alt. The limits 0.1 and 0.5 leave room for letters and
    // borders.
    EXPECT_LT(HighlightedShare(bar, titles[0]), 0.1) << "nothing is highlighted before Alt";

    // Press and release without another key between them, which is what hands the keyboard to the
    // menu bar.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Alt);
    ASSERT_TRUE(bar->hasFocus()) << "Alt moves the keyboard to the menu bar";
    EXPECT_GT(HighlightedShare(bar, titles[0]), 0.5) << "\"Datei\" has the focus";
    EXPECT_LT(HighlightedShare(bar, titles[1]), 0.1);

    // The highlight must move, not spread, so both titles are measured again.
    QTest::keyClick(bar, Qt::Key_Right);
    EXPECT_LT(HighlightedShare(bar, titles[0]), 0.1);
    EXPECT_GT(HighlightedShare(bar, titles[1]), 0.5) << "\"About\" has the focus";
    // Leaves the menu bar's keyboard mode before the window is destroyed.
    QTest::keyClick(bar, Qt::Key_Escape);
}

TEST_F(MainWindowLayoutTest, MenuHasDateiWithItsItemsAndAboutBesideIt) {
    const QList<QAction*> topLevel = form.menuBar()->actions();
    ASSERT_EQ(topLevel.size(), 2);
    // Asserted because the lines below go through this menu.
    ASSERT_NE(topLevel[0]->menu(), nullptr);
    EXPECT_EQ(topLevel[0]->menu()->objectName(), QStringLiteral("mnuDatei"));
    EXPECT_EQ(topLevel[0]->text(), QStringLiteral("Datei"));
    EXPECT_EQ(topLevel[1]->objectName(), QStringLiteral("mnuAbout"));
    EXPECT_EQ(topLevel[1]->text(), QStringLiteral("About"));
    EXPECT_EQ(topLevel[1]->menu(), nullptr) << "choosing About runs its handler, it opens no submenu";

    struct Item {
        const char* name;
        const char* caption;  // nullptr: a separator
        bool enabled;
    };
    // The order counts, as the rows are compared with the menu's actions by position. Speichern
    // starts disabled.
    const Item expected[] = {{"mnuOeffnen", "Öffnen", true},
                             {"mnuSpeichern", "Speichern", false},
                             {"mnuSpeichernunter", "Speichern unter", true},
                             {"N1", nullptr, true},
                             {"mnuExportieren", "Exportieren", true},
                             {"N2", nullptr, true},
                             {"mnuBeenden", "Beenden", true}};
    const QList<QAction*> items = topLevel[0]->menu()->actions();
    // Equal lengths are asserted first, since the loop uses one index for both lists.
    ASSERT_EQ(items.size(), static_cast<qsizetype>(std::size(expected)));
    for (qsizetype i = 0; i < items.size(); ++i) {
        SCOPED_TRACE(expected[i].name);
        EXPECT_EQ(items[i]->objectName(), QString::fromLatin1(expected[i].name));
        // Tells separators from items in both directions, so an item with a lost caption can't
        // hide as a separator.
        EXPECT_EQ(items[i]->isSeparator(), expected[i].caption == nullptr);
        if (expected[i].caption != nullptr) {
            EXPECT_EQ(items[i]->text(), QString::fromUtf8(expected[i].caption));
        }
        EXPECT_EQ(items[i]->isEnabled(), expected[i].enabled);
        EXPECT_TRUE(items[i]->shortcut().isEmpty());
    }
}

TEST_F(MainWindowLayoutTest, TabOrderRunsThroughTheGroupsAsDesignedAndStartsInTheDateBox) {
    // Includes controls that are disabled at the start, such as btnFirst: Tab skips them for now,
    // but their place in the order must already be right.
    const QStringList expected = {
        QStringLiteral("ebxDatum"),      QStringLiteral("ebxSpeziell"),     QStringLiteral("ebxTitel"),
        QStringLiteral("ebxStichworte"), QStringLiteral("ebxBeschreibung"), QStringLiteral("ebxDsnr"),
        QStringLiteral("ebxDsanzahl"),   QStringLiteral("btnFirst"),        QStringLiteral("btnPrior"),
        QStringLiteral("btnNext"),       QStringLiteral("btnLast"),         QStringLiteral("btnNew"),
        QStringLiteral("btnDelete"),     QStringLiteral("btnUebernehmen"),  QStringLiteral("lbxTitel"),
        QStringLiteral("btnAlle"),       QStringLiteral("btnAllgemein"),    QStringLiteral("cbxSpeziell"),
        QStringLiteral("cbxDatum"),      QStringLiteral("cbxBuchstabe"),    QStringLiteral("cbxStichwort"),
        QStringLiteral("ebxSuchen"),     QStringLiteral("btnSuchen")};
    QStringList chain;
    // The focus chain is a ring, so the walk starts behind the form and ends when it comes back to
    // it.
    for (QWidget* w = form.nextInFocusChain(); w != &form; w = w->nextInFocusChain()) {
        // Labels, panels and other widgets that don't take the focus by Tab are in the chain too.
        // The policy doesn't depend on whether a widget is enabled.
        if (w->focusPolicy() & Qt::TabFocus) {
            chain << w->objectName();
        }
    }
    EXPECT_EQ(chain, expected);

    form.activateWindow();
    // The focus widget is known only once the window is active.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    ASSERT_NE(QApplication::focusWidget(), nullptr);
    EXPECT_EQ(QApplication::focusWidget()->objectName(), QStringLiteral("ebxDatum"));
}

TEST_F(MainWindowLayoutTest, StartsWithOnlyAlleFramedAndNothingShown) {
    EXPECT_TRUE(Framed("panAlle"));
    // A frame marks one filter panel at a time here: panAlle has it at the start, the other six
    // have none.
    for (const char* panel : {"panAllgemein", "panSpeziell", "panDatum", "panTitel", "panStichwort", "panSuchen"}) {
        EXPECT_FALSE(Framed(panel)) << panel;
    }
    auto* alle = Find<QFrame>("panAlle");
    EXPECT_EQ(alle->frameShadow(), QFrame::Raised);
    EXPECT_EQ(alle->lineWidth(), 2);
    for (const char* box :
         {"ebxDatum", "ebxSpeziell", "ebxTitel", "ebxStichworte", "ebxDsnr", "ebxDsanzahl", "ebxSuchen"}) {
        EXPECT_TRUE(Shown(box).isEmpty()) << box;
    }
    EXPECT_TRUE(Memo()->toPlainText().isEmpty());
    EXPECT_TRUE(TitleLines().isEmpty());
    // cbxBuchstabe is left out because its entries are fixed and present from the start.
    for (const char* list : {"cbxSpeziell", "cbxDatum", "cbxStichwort"}) {
        EXPECT_EQ(List(list)->count(), 0) << list;
    }
    for (const char* list : {"cbxSpeziell", "cbxDatum", "cbxBuchstabe", "cbxStichwort"}) {
        // -1 means that no entry is chosen. This matters most for cbxBuchstabe, which has entries
        // but must not preselect one.
        EXPECT_EQ(List(list)->currentIndex(), -1) << list;
        EXPECT_FALSE(List(list)->isEditable()) << list;
    }
    EXPECT_EQ(form.Modified(), 0);
    EXPECT_TRUE(form.FileName().empty());
    // The scripted double records the dialogs asked for, so an empty list shows that starting up
    // opened none.
    EXPECT_TRUE(dialogs.Calls().empty());
}

TEST_F(MainWindowLayoutTest, TitleInitialListHoldsHashThenAToZ) {
    QStringList expected{QStringLiteral("#")};
    // With the leading "#" this makes 1 + 26 = 27 entries, compared in order.
    for (char c = 'A'; c <= 'Z'; ++c) {
        expected << QString(QLatin1Char(c));
    }
    EXPECT_EQ(Entries("cbxBuchstabe"), expected);
}

// As the platform's drop-down lists do: the list opens below its box, which also spares the
// style measuring every entry to lay the list over the box.
TEST_F(MainWindowTest, DropDownListsOpenBelowTheirBoxes) {
    // The lists need entries, as Qt opens no popup for an empty combo box. Two differing records
    // put some into the lists that are empty at the start.
    Load({{"01.01.2004", "Bau", "Titel", "Plan", ""}, {"02.01.2004", "Kultur", "Zweiter", "Fest", ""}});
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    for (const char* name : {"cbxSpeziell", "cbxDatum", "cbxBuchstabe", "cbxStichwort"}) {
        SCOPED_TRACE(name);
        auto* list = form.findChild<QComboBox*>(QString::fromLatin1(name));
        ASSERT_NE(list, nullptr);
        list->showPopup();
        // The view sits inside a popup container; its window is the top-level widget whose
        // position counts.
        QWidget* popup = list->view()->window();
        ASSERT_TRUE(popup->isVisible());
        // A top-level widget's geometry is in screen coordinates, so the box's bottom edge is
        // mapped to the screen first. Touching that last row is allowed.
        EXPECT_GE(popup->geometry().top(), list->mapToGlobal(list->rect().bottomLeft()).y());
        // Closed before the next round, so that one popup is open at a time.
        list->hidePopup();
    }
}

TEST_F(MainWindowLayoutTest, EditorBoxesBehaveAsDesigned) {
    QPlainTextEdit* memo = Memo();
    EXPECT_TRUE(memo->tabChangesFocus()) << "Tab leaves the memo, Enter makes a new line";
    EXPECT_EQ(memo->lineWrapMode(), QPlainTextEdit::WidgetWidth);
    // With both scroll bars off, a long text moves only with the cursor or the wheel, and the bars
    // take no width from the wrapped lines.
    EXPECT_EQ(memo->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_EQ(memo->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_TRUE(Edit("ebxDsnr")->isReadOnly());
    EXPECT_TRUE(Edit("ebxDsanzahl")->isReadOnly());
    QListView* titles = TitleView();
    // Lets the view measure one line and use that height for all, which requires rows of equal
    // height.
    EXPECT_TRUE(titles->uniformItemSizes());
    EXPECT_EQ(titles->selectionMode(), QAbstractItemView::SingleSelection);
    EXPECT_EQ(titles->editTriggers(), QAbstractItemView::NoEditTriggers);
    // Covers every push button in the window, so one added later is checked too. An automatic
    // default button could be pressed by Enter typed in another control.
    for (QPushButton* button : form.findChildren<QPushButton*>()) {
        EXPECT_FALSE(button->isDefault() || button->autoDefault()) << "the window has no default button";
    }
}

}  // namespace
}  // namespace app_tests
