/*
 * Checks how the records in a register's view become export rows, and in which order those rows
 * end up. Row 0 holds the latest day and the document is written from the last row back, so the
 * order tests reverse the rows before comparing. Rows with equal dates keep whatever order a
 * selection by exchange leaves them in, which is why rows are tagged with their starting position.
 * SortRowsByDate is first held to a selection written out in the test, and then serves as the
 * measure for the large views. The register tests also check that collecting leaves the record
 * position where it was, even when it throws.
 */
#include "export/ExportRows.h"
#include "tests/support/GermanLocale.h"
#include "tests/support/RowsWithTexts.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <random>

namespace exporter {

// Must stay in the namespace of ExportRow: GoogleTest finds PrintTo through the argument's type,
// and that lookup does not reach into the unnamed namespace below.
void PrintTo(const ExportRow& row, std::ostream* os) {
    *os << "{" << row.datum << " | " << row.speziell << " | " << row.titel << " | " << row.beschreibung << "}";
}

namespace {

using testing::ElementsAre;
using testing::ElementsAreArray;

constexpr auto& Locale = testing_support::GermanLocale;

// "1", "2", ...: the rows' titles point into these for the whole test program.
std::string_view PositionName(std::size_t position) {
    // Static, because the string views handed out must outlive the rows; the list is filled once
    // and not changed afterwards. Entry i is the number i, so at() serves positions up to 64 and
    // throws beyond. The largest input here, from the random test, has 24 rows.
    static const std::vector<std::string> names = [] {
        std::vector<std::string> numbers;
        for (int i = 0; i <= 64; ++i) {
            numbers.push_back(std::to_string(i));
        }
        return numbers;
    }();
    return names.at(position);
}

// Rows tagged with their position (row k-1 from position k) in the title.
std::vector<ExportRow> RowsWithDates(const std::vector<std::string>& dates) {
    std::vector<ExportRow> rows;
    for (std::size_t i = 0; i < dates.size(); ++i) {
        // Positions count from 1, as the expected orders in the cases do.
        rows.push_back({dates[i], "", PositionName(i + 1), ""});
    }
    return rows;
}

// Positions in the order the document writes them: row n-1 first.
std::vector<std::string> DocumentOrder(const std::vector<ExportRow>& rows) {
    std::vector<std::string> positions;
    for (auto row = rows.rbegin(); row != rows.rend(); ++row) {
        positions.emplace_back(row->titel);
    }
    return positions;
}

template <class Work>
std::string ErrorText(Work work) {
    try {
        work();
    } catch (const ExportError& error) {
        return error.what();
    }
    // Differs from the expected messages, so a call that does not throw fails the comparison.
    // Exceptions of other types pass through and fail the test by themselves.
    return "<no error>";
}

struct OrderCase {
    const char* name;
    std::vector<std::string> dates;
    std::vector<std::string> documentOrder;

    friend void PrintTo(const OrderCase& c, std::ostream* os) { *os << c.name; }
};

class SortRowsByDateTest : public testing::TestWithParam<OrderCase> {};

TEST_P(SortRowsByDateTest, WritesThePositionsInThisOrder) {
    std::vector<ExportRow> rows = RowsWithDates(GetParam().dates);
    SortRowsByDate(rows, Locale());
    EXPECT_THAT(DocumentOrder(rows), ElementsAreArray(GetParam().documentOrder));
}

// In the first case the latest date is at position 2, so it changes places with position 1: the
// rows become 2, 1, 3, and read from the back 3, 1, 2. In the second, position 3 changes places
// with 1, giving 3, 2, 1 and so 1, 2, 3 in the document. With equal dates nothing moves, and
// reading from the back alone reverses them. Compared as text, "31.12.2003" would come out as the
// latest of its case.
INSTANTIATE_TEST_SUITE_P(
    Cases, SortRowsByDateTest,
    testing::Values(
        OrderCase{"ExchangeMovesTheFirstOfTwinsBehind", {"01.01.2004", "02.01.2004", "01.01.2004"}, {"3", "1", "2"}},
        OrderCase{"LatestLastKeepsTwinsInOrder", {"01.01.2004", "01.01.2004", "02.01.2004"}, {"1", "2", "3"}},
        OrderCase{"SameDateEverywhereReversesThePositions",
                  {"05.05.2005", "05.05.2005", "05.05.2005", "05.05.2005"},
                  {"4", "3", "2", "1"}},
        OrderCase{
            "DaysAreComparedAsCalendarDaysNotAsTexts", {"02.01.2004", "01.02.2003", "31.12.2003"}, {"2", "3", "1"}},
        OrderCase{"SingleRowWithoutDateIsNotRead", {""}, {"1"}}, OrderCase{"NoRows", {}, {}}),
    [](const testing::TestParamInfo<OrderCase>& info) { return std::string(info.param.name); });

struct DateErrorCase {
    const char* name;
    std::vector<std::string> dates;
    std::string message;

