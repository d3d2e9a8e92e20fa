/*
 * Drives the two list models through refills, swaps, insertions on top and removals while Qt's
 * model tester watches, then checks what the rows answer. ExpectModelRulesHold redirects the
 * process-wide Qt message handler for as long as a tester lives, so a broken rule arrives as a
 * logged warning and lands in the list the global pointer names. The tests make their changes
 * inside that helper and read rows, roles and record ids afterwards. Because pointer and handler
 * are shared, calls of the helper must not be nested.
 */
#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QSize>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/ChoiceListModel.h"
#include "app/TextLines.h"
#include "app/TitleListModel.h"

namespace {

// The warnings QAbstractItemModelTester gives when a model breaks the rules every view relies
// on (indexes, row counts, the signals around a reset).
QStringList* gModelWarnings = nullptr;

// A plain function, since Qt's handler takes no user data; the global pointer is its only way to
// the list. Messages outside the model tester's categories are dropped while it is installed.
void CollectModelWarnings(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (gModelWarnings != nullptr && type == QtWarningMsg && context.category != nullptr &&
        QString::fromUtf8(context.category).startsWith(QStringLiteral("qt.modeltest"))) {
        gModelWarnings->append(message);
    }
}

// Runs `changes` on `model` under a tester and expects no broken rule.
void ExpectModelRulesHold(QAbstractItemModel& model, const std::function<void()>& changes) {
    QStringList warnings;
    // Set before the handler goes in, so the first warning already finds its list.
    gModelWarnings = &warnings;
    const QtMessageHandler previous = qInstallMessageHandler(CollectModelWarnings);
    {
        // The constructor already checks the model as it stands, and the inner block destroys the
        // tester before the old handler returns.
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Warning);
        changes();
    }
    qInstallMessageHandler(previous);
    // The list is a local variable, so the pointer must not outlive this call.
    gModelWarnings = nullptr;
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join(QStringLiteral("\n")).toStdString();
}

std::shared_ptr<const filtering::ChoiceEntries> Entries(std::initializer_list<std::string_view> texts) {
    auto entries = std::make_shared<filtering::ChoiceEntries>();
    for (std::string_view text : texts) {
        entries->push_back(text);
    }
    return entries;
}

TEST(ListModels, ChoiceListKeepsTheModelRulesThroughRefills) {
    app::ChoiceListModel model;
    ExpectModelRulesHold(model, [&model] {
        // The row count goes 4, 1, 0, 0, 2, so growing, shrinking and refilling an empty model
        // with nothing are all watched.
        model.SetEntries(Entries({"", "Bau", "Grünfläche", "Öl"}));
        model.SetEntries(Entries({"Zoo"}));
        model.Clear();
        model.SetEntries(Entries({}));
        model.SetEntries(Entries({"a", "b"}));
    });
    ASSERT_EQ(model.rowCount(), 2);
    EXPECT_EQ(model.data(model.index(1), Qt::DisplayRole).toString(), QStringLiteral("b"));
    // Row 2 is one past the end of two entries.
    EXPECT_FALSE(model.data(model.index(2), Qt::DisplayRole).isValid());
}

TEST(ListModels, TitleListKeepsTheModelRulesThroughSwaps) {
    app::TitleListModel model(17);
    ExpectModelRulesHold(model, [&model] {
        for (const std::vector<std::string>& titles :
             {std::vector<std::string>{"Dach", "Fenster", "Tür"}, {}, {"Straßenfest"}}) {
            app::TextLines lines;
            std::vector<std::int32_t> ids;
            for (const std::string& title : titles) {
                lines.push_back(title);
                // The size is read before the append, so ids count from 1: the first title gets 0
                // + 1.
                ids.push_back(static_cast<std::int32_t>(ids.size()) + 1);
            }
            model.SwapTitles(lines, ids);
        }
    });
    ASSERT_EQ(model.rowCount(), 1);
    EXPECT_EQ(model.data(model.index(0), Qt::DisplayRole).toString(), QStringLiteral("Straßenfest"));
    // The constructor's 17 comes back as the row height; the width stays 0.
    EXPECT_EQ(model.data(model.index(0), Qt::SizeHintRole).toSize(), QSize(0, 17));
    EXPECT_EQ(model.RecordIdAt(0), 1);
    // Past the last row the id is 0, which no title here carries.
    EXPECT_EQ(model.RecordIdAt(1), 0);
    EXPECT_FALSE(model.index(1).isValid());
    EXPECT_FALSE(model.index(0, 1).isValid());
}

// Lines added on top stand above those of the last swap, the newest first, each naming its
// record; a line taken out leaves the others in order; the next swap replaces them all.
TEST(ListModels, TitleListLinesAddedOnTopStandAboveTheSwappedOnes) {
    app::TitleListModel model(17);
    ExpectModelRulesHold(model, [&model] {
        app::TextLines lines;
        lines.push_back("Dach");
        lines.push_back("Tür");
        // Ids run against the row order, so an answer made from the row number would show.
        std::vector<std::int32_t> ids = {2, 1};
        model.SwapTitles(lines, ids);
        model.AddTopLine("Fenster", 3);
        model.AddTopLine("Straßenfest", 4);
    });
    const auto line = [&model](int row) { return model.data(model.index(row), Qt::DisplayRole).toString(); };
    ASSERT_EQ(model.rowCount(), 4);
    EXPECT_EQ(line(0), QStringLiteral("Straßenfest"));
    EXPECT_EQ(line(1), QStringLiteral("Fenster"));
    EXPECT_EQ(line(2), QStringLiteral("Dach"));
    EXPECT_EQ(line(3), QStringLiteral("Tür"));
    EXPECT_EQ(model.data(model.index(0), Qt::AccessibleTextRole).toString(), QStringLiteral("Straßenfest"));
    EXPECT_EQ(model.data(model.index(1), Qt::SizeHintRole).toSize(), QSize(0, 17));
    // The fifth value belongs to row 4, one past the end.
    const std::vector<std::int32_t> expectedIds = {4, 3, 2, 1, 0};
    for (int row = 0; row <= 4; ++row) {
        EXPECT_EQ(model.RecordIdAt(row), expectedIds[static_cast<std::size_t>(row)]) << "row " << row;
    }
    EXPECT_FALSE(model.index(4).isValid());

    // A line taken out, among those on top and among the swapped ones.
    ExpectModelRulesHold(model, [&model] {
        // From ids 4, 3, 2, 1 the first call takes out 3 and the second takes out 1. The third
        // names row 2 when only two rows are left and must change nothing.
        model.RemoveLine(1);
        model.RemoveLine(2);
        model.RemoveLine(2);
    });
    ASSERT_EQ(model.rowCount(), 2);
    EXPECT_EQ(line(0), QStringLiteral("Straßenfest"));
    EXPECT_EQ(line(1), QStringLiteral("Dach"));
    EXPECT_EQ(model.RecordIdAt(0), 4);
    EXPECT_EQ(model.RecordIdAt(1), 2);

    app::TextLines lines;
    lines.push_back("Zaun");
    std::vector<std::int32_t> ids = {9};
    // The list still holds a line added on top and a swapped one; both must go.
    model.SwapTitles(lines, ids);
    ASSERT_EQ(model.rowCount(), 1);
    EXPECT_EQ(line(0), QStringLiteral("Zaun"));
    EXPECT_EQ(model.RecordIdAt(0), 9);
}

}  // namespace
