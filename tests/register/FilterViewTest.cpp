// The register answers "Speziell = ..." and "Datum = ..." from records grouped by value and tests
// the records of any other filter on several cores, asking for their texts ahead; every view it
// builds must be exactly the records that the plain evaluator (folded copies) lets through, in
// register order, however the records changed between two filters.

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

#include "platform/Date.h"
#include "platform/LocaleServices.h"
#include "register/FilterExpression.h"
#include "register/Record.h"
#include "register/Register.h"
#include "tests/register/RecordBuilder.h"
#include "tests/support/GermanLocale.h"

namespace {

using reg::Record;
using regtest::Rec;

constexpr auto& Locale = testing_support::GermanLocale;

std::string DateText(int year, int month, int day) {
    return Locale().FormatDate(*platform::Date::FromYmd(year, month, day));
}

// Categories that fold alike and some that only look alike: case, umlauts, "ß" (which simple
// folding keeps), the Kelvin sign (which folds to "k"), a stored star, blanks, a quote and bytes
// that are no UTF-8.
const std::vector<std::string> kCategories = {
    "",       "Bau",    "bau",         "BAU",    "Bauamt",   " Bau",   "Bau*",   "*",
    "Ärger",  "ärger",  "ÄRGER",       "Straße", "STRASSE",  "O'Neil", "ПРИВЕТ", "привет",
    "Kultur", "kultur", "\u212Aultur", "\xC3",   "\xC3\x28", "Ä\xFF",  "ä\xFF",
};

// Keyword texts for "like", which looks for the text anywhere in the whole field: a keyword inside
// another, case and umlauts, texts whose folded form differs in length or meets ASCII (long s,
// Kelvin sign), a hit across the separator, a stored "%" and bytes that are no UTF-8.
const std::vector<std::string> kKeywordTexts = {
    "Bau",
    "Neubau, Schule",
    "BAU",
    "Straßenbau",
    "STRASSENBAU",
    "Schulamt, Bauamt",
    "Kreisschulamt",
    "schulamt ",
    "Ärger, Öl",
    "ärger",
    "ÖL, Bau",
    "",
    "Kultur",
    "ſchule",
    "Bau,,Finanzen,",
    " Finanzen, Bau",
    "O'Neil",
    "100%",
    "Ã",
    "Äÿ",
};

// A description now and then, for the search over three fields.
const std::vector<std::string> kDescriptions = {"Kanal\r\nNeubau", "", "Zeile eins\r\nZeile zwei"};

// Records that cycle through the categories, keyword texts and a few days at different strides,
// so that equal values come in runs and apart; every seventh has no category, every fifth no
// date and every sixth no keywords.
std::vector<Record> MakeRecords(std::size_t count) {
    const std::vector<platform::Date> days = {*platform::Date::FromYmd(2004, 12, 24),
                                              *platform::Date::FromYmd(2005, 2, 1),
                                              *platform::Date::FromYmd(1999, 12, 31)};
    std::vector<Record> records;
    for (std::size_t i = 0; i < count; ++i) {
        Record record = Rec(static_cast<std::int32_t>(i + 1)).Titel("T" + std::to_string(i));
        if (i % 7 != 3) {
            record.Speziell = kCategories[(i / 3) % kCategories.size()];
        }
        if (i % 5 != 2) {
            record.Datum = days[(i / 11) % days.size()];
        }
        if (i % 6 != 1) {
            record.Stichworte = kKeywordTexts[(i / 2) % kKeywordTexts.size()];
        }
        if (i % 4 == 0) {
            record.Beschreibung = kDescriptions[(i / 4) % kDescriptions.size()];
        }
        records.push_back(record);
    }
    return records;
}

std::string Quoted(const std::string& text) {
    std::string quoted = "'";
    for (char c : text) {
        quoted += c == '\'' ? std::string("''") : std::string(1, c);
    }
    return quoted + "'";
}

std::vector<std::string> Filters() {
    std::vector<std::string> filters = {
        "Speziell = ''",
        "speziell = 'bau'",
        "Speziell = 'BAU'",
        "  Speziell   =   'Bau'  ",
        "Speziell = 'bauamt'",
        "Speziell = ' bau'",
        "Speziell = 'Bau*'",
        "Speziell = '*'",
        "Speziell = 'ärger'",
        "Speziell = 'ÄrGeR'",
        "Speziell = 'strasse'",
        "Speziell = 'STRAßE'",
        "Speziell = 'o''neil'",
        "Speziell = 'привет'",
        "Speziell = 'KULTUR'",
        "Speziell = '\xC3'",
        "Speziell = '\xC3\x28'",
        "Speziell = 'ä\xFF'",
        "Speziell = 'nirgends'",
        "Speziell = '' or Speziell = 'bau'",
        "Speziell <> 'b*'",
        "Titel = 't1'",
        "Datum = '" + DateText(2004, 12, 24) + "'",
        "Datum = '" + DateText(2005, 2, 1) + "'",
        "Datum = '" + DateText(2000, 1, 1) + "'",
        "Datum = '" + DateText(9999, 12, 31) + "'",
        "Datum = '" + DateText(1, 1, 1) + "'",
        "Datum <> '" + DateText(1999, 12, 31) + "'",
    };
    for (const std::string& category : kCategories) {
        filters.push_back("Speziell = " + Quoted(category));
    }
    // The keyword command's form with each keyword text and with pieces of them.
    std::vector<std::string> keywords = kKeywordTexts;
    keywords.insert(keywords.end(), {"bau", "Schulamt", "schule", "KULTUR", "ärger", "ÄRGER", "öl", ", bau", "ß",
                                     "strasse", "100%", "nirgends", "%"});
    for (const std::string& keyword : keywords) {
        filters.push_back("Stichworte like " + Quoted("%" + keyword + "%"));
    }
    for (const char* search : {"bau", "NEUBAU", "zeile"}) {
        const std::string pattern = Quoted("%" + std::string(search) + "%");
        filters.push_back("Titel like " + pattern + " or Stichworte like " + pattern + " or Beschreibung like " +
                          pattern);
    }
    return filters;
}

// The view, as indices into the register order.
std::vector<std::size_t> ViewOf(const reg::Register& cds1) {
    std::vector<std::size_t> view;
    const Record* first = cds1.AllRecords().data();
    for (int position = 1; position <= cds1.RecordCount(); ++position) {
        view.push_back(static_cast<std::size_t>(cds1.RecordAt(position) - first));
    }
    return view;
}

// Every filter, applied as the filter commands apply it, against each record tested by hand.
void ExpectEveryFilterAgrees(reg::Register& cds1, const std::string& stage) {
    for (const std::string& filter : Filters()) {
        cds1.SetFiltered(false);
        cds1.SetFilter(filter);
        cds1.SetFiltered(true);
        const reg::FilterExpression expression = reg::FilterExpression::Parse(filter, Locale());
        std::vector<std::size_t> expected;
        const std::vector<Record>& records = cds1.AllRecords();
        for (std::size_t index = 0; index < records.size(); ++index) {
            if (expression.PassesByFolding(records[index])) {
                expected.push_back(index);
            }
        }
        ASSERT_EQ(ViewOf(cds1), expected) << stage << ": " << filter;
        EXPECT_EQ(cds1.RecNo(), expected.empty() ? 0 : 1) << stage << ": " << filter;
    }
}

// Small enough for one core and large enough for the parts that run side by side.
class FilterViewTest : public testing::TestWithParam<std::size_t> {};

TEST_P(FilterViewTest, EqualsTestingEachRecordThroughChanges) {
    reg::Register cds1(Locale());
    reg::RegisterImage image;
    image.records = MakeRecords(GetParam());
    image.autoIncValue = static_cast<std::int32_t>(GetParam() + 1);
    cds1.Open(image);
    ExpectEveryFilterAgrees(cds1, "opened");

    // Edited while a category filter is on: the record leaves the view, then moves to the end.
    cds1.SetFiltered(false);
    cds1.SetFilter("Speziell = 'bau'");
    cds1.SetFiltered(true);
    cds1.SetRecNo(2);
    cds1.Edit();
    cds1.SetFieldValues("Speziell", "ÄRGER");
    cds1.SetFieldValues("Datum", DateText(2005, 2, 1));
    cds1.SetFieldValues("Stichworte", "Neubau");
    cds1.Post();
    // And one whose keywords no longer hold the keyword it was found by.
    cds1.SetFiltered(false);
    cds1.SetFilter("Stichworte like '%schulamt%'");
    cds1.SetFiltered(true);
    cds1.Edit();
    cds1.SetFieldValues("Stichworte", "Finanzen");
    cds1.Post();
    ExpectEveryFilterAgrees(cds1, "after an edit");

    // A record stored with days far apart, so the days no longer fit a table over their span.
    cds1.Append();
    cds1.SetFieldValues("Speziell", "bau");
    cds1.SetFieldValues("Datum", DateText(9999, 12, 31));
    cds1.Post();
    cds1.Append();
    cds1.SetFieldValues("Datum", DateText(1, 1, 1));
    cds1.SetFieldValues("Stichworte", "Bauamt, ÄRGER");
    cds1.Post();
    ExpectEveryFilterAgrees(cds1, "after appending");

    cds1.SetFiltered(false);
    cds1.SetFilter("Datum = '" + DateText(2004, 12, 24) + "'");
    cds1.SetFiltered(true);
    cds1.Delete();
    cds1.SetRecNo(cds1.RecordCount());
    cds1.Delete();
    cds1.SetFiltered(false);
    cds1.SetFilter("Stichworte like '%bau%'");
    cds1.SetFiltered(true);
    cds1.Delete();
    ExpectEveryFilterAgrees(cds1, "after deleting");

    image.records = MakeRecords(GetParam() / 2 + 1);
    cds1.Open(image);
    ExpectEveryFilterAgrees(cds1, "reopened");
}

INSTANTIATE_TEST_SUITE_P(Registers, FilterViewTest, testing::Values(std::size_t{40}, std::size_t{20000}));

// An empty register, and one without any date or category value.
TEST(FilterViewEdgeTest, RegistersWithoutValues) {
    reg::Register cds1(Locale());
    cds1.Open({});
    ExpectEveryFilterAgrees(cds1, "empty");
    reg::RegisterImage image;
    image.records = {Rec(1), Rec(2).Titel("x"), Rec(3)};
    image.autoIncValue = 4;
    cds1.Open(image);
    ExpectEveryFilterAgrees(cds1, "no values");
}

}  // namespace