    friend void PrintTo(const DateErrorCase& c, std::ostream* os) { *os << c.name; }
};

class SortRowsDateErrorTest : public testing::TestWithParam<DateErrorCase> {};

TEST_P(SortRowsDateErrorTest, NamesTheFirstTextTheSelectionReads) {
    std::vector<ExportRow> rows = RowsWithDates(GetParam().dates);
    EXPECT_EQ(ErrorText([&] { SortRowsByDate(rows, Locale()); }), GetParam().message);
}

// The first comparison reads the second row and then the first, which is why 'xyz' is named before
// 'abc' in the second case. After that the rows follow from the third on. A change in the reading
// order changes the message the user sees.
INSTANTIATE_TEST_SUITE_P(
    Cases, SortRowsDateErrorTest,
    testing::Values(
        DateErrorCase{"EmptyDateLeavesNothingBetweenTheQuotes", {"01.01.2004", ""}, "'' is not a valid date"},
        DateErrorCase{"SecondRowIsReadBeforeTheFirst", {"abc", "xyz", "01.01.2004"}, "'xyz' is not a valid date"},
        DateErrorCase{"FirstRowBeforeTheThird", {"abc", "01.01.2004", "xyz"}, "'abc' is not a valid date"},
        DateErrorCase{
            "LaterRowsInTheirOrder", {"01.01.2004", "02.01.2004", "abc", "xyz"}, "'abc' is not a valid date"}),
    [](const testing::TestParamInfo<DateErrorCase>& info) { return std::string(info.param.name); });

TEST(SortRowsByDateLiteralTest, MatchesTheLiteralSelectionOfTheLatestDate) {
    const std::vector<std::string> dates = {"01.01.2004", "02.01.2004", "31.12.2003", "1.1.2004"};
    // A fixed seed repeats the same inputs in each run, so a reported round can be looked at
    // again.
    std::mt19937 random(99);
    for (int round = 0; round < 300; ++round) {
        // Between 0 and 24 rows drawn from four texts, so equal dates are frequent. "1.1.2004" and
        // "01.01.2004" are the same day in different spelling and must count as twins.
        std::vector<std::string> picked(random() % 25);
        for (std::string& date : picked) {
            date = dates[random() % dates.size()];
        }
        std::vector<ExportRow> literal = RowsWithDates(picked);
        for (std::size_t i = 0; i < literal.size(); ++i) {
            std::size_t m = i;
            for (std::size_t j = i + 1; j < literal.size(); ++j) {
                // Strictly later: of several rows with the latest date the first is taken. With >=
                // it would be the last, and twins would end up in another order.
                if (*Locale().ParseDate(literal[j].datum) > *Locale().ParseDate(literal[m].datum)) {
                    m = j;
                }
            }
            // The row at i goes to the place the latest one left, possibly behind its own twins. A
            // stable sort would not do this and so gives another order.
            std::swap(literal[i], literal[m]);
        }
        std::vector<ExportRow> rows = RowsWithDates(picked);
        SortRowsByDate(rows, Locale());
        ASSERT_EQ(rows, literal) << "round " << round;
    }
}

class CollectExportRowsTest : public testing::Test {
protected:
    void Open(std::vector<reg::Record> records) {
        reg::RegisterImage image;
        image.records = std::move(records);
        // The count comes from image.records, because records has just been moved from.
        image.autoIncValue = static_cast<std::int32_t>(image.records.size() + 1);
        FRegister.Open(std::move(image));
    }

    // Takes the date before the category, while the record holds the category first; the field
    // between title and description stays unset.
    static reg::Record Make(std::int32_t id, std::optional<platform::Date> datum, std::string speziell,
                            std::string titel, std::optional<std::string> beschreibung = std::nullopt) {
        return {id, std::move(speziell), datum, std::move(titel), std::nullopt, std::move(beschreibung)};
    }

    static std::optional<platform::Date> Day(int year, int month, int day) {
        return platform::Date::FromYmd(year, month, day);
    }

