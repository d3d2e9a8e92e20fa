/*
 * Checks how LocaleServices reads and writes dates, picks its locale from the environment and
 * sorts text. Tables of typed texts and of patterns run through ParseDate, ShortDatePattern and
 * FormatDate, and a round trip ties reading and writing together. The current day is passed in as
 * a fixed date wherever the result depends on it, except in one test of the default. The
 * environment tests change variables of the whole process, so their fixture saves them before each
 * test and puts them back afterwards. The collation tests hold Compare and SortKey to the same
 * order.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/LocaleServices.h"

namespace {

using platform::Date;
using platform::LocaleServices;

// For dates known to exist only: FromYmd gives an optional, and dereferencing an empty one is
// undefined.
Date Ymd(int year, int month, int day) {
    return *Date::FromYmd(year, month, day);
}

// A fixed "today", so that missing and two-digit years do not depend on the clock.
const Date kToday = Ymd(2025, 6, 15);

struct ParseCase {
    const char* name;
    const char* locale;
    const char* text;
    // Empty when the text must be refused.
    std::optional<Date> expected;
};

// GoogleTest finds this by argument-dependent lookup and prints the row with it instead of its raw
// bytes.
void PrintTo(const ParseCase& row, std::ostream* os) {
    *os << row.locale << " \"" << row.text << '"';
}

class ParseDateTest : public testing::TestWithParam<ParseCase> {};

TEST_P(ParseDateTest, ReadsWhatAUserOfTheLocaleTypes) {
    const ParseCase& row = GetParam();
    const LocaleServices locale(row.locale);
    const std::optional<Date> parsed = locale.ParseDate(row.text, kToday);
    // Stops here when only one side holds a date, so that inside the if below both optionals can
    // be dereferenced.
    ASSERT_EQ(parsed.has_value(), row.expected.has_value()) << '"' << row.text << '"';
    if (parsed) {
        // Compared as formatted text, so a failure shows two readable dates.
        EXPECT_EQ(locale.FormatDate(*parsed), locale.FormatDate(*row.expected));
    }
}

// The expected value of the rows whose text is no date.
const std::optional<Date> kNoDate;

// Day and month may have one or two digits, the year two or four or none at all; three or five
// digits are refused. A time of day is dropped but still has to be a real one: 25:00 spoils the
// whole text. In "1.2. 8:05" the 8 belongs to the time, not to a year, so the year comes from
// kToday. The ISO form is read beside the German one, but the slashes of other locales are not.
INSTANTIATE_TEST_SUITE_P(
    German, ParseDateTest,
    testing::Values(ParseCase{"ShortDateFormat", "de_DE", "01.02.2005", Ymd(2005, 2, 1)},
                    ParseCase{"OneDigitDayAndMonth", "de_DE", "1.2.2005", Ymd(2005, 2, 1)},
                    ParseCase{"TwoDigitYear", "de_DE", "1.2.05", Ymd(2005, 2, 1)},
                    ParseCase{"YearLeftOut", "de_DE", "1.2", Ymd(2025, 2, 1)},
                    ParseCase{"YearLeftOutAfterPoint", "de_DE", "01.02.", Ymd(2025, 2, 1)},
                    ParseCase{"BlanksAround", "de_DE", " \t01.02.2005  ", Ymd(2005, 2, 1)},
                    ParseCase{"BlanksAfterPoints", "de_DE", "1. 2. 2005", Ymd(2005, 2, 1)},
                    ParseCase{"TimeOfDayDropped", "de_DE", "01.02.2005 13:45", Ymd(2005, 2, 1)},
                    ParseCase{"TimeWithSecondsDropped", "de_DE", "01.02.2005 13:45:10", Ymd(2005, 2, 1)},
                    ParseCase{"TimeAfterMissingYear", "de_DE", "1.2. 8:05", Ymd(2025, 2, 1)},
                    ParseCase{"IsoForm", "de_DE", "2005-02-01", Ymd(2005, 2, 1)},
                    ParseCase{"IsoWithTime", "de_DE", "2005-02-01T13:45:10", Ymd(2005, 2, 1)},
                    ParseCase{"LeapDay", "de_DE", "29.02.2004", Ymd(2004, 2, 29)},
                    ParseCase{"EarliestYear", "de_DE", "01.01.0001", Ymd(1, 1, 1)},
                    ParseCase{"LatestYear", "de_DE", "31.12.9999", Ymd(9999, 12, 31)},
                    ParseCase{"ImpossibleDay", "de_DE", "31.02.2005", kNoDate},
                    ParseCase{"LeapDayOfCommonYear", "de_DE", "29.02.2005", kNoDate},
                    ParseCase{"MonthThirteen", "de_DE", "01.13.2005", kNoDate},
                    ParseCase{"DayZero", "de_DE", "00.01.2005", kNoDate},
                    ParseCase{"YearZero", "de_DE", "01.01.0000", kNoDate}, ParseCase{"EmptyText", "de_DE", "", kNoDate},
                    ParseCase{"BlanksOnly", "de_DE", "   ", kNoDate},
                    ParseCase{"TrailingGarbage", "de_DE", "1.2.2005x", kNoDate},
                    ParseCase{"Letters", "de_DE", "abc", kNoDate},
                    ParseCase{"ThreeDigitDay", "de_DE", "001.02.2005", kNoDate},
                    ParseCase{"ThreeDigitYear", "de_DE", "1.2.205", kNoDate},
                    ParseCase{"FiveDigitYear", "de_DE", "1.2.20050", kNoDate},
                    ParseCase{"DayOnly", "de_DE", "1", kNoDate}, ParseCase{"DoublePoint", "de_DE", "1..2005", kNoDate},
                    ParseCase{"OtherLocalesSeparator", "de_DE", "01/02/2005", kNoDate},
                    ParseCase{"ImpossibleTime", "de_DE", "01.02.2005 25:00", kNoDate},
                    ParseCase{"TimeWithoutBlank", "de_DE", "01.02.200513:45", kNoDate},
                    ParseCase{"ImpossibleIsoDay", "de_DE", "2005-02-30", kNoDate}),
    [](const testing::TestParamInfo<ParseCase>& info) { return info.param.name; });

// The locale decides the order of the fields: 02/01/2005 in en_US and 01/02/2005 in en_GB are the
// same day. There is no second try with day and month swapped, so 13/01/2005 fails in en_US. With
// the year left out, the remaining fields keep their order: "2-1" in sv_SE is month 2, day 1. PM
// goes with a twelve-hour time only, hence 13:45 PM is refused.
INSTANTIATE_TEST_SUITE_P(OtherLocales, ParseDateTest,
                         testing::Values(ParseCase{"UsMonthFirst", "en_US", "02/01/2005", Ymd(2005, 2, 1)},
                                         ParseCase{"UsOneDigitFields", "en_US", "2/1/05", Ymd(2005, 2, 1)},
                                         ParseCase{"UsTwelveHourTime", "en_US", "2/1/2005, 1:45 PM", Ymd(2005, 2, 1)},
                                         ParseCase{"UsThirteenOClockPm", "en_US", "2/1/2005 13:45 PM", kNoDate},
                                         ParseCase{"UsIsoForm", "en_US", "2005-02-01", Ymd(2005, 2, 1)},
                                         ParseCase{"UsNoThirteenthMonth", "en_US", "13/01/2005", kNoDate},
                                         ParseCase{"BritishDayFirst", "en_GB", "01/02/2005", Ymd(2005, 2, 1)},
                                         ParseCase{"BritishYearLeftOut", "en_GB", "1/2", Ymd(2025, 2, 1)},
                                         ParseCase{"KoreanYearFirst", "ko_KR", "2005. 2. 1.", Ymd(2005, 2, 1)},
                                         ParseCase{"KoreanYearLeftOut", "ko_KR", "2. 1.", Ymd(2025, 2, 1)},
                                         ParseCase{"SwedishYearLeftOut", "sv_SE", "2-1", Ymd(2025, 2, 1)},
                                         ParseCase{"SwedishTwoDigitYearFirst", "sv_SE", "05-02-01", Ymd(2005, 2, 1)},
                                         ParseCase{"PosixNameWithCodeSet", "en_GB.UTF-8", "01/02/2005",
                                                   Ymd(2005, 2, 1)}),
                         [](const testing::TestParamInfo<ParseCase>& info) { return info.param.name; });

struct PatternCase {
    const char* name;
    const char* locale;
    const char* pattern;
    const char* formatted;  // 1 February 2005
};

class ShortDatePatternTest : public testing::TestWithParam<PatternCase> {};

// The day and month of the sample date both have one digit and differ from each other, so missing
// padding and swapped fields both show.
TEST_P(ShortDatePatternTest, HasTwoDigitDayAndMonthAndFourDigitYear) {
    const PatternCase& row = GetParam();
    const LocaleServices locale(row.locale);
    EXPECT_EQ(locale.ShortDatePattern(), row.pattern);
    EXPECT_EQ(locale.FormatDate(Ymd(2005, 2, 1)), row.formatted);
}

// The last two rows are names as they appear in the environment: the code set and the modifier
// after '@' are ignored, and "C" is treated as German.
INSTANTIATE_TEST_SUITE_P(Locales, ShortDatePatternTest,
                         testing::Values(PatternCase{"German", "de_DE", "dd.MM.yyyy", "01.02.2005"},
                                         PatternCase{"American", "en_US", "MM/dd/yyyy", "02/01/2005"},
                                         PatternCase{"British", "en_GB", "dd/MM/yyyy", "01/02/2005"},
                                         PatternCase{"SwedishIso", "sv_SE", "yyyy-MM-dd", "2005-02-01"},
                                         PatternCase{"PosixName", "de_DE.UTF-8@euro", "dd.MM.yyyy", "01.02.2005"},
                                         PatternCase{"CLocaleMeansGerman", "C", "dd.MM.yyyy", "01.02.2005"}),
                         [](const testing::TestParamInfo<PatternCase>& info) { return info.param.name; });

// Without the padding, the year 1 would come out as "01" and be read back as a two-digit year,
// 2001 with a today in 2025.
TEST(FormatDateTest, PadsEarlyYearsToFourDigits) {
    const LocaleServices german("de_DE");
    EXPECT_EQ(german.FormatDate(Ymd(995, 7, 4)), "04.07.0995");
    EXPECT_EQ(german.FormatDate(Ymd(1, 1, 1)), "01.01.0001");
}

// What the register shows must read back as the same day, in every locale and century.
TEST(FormatDateTest, EveryFormattedDateReadsBackAsTheSameDay) {
    for (const char* name : {"de_DE", "en_US", "en_GB", "ko_KR", "bg_BG", "ar_EG", "nl_NL"}) {
        const LocaleServices locale(name);
        // Steps of 331 sample the whole range from year 1 to year 9999 without trying every
        // serial.
        for (std::int32_t serial = Ymd(1, 1, 1).Serial(); serial <= Ymd(9999, 12, 31).Serial(); serial += 331) {
            const Date date = Date::FromSerial(serial);
            const std::string text = locale.FormatDate(date);
            const std::optional<Date> parsed = locale.ParseDate(text, kToday);
            // ASSERT rather than EXPECT: a broken locale stops at its first bad date instead of
            // reporting thousands.
            ASSERT_TRUE(parsed.has_value()) << name << " \"" << text << '"';
            ASSERT_EQ(parsed->Serial(), serial) << name << " \"" << text << '"';
        }
    }
}

struct WindowCase {
    const char* name;
    // Each row brings its own today, because the window of years moves with it.
    Date today;
    const char* text;
    int year;
};

class TwoDigitYearTest : public testing::TestWithParam<WindowCase> {};

// The window runs from 50 years before today's year to 49 years after it, which gives each pair of
// digits exactly one year. For 2025 that is 1975 to 2074: "75" is 1975 and "74" is 2074. For 2060
// it is 2010 to 2109, so "10" is 2010 and "09" is 2109. Only the year of today counts: 1 February
// 1975 is more than fifty years before 15 June 2025 and is still chosen.
TEST_P(TwoDigitYearTest, TakesTheYearWithinFiftyYearsOfToday) {
    const WindowCase& row = GetParam();
    const auto parsed = LocaleServices("de_DE").ParseDate(row.text, row.today);
    ASSERT_TRUE(parsed.has_value());
    EXPECT_EQ(parsed->Year(), row.year);
}

INSTANTIATE_TEST_SUITE_P(Window, TwoDigitYearTest,
                         testing::Values(WindowCase{"ThisCentury", Ymd(2025, 6, 15), "1.2.05", 2005},
                                         WindowCase{"FiftyYearsBackIsPast", Ymd(2025, 6, 15), "1.2.75", 1975},
                                         WindowCase{"FortyNineYearsAheadIsFuture", Ymd(2025, 6, 15), "1.2.74", 2074},
                                         WindowCase{"YearZeroZero", Ymd(2025, 6, 15), "1.2.00", 2000},
                                         WindowCase{"WindowMovesWithToday", Ymd(2060, 1, 1), "1.2.09", 2109},
                                         WindowCase{"WindowStartMovesToo", Ymd(2060, 1, 1), "1.2.10", 2010},
                                         WindowCase{"LastCentury", Ymd(1990, 1, 1), "1.2.45", 1945}),
                         [](const testing::TestParamInfo<WindowCase>& info) { return info.param.name; });

// The one call of ParseDate here without a today, so the one test of it that depends on the clock.
TEST(ParseDateTest, MissingYearIsTodaysYear) {
    const LocaleServices german("de_DE");
    const Date today = Date::Today();
    const auto parsed = german.ParseDate("1.2.");
    ASSERT_TRUE(parsed.has_value());
    EXPECT_EQ(parsed->Year(), today.Year());
}

// Each test sets exactly the variables it names; the others are unset.
class FromEnvironmentTest : public testing::Test {
protected:
    // SetUp and TearDown both walk this list; a variable that a test sets has to be in it, or its
    // value leaks into later tests.
    static constexpr const char* kVariables[] = {"LC_ALL", "LC_TIME", "LC_COLLATE", "LANG"};

    void SetUp() override {
        for (const char* name : kVariables) {
            if (const char* value = std::getenv(name)) {
                // Copied into a string before the unsetenv below, after which the pointer from
                // getenv may no longer be valid. A variable that was set but empty is saved too
                // and comes back empty, not unset.
                FSaved[name] = value;
            }
            unsetenv(name);
        }
    }
    void TearDown() override {
        for (const char* name : kVariables) {
            // Removes what the test set first, since a variable that was unset before has no entry
            // in FSaved to overwrite it.
            unsetenv(name);
        }
        for (const auto& [name, value] : FSaved) {
            setenv(name.c_str(), value.c_str(), 1);
        }
    }
    // The 1 makes setenv replace an existing value, so a test can set the same variable several
    // times.
    static void Set(const char* name, const char* value) { setenv(name, value, 1); }

private:
    std::map<std::string, std::string> FSaved;
};

TEST_F(FromEnvironmentTest, NothingSetMeansGerman) {
    EXPECT_EQ(LocaleServices::FromEnvironment().ShortDatePattern(), "dd.MM.yyyy");
}

TEST_F(FromEnvironmentTest, CAndPosixMeanGerman) {
    // LANG holds another locale on purpose: if "C" were passed over as though unset, the pattern
    // would be MM/dd/yyyy.
    Set("LANG", "en_US.UTF-8");
    Set("LC_ALL", "C");
    EXPECT_EQ(LocaleServices::FromEnvironment().ShortDatePattern(), "dd.MM.yyyy");
    Set("LC_ALL", "POSIX");
    EXPECT_EQ(LocaleServices::FromEnvironment().ShortDatePattern(), "dd.MM.yyyy");
    Set("LC_ALL", "C.UTF-8");
    EXPECT_EQ(LocaleServices::FromEnvironment().ShortDatePattern(), "dd.MM.yyyy");
}

// The three locales have three different patterns, so the result tells which variable was used.
TEST_F(FromEnvironmentTest, LcAllOverridesTheCategories) {
    Set("LC_ALL", "en_GB.UTF-8");
    Set("LC_TIME", "en_US.UTF-8");
    Set("LANG", "de_DE.UTF-8");
    EXPECT_EQ(LocaleServices::FromEnvironment().ShortDatePattern(), "dd/MM/yyyy");
}

// An empty LC_ALL counts as unset. With LC_TIME unset as well, LANG decides; once LC_TIME is set,
// it wins over LANG.
TEST_F(FromEnvironmentTest, EmptyLcAllFallsThroughToLcTimeThenLang) {
    Set("LC_ALL", "");
    Set("LANG", "en_GB.UTF-8");
    EXPECT_EQ(LocaleServices::FromEnvironment().ShortDatePattern(), "dd/MM/yyyy");
    Set("LC_TIME", "en_US.UTF-8");
    EXPECT_EQ(LocaleServices::FromEnvironment().ShortDatePattern(), "MM/dd/yyyy");
}

// Swedish sorts "ö" after "z", German beside "o": shows that collation reads LC_COLLATE and
// dates LC_TIME.
TEST_F(FromEnvironmentTest, DatesAndCollationReadTheirOwnCategory) {
    Set("LANG", "de_DE.UTF-8");
    Set("LC_TIME", "en_US.UTF-8");
    Set("LC_COLLATE", "sv_SE.UTF-8");
    const LocaleServices locale = LocaleServices::FromEnvironment();
    EXPECT_EQ(locale.ShortDatePattern(), "MM/dd/yyyy");
    // LANG alone would give German order and a negative result here; the German comparison below
    // confirms that the two locales really differ on this pair.
    EXPECT_GT(locale.Compare("öl", "zebra"), 0);
    EXPECT_LT(LocaleServices("de_DE").Compare("öl", "zebra"), 0);
}

class CollationTest : public testing::Test {
protected:
    // Compare functions promise only the sign of their result, so 7 and 1 must count as equal:
    // both become 1, negative values -1, and 0 stays 0.
    static int Sign(int value) { return (value > 0) - (value < 0); }
    // Orders two texts by their keys alone, without asking the locale again, as a caller that
    // stores keys would.
    int KeyOrder(std::string_view a, std::string_view b) const {
        return Sign(FGerman.SortKey(a).compare(FGerman.SortKey(b)));
    }

    LocaleServices FGerman{"de_DE"};
};

TEST_F(CollationTest, IgnoresCase) {
    EXPECT_LT(FGerman.Compare("Bau", "finanzen"), 0);
    EXPECT_EQ(FGerman.Compare("finanzen", "Finanzen"), 0);
    // Case is also ignored beyond ASCII, and in the keys as well as in Compare.
    EXPECT_EQ(FGerman.SortKey("ÄRGER"), FGerman.SortKey("ärger"));
}

// Ignoring case must not go so far as to drop accents, or two different words would share one key.
TEST_F(CollationTest, AccentsStillCount) {
    EXPECT_NE(FGerman.Compare("Ole", "Öle"), 0);
    EXPECT_NE(FGerman.SortKey("Ole"), FGerman.SortKey("Öle"));
}

// Öl goes between Obst and Ostern because b, l and s decide once Ö counts as an O. By plain byte
// order, the umlauts would all end up behind Zeit. No two words compare equal, so the result of
// the unstable std::sort is unique.
TEST_F(CollationTest, UmlautsSortBesideTheirBaseLetter) {
    std::vector<std::string> words = {"Zeit", "Ostern", "Pause", "Öl", "Obst", "Übung", "Umbau", "ähnlich", "Zahl"};
    std::sort(words.begin(), words.end(),
              [&](const std::string& a, const std::string& b) { return FGerman.Compare(a, b) < 0; });
    EXPECT_EQ(words,
              (std::vector<std::string>{"ähnlich", "Obst", "Öl", "Ostern", "Pause", "Übung", "Umbau", "Zahl", "Zeit"}));
}

TEST_F(CollationTest, SortKeysOrderLikeCompare) {
    // Chosen for ties and edges: the empty text, pairs that differ only in case, ß against ss, a
    // trailing blank, digits, hyphen and blank inside a word, characters outside Latin, and two
    // texts that are not valid UTF-8.
    const std::vector<std::string> words = {"",         "a",       "A",        "ab",      "Ab",     "äb", "b",
                                            "Straße",   "Strasse", "strasse ", "1",       "10",     "2",  "é",
                                            "e",        "E",       "\xFF",     "x\xC3",   "日本",   "😀",  "Finanzen",
                                            "finanzen", "Bau",     "Bauamt",   "Bau-Amt", "Bau Amt"};
    // Every pair in both directions, and each word with itself, so equal results and reversed
    // signs have to agree as well: 26 words make 676 pairs.
    for (const std::string& a : words) {
        for (const std::string& b : words) {
            EXPECT_EQ(KeyOrder(a, b), Sign(FGerman.Compare(a, b))) << '"' << a << "\" vs \"" << b << '"';
        }
    }
}

}  // namespace