    reg::Register FRegister{Locale()};
};

TEST_F(CollectExportRowsTest, ReadsTheRecordsInViewInDateOrderAndRestoresThePosition) {
    Open({Make(1, Day(2004, 1, 1), "Bau", "eins", "a\r\nb"), Make(2, Day(2004, 1, 2), "", "zwei"),
          Make(3, Day(2004, 1, 1), "Bau", "drei"), Make(4, Day(2003, 5, 5), "Sport", "vier")});
    // Hides "Sport" but keeps the record with an empty category, so three of the four records are
    // in view.
    FRegister.SetFilter("Speziell <> 'S*'");
    FRegister.SetFiltered(true);
    // The middle of the three records in view, so a position left at either end would be noticed.
    FRegister.SetRecNo(2);

    const ExportRows collected = CollectExportRows(FRegister, Locale());
    const std::vector<ExportRow> rows = testing_support::AllRows(collected);

    EXPECT_THAT(rows,
                ElementsAre(ExportRow{"02.01.2004", "", "zwei", ""}, ExportRow{"01.01.2004", "Bau", "eins", "a\r\nb"},
                            ExportRow{"01.01.2004", "Bau", "drei", ""}));
    EXPECT_EQ(FRegister.RecNo(), 2);
    EXPECT_TRUE(FRegister.Filtered());
}

TEST_F(CollectExportRowsTest, DateErrorComesAfterThePositionIsRestored) {
    Open({Make(1, Day(2004, 1, 1), "", "eins"), Make(2, std::nullopt, "", "zwei"),
          Make(3, Day(2004, 1, 1), "", "drei")});
    FRegister.SetRecNo(1);

    // The second row is read first and has no date, hence the empty quotes.
    EXPECT_EQ(ErrorText([&] { CollectExportRows(FRegister, Locale()); }), "'' is not a valid date");
    EXPECT_EQ(FRegister.RecNo(), 1);
}

TEST_F(CollectExportRowsTest, DateErrorNamesTheFirstRecordInViewWithoutADate) {
    // The error text comes from position 2, read first; the record named is the first in view.
    Open({Make(1, std::nullopt, "Sport", "verborgen"), Make(2, Day(2004, 1, 1), "", "eins"),
          Make(17, std::nullopt, "", "Haushalt 2024"), Make(4, std::nullopt, "", "vier")});
    FRegister.SetFilter("Speziell <> 'S*'");
    FRegister.SetFiltered(true);

    try {
        CollectExportRows(FRegister, Locale());
        ADD_FAILURE() << "no error";
    } catch (const UndatedRecordError& error) {
        EXPECT_STREQ(error.what(), "'' is not a valid date");
        // The record's own id, not its place: it is third in the register and second in the view.
        // The undated record 1 is hidden by the filter and must not be named.
        EXPECT_EQ(error.Id(), 17);
        EXPECT_EQ(error.Title(), "Haushalt 2024");
    }
}

// A register large enough for the records to be read on several cores: the rows are those of
// the view in register order, put in date order as SortRowsByDate does (held to the literal
// selection above). Days close together are looked up in a table, days far apart searched.
struct LargeViewCase {
    const char* name;
    // Years run from firstYear to firstYear + years - 1, so 1700 and 700 end at 2399.
    int firstYear, years;

    friend void PrintTo(const LargeViewCase& c, std::ostream* os) { *os << c.name; }
};

class CollectLargeViewTest : public CollectExportRowsTest, public testing::WithParamInterface<LargeViewCase> {};

TEST_P(CollectLargeViewTest, GivesTheRowsOfTheDateOrder) {
    std::mt19937 random(7);
    std::vector<reg::Record> records;
    for (std::int32_t id = 1; id <= 80000; ++id) {
        const int year = GetParam().firstYear + static_cast<int>(random() % static_cast<unsigned>(GetParam().years));
        // Days 1 and 2 of twelve months give 24 dates a year: 72 for three years, 16800 for 700.
        // The 40000 rows in view therefore contain twins in both cases. C++ leaves the order of
        // the two random() calls open, so the dates may differ between compilers; the expected
        // rows are built from the same records.
        records.push_back(Make(id, Day(year, 1 + static_cast<int>(random() % 12), 1 + static_cast<int>(random() % 2)),
                               id % 2 == 0 ? "Bau" : "Sport", "Titel " + std::to_string(id),
                               "Text " + std::to_string(id)));
    }
    // Passes a copy, since the expected rows are built from records afterwards.
    Open(records);
    FRegister.SetFilter("Speziell = 'Bau'");
    FRegister.SetFiltered(true);
    FRegister.SetRecNo(5);

    testing_support::RowsWithTexts expected;
    for (const reg::Record& record : records) {
        if (record.Speziell == "Bau") {
            expected.Add(Locale().FormatDate(*record.Datum), std::string(*record.Speziell), std::string(*record.Titel),
                         std::string(*record.Beschreibung));
        }
    }
    SortRowsByDate(expected.rows, Locale());

    // Compared inside EXPECT_TRUE so that a failure does not print the rows of both sides.
    EXPECT_TRUE(testing_support::AllRows(CollectExportRows(FRegister, Locale())) == expected.rows);
    EXPECT_EQ(FRegister.RecNo(), 5);
}

INSTANTIATE_TEST_SUITE_P(Spreads, CollectLargeViewTest,
                         testing::Values(LargeViewCase{"DaysCloseTogether", 2000, 3},
                                         LargeViewCase{"DaysFarApart", 1700, 700}),
                         [](const testing::TestParamInfo<LargeViewCase>& info) {
                             return std::string(info.param.name);
                         });

// With one row there is nothing to compare, so its date is not read and stays empty instead of
// raising the error.
TEST_F(CollectExportRowsTest, SingleRecordWithoutDateIsExported) {
    Open({Make(1, std::nullopt, "Bau", "eins")});
    EXPECT_THAT(testing_support::AllRows(CollectExportRows(FRegister, Locale())),
                ElementsAre(ExportRow{"", "Bau", "eins", ""}));
}

// The register is not opened here: it has no current record, and its position stays 0.
TEST_F(CollectExportRowsTest, EmptyViewGivesNoRows) {
    EXPECT_TRUE(CollectExportRows(FRegister, Locale()).empty());
    EXPECT_EQ(FRegister.RecNo(), 0);
}

}  // namespace
}  // namespace exporter
