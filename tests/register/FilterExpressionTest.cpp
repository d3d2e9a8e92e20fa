/*
 * Tests of reg::FilterExpression check how a filter text is parsed, which records it lets through
 * and which texts it refuses. Most tests are table driven: a row holds a filter text and the
 * expected outcome, and one TEST_P body runs once per row. FilterMatchTest puts a single record
 * straight to the expression, while FilterFormTest sends the text through a reg::Register and
 * compares the titles left in its view. MalformedFilterTest compares the complete message of the
 * RegisterError. The form rows share the records opened in SetUp, so their expected titles depend
 * on those records and on their order.
 */
#include "register/FilterExpression.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "platform/LocaleServices.h"
#include "register/Record.h"
#include "register/Register.h"
#include "register/RegisterError.h"
#include "tests/register/RecordBuilder.h"
#include "tests/support/GermanLocale.h"

namespace {

using reg::Record;
using regtest::Rec;

// Binds a name without calling anything; the call happens at each use, written Locale().
constexpr auto& Locale = testing_support::GermanLocale;

// The text of the title-initial entry "#": no title beginning with a letter or an umlaut.
std::string HashFilter() {
    // The entries are strings, not single characters, because an umlaut takes two bytes in UTF-8.
    // "ß" is not listed, so a title such as "ßtraße" passes this filter.
    const std::vector<std::string> letters = {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l", "m", "n", "o",
                                              "p", "q", "r", "s", "t", "u", "v", "w", "x", "y", "z", "ä", "ö", "ü"};
    std::string text;
    for (const std::string& letter : letters) {
        // The connective goes in front of each condition except the first, so the text neither
        // starts nor ends with a dangling "and": "Titel <> 'a*' and Titel <> 'b*' ...". It has to
        // be "and": joined by "or", a title in "a" would still pass through the condition on "b".
        // The std::string around the literal is needed because two plain character pointers cannot
        // be added.
        text += (text.empty() ? "" : " and ") + std::string("Titel <> '") + letter + "*'";
    }
    return text;
}

// --- one record against one condition ---

struct FilterCase {
    // Becomes the last part of the test's name through the lambda at the end of the table.
    // GoogleTest accepts only letters, digits and underscores there, and the names must be unique
    // within the table.
    const char* name;
    std::string filter;
    // A field that the Rec() chain does not set has no value, which is a different case from a
    // field set to "".
    Record record;
    // The one answer that both Passes and PassesByFolding must give.
    bool passes;
};

// GoogleTest finds this overload through the namespace of the argument, so it must stay in the
// same namespace as the struct. Without it a failing row would be printed as raw bytes.
void PrintTo(const FilterCase& row, std::ostream* os) {
    *os << row.filter;
}

// Rows share no state, so the class body is empty; it exists to tie the tests to their parameter
// type.
class FilterMatchTest : public testing::TestWithParam<FilterCase> {};

TEST_P(FilterMatchTest, DecidesRecord) {
    // A row here must hold a readable text: a RegisterError thrown by Parse is not caught and
    // fails the test.
    const reg::FilterExpression expression = reg::FilterExpression::Parse(GetParam().filter, Locale());
    EXPECT_EQ(expression.Passes(GetParam().record), GetParam().passes) << GetParam().filter;
    // Checked against the same expected value, so the two ways of deciding cannot drift apart on a
    // case listed in the table.
    EXPECT_EQ(expression.PassesByFolding(GetParam().record), GetParam().passes);
}

// Many rows come in pairs that differ in one point. A field without a value equals '' and
// satisfies <>, yet fails like '%%', which an empty text satisfies. A star is a wildcard only at
// the end of an = or <> constant and after at least one other character, so '**' means "begins
// with a star". Like 'ab%ba' refuses "aba" because head and tail need four characters and the text
// has three. With title "a" and Speziell "y", the row AndBindsTighterThanOr passes only if "and"
// is grouped first.
INSTANTIATE_TEST_SUITE_P(
    Conditions, FilterMatchTest,
    testing::Values(
        FilterCase{"EmptyTextPassesEveryRecord", "", Rec().Titel("x"), true},
        FilterCase{"BlanksOnlyPassEveryRecord", " \t\r\n", Rec(), true},
        FilterCase{"EqualIgnoresCase", "Speziell = 'finanzen'", Rec().Speziell("Finanzen"), true},
        FilterCase{"EqualComparesWholeText", "Titel = 'Bau'", Rec().Titel("Bauamt"), false},
        FilterCase{"UmlautsFoldToLowerCase", "Titel = 'ÄRGER ÖL ÜBER'", Rec().Titel("ärger öl über"), true},
        FilterCase{"FoldingGoesBeyondUmlauts", "Titel = 'ПРИВЕТ'", Rec().Titel("привет"), true},
        FilterCase{"SharpSStaysSharpS", "Titel = 'ss*'", Rec().Titel("ßtraße"), false},
        FilterCase{"TrailingStarMatchesPrefix", "Speziell = 'Bau*'", Rec().Speziell("bauen"), true},
        FilterCase{"TrailingStarMatchesWholeText", "Speziell = 'Bau*'", Rec().Speziell("BAU"), true},
        FilterCase{"TrailingStarNeedsPrefix", "Speziell = 'Bau*'", Rec().Speziell("Neubau"), false},
        FilterCase{"LoneStarIsLiteral", "Speziell = '*'", Rec().Speziell("Bau"), false},
        FilterCase{"LoneStarMatchesStar", "Speziell = '*'", Rec().Speziell("*"), true},
        FilterCase{"InnerStarIsLiteral", "Titel = 'B*u'", Rec().Titel("Bau"), false},
        FilterCase{"StarBeforeTrailingStarIsLiteral", "Titel = '**'", Rec().Titel("*x"), true},
        FilterCase{"NotEqualWithStarRefusesPrefix", "Titel <> 'z*'", Rec().Titel("Zebra"), false},
        FilterCase{"NotEqualWithStarPassesOthers", "Titel <> 'z*'", Rec().Titel("Abfall"), true},
        FilterCase{"NotEqualWithoutStarComparesWholeText", "Titel <> 'bau'", Rec().Titel("Bauamt"), true},
        FilterCase{"DoubledQuoteIsOneQuote", "Speziell = 'O''Neil'", Rec().Speziell("o'neil"), true},
        FilterCase{"EmptyConstantMatchesEmptyText", "Speziell = ''", Rec().Speziell(""), true},
        FilterCase{"EmptyConstantMatchesNoValue", "Speziell = ''", Rec(), true},
        FilterCase{"EmptyConstantRefusesText", "Speziell = ''", Rec().Speziell("Bau"), false},
        FilterCase{"NoValueDoesNotBeginWithLetter", "Titel <> 'a*'", Rec(), true},
        FilterCase{"LikeFindsTextAnywhere", "Stichworte like '%bau%'", Rec().Stichworte("Neubau, Schule"), true},
        FilterCase{"LikeIgnoresCase", "Stichworte like '%bau%'", Rec().Stichworte("BAU"), true},
        FilterCase{"LikeRefusesEmptyText", "Stichworte like '%bau%'", Rec().Stichworte(""), false},
        FilterCase{"NoValueNeverLikes", "Titel like '%%'", Rec(), false},
        FilterCase{"EmptyTextLikesEmptyPattern", "Titel like '%%'", Rec().Titel(""), true},
        FilterCase{"LikeWithoutWildcardIsWholeText", "Titel like 'bau'", Rec().Titel("Bauamt"), false},
        FilterCase{"LikeHeadIsAnchored", "Titel like 'bau%'", Rec().Titel("Neubau"), false},
        FilterCase{"LikeTailIsAnchored", "Titel like '%bau'", Rec().Titel("Bauamt"), false},
        FilterCase{"LikeTailMatches", "Titel like '%bau'", Rec().Titel("Neubau"), true},
        FilterCase{"LikePiecesMustComeInOrder", "Titel like 'a%c%b%e'", Rec().Titel("abce"), false},
        FilterCase{"LikePiecesInOrderMatch", "Titel like 'a%b%c%e'", Rec().Titel("aXbYcZe"), true},
        FilterCase{"LikeHeadAndTailMustNotOverlap", "Titel like 'ab%ba'", Rec().Titel("aba"), false},
        FilterCase{"LikeStarIsLiteral", "Titel like 'Bau*'", Rec().Titel("Bauamt"), false},
        FilterCase{"LikeUnderscoreIsLiteral", "Titel like 'B_u'", Rec().Titel("Bau"), false},
        FilterCase{"LikeSearchesAcrossLineBreaks", "Beschreibung like '%ende%'", Rec().Beschreibung("Zeile\r\nEnde"),
                   true},
        // Texts are compared as stored: umlauts and the two characters that fold to ASCII
        // letters (U+212A Kelvin sign to "k", U+017F long s to "s") must still be found.
        FilterCase{"LikeFindsAsciiInTextWithUmlauts", "Beschreibung like '%kanal%'",
                   Rec().Beschreibung("Über die KANALsanierung"), true},
        FilterCase{"LikeFindsUmlautInAnyCase", "Beschreibung like '%übergabe%'", Rec().Beschreibung("Die ÜBERGABE"),
                   true},
        FilterCase{"LikeFindsKelvinSignAsK", "Beschreibung like '%kanal%'",
                   Rec().Beschreibung("\xE2\x84\xAA"
                                      "anal"),
                   true},
        FilterCase{"LikeFindsLongSAsS", "Titel like '%mass%'", Rec().Titel("Ma\xC5\xBF\xC5\xBF"), true},
        FilterCase{"LikeTailIgnoresCaseInAsciiText", "Titel like '%BAU'", Rec().Titel("NEUbau"), true},
        FilterCase{"LikeTailWithUmlautRefusesAsciiText", "Titel like '%bäu'", Rec().Titel("Neubau"), false},
        FilterCase{"LikeHeadWithUmlaut", "Titel like 'ärger%'", Rec().Titel("ÄRGER im Amt"), true},
        FilterCase{"EqualWithKelvinSign", "Speziell = 'kälte'",
                   Rec().Speziell("\xE2\x84\xAA"
                                  "ÄLTE"),
                   true},
        FilterCase{"DateMatchesSameDay", "Datum = '24.12.2004'", Rec().Datum(2004, 12, 24), true},
        FilterCase{"DateRefusesOtherDay", "Datum = '24.12.2004'", Rec().Datum(2004, 12, 25), false},
        FilterCase{"DateRefusesNoDate", "Datum = '24.12.2004'", Rec(), false},
        FilterCase{"DateReadInIsoForm", "Datum = '2004-12-24'", Rec().Datum(2004, 12, 24), true},
        FilterCase{"DateNotEqualPassesNoDate", "Datum <> '24.12.2004'", Rec(), true},
        FilterCase{"IdComparesNumber", "ID = '2'", Rec(2), true},
        FilterCase{"AndBindsTighterThanOr", "Titel = 'a' or Titel = 'b' and Speziell = 'x'",
                   Rec().Speziell("y").Titel("a"), true},
        FilterCase{"AndGroupNeedsAllConditions", "Titel = 'a' or Titel = 'b' and Speziell = 'x'",
                   Rec().Speziell("y").Titel("b"), false},
        FilterCase{"WordsAndFieldNamesInAnyCase", "TITEL LIKE '%a%' AnD speziell = 'x' OR Titel = 'q'",
                   Rec().Speziell("X").Titel("Bad"), true},
        FilterCase{"BlanksAndControlCharactersSeparate", "\tTitel\r\n=  'x'\x01", Rec().Titel("X"), true},
        FilterCase{"NoBlanksNeededAroundSymbolsAndQuotes", "Titel='x'or Titel<>'y*'", Rec().Titel("z"), true},
        FilterCase{"ConstantLongerThan255StaysWhole", "Titel = '" + std::string(300, 'x') + "'",
                   Rec().Titel(std::string(255, 'x')), false},
        FilterCase{"ConstantLongerThan255Matches", "Titel = '" + std::string(300, 'x') + "'",
                   Rec().Titel(std::string(300, 'X')), true}),
    [](const testing::TestParamInfo<FilterCase>& info) { return std::string(info.param.name); });

// Long texts are searched many places at a time; the text must be found wherever it stands,
// including where it crosses a block or ends the text, among look-alikes sharing its ends.
TEST(FilterSearchTest, FindsTextAtEveryPlaceOfALongText) {
    // Parsed once and then applied to many records, so an answer that depended on an earlier
    // record would show up here as well.
    const reg::FilterExpression expression = reg::FilterExpression::Parse("Beschreibung like '%xyz%'", Locale());
    // Length 3 is the smallest that can hold the text; it leaves a single place, where the whole
    // filler is replaced.
    for (std::size_t length : {3u, 17u, 18u, 40u, 100u}) {
        std::string filler;
        // Repeating "xaz" gives the x and the z of "xyz" at the right distance but no y, so a
        // search that compared only the ends would report a false hit. The loop may overshoot and
        // the resize cuts back: for length 17 it grows to 18 and loses one character.
        while (filler.size() < length) {
            filler += "xaz";
        }
        filler.resize(length);
        // The filler alone must be refused first; otherwise the matches expected below would prove
        // nothing.
        EXPECT_FALSE(expression.Passes(Rec().Beschreibung(filler))) << filler;
        // The last start is length - 3, where the text ends the record's field; length 17 gives
        // the starts 0 to 14. Adding on the left avoids a subtraction on an unsigned type.
        for (std::size_t at = 0; at + 3 <= length; ++at) {
            std::string text = filler;
            // Three characters replace three, so the length under test stays the same. Upper case
            // against the lower-case pattern means that each place also needs the case-insensitive
            // comparison.
            text.replace(at, 3, "XYZ");
            EXPECT_TRUE(expression.Passes(Rec().Beschreibung(text))) << "length " << length << " at " << at;
        }
    }
}

// The register asks ahead for the texts that these fields hold; a field left out would only cost
// time, one named that no condition reads would cost memory traffic.
TEST(FilterFieldsTest, NamesEachTextFieldItReadsOnce) {
    using reg::Field;
    // The lambda's deduced return type is a value, so the result outlives the temporary expression
    // it was read from.
    const auto fields = [](const std::string& text) {
        return reg::FilterExpression::Parse(text, Locale()).TextFieldsRead();
    };
    EXPECT_EQ(fields(""), std::vector<Field>{});
    // ID and Datum are not text fields, so reading them yields no entry.
    EXPECT_EQ(fields("Datum = '24.12.2004' or ID = '3'"), std::vector<Field>{});
    // 29 conditions on the same field must still give one entry.
    EXPECT_EQ(fields(HashFilter()), std::vector<Field>{Field::Titel});
    EXPECT_EQ(fields("Stichworte like '%bau%'"), std::vector<Field>{Field::Stichworte});
    // The comparison depends on order: Titel, Stichworte, Beschreibung. The fourth condition names
    // Titel again and must not add a second entry. The parentheses around the expected vector keep
    // the macro from splitting it at its commas.
    EXPECT_EQ(fields("Titel like '%x%' or Stichworte like '%x%' or Beschreibung like '%x%' or Titel = 'y'"),
              (std::vector<Field>{Field::Titel, Field::Stichworte, Field::Beschreibung}));
    // Only the text field of a mixed filter is reported, and it is recognised in lower case too.
    EXPECT_EQ(fields("Datum = '24.12.2004' and speziell = 'bau'"), std::vector<Field>{Field::Speziell});
}

// --- the forms the filter commands build, over a register ---

struct FormCase {
    const char* name;
    std::string filter;
    std::vector<std::string> titles;  // the view, in register order
};

void PrintTo(const FormCase& row, std::ostream* os) {
    *os << row.filter;
}

// GoogleTest builds a new fixture object for each row, so a filter set by one row cannot affect
// the next.
class FilterFormTest : public testing::TestWithParam<FormCase> {
protected:
    void SetUp() override {
        // Each record is here for particular rows. Records 2 and 7 have an empty and a missing
        // Speziell, which "Speziell = ''" must treat alike; 1 and 10 differ only in the case of
        // "Finanzen"; 11 has no title. A record added or moved changes the expected lists, at
        // least that of AllRecords.
        cds1.Open(reg::RegisterImage{
            {Rec(1)
                 .Speziell("Finanzen")
                 .Datum(2004, 12, 24)
                 .Titel("Abfall")
                 .Stichworte("Neubau, Schule")
                 .Beschreibung("Kosten"),
             Rec(2).Speziell("").Datum(2004, 12, 25).Titel("apfel").Stichworte("BAU"),
             Rec(3).Speziell("Bauamt").Titel("Ärger").Stichworte("").Beschreibung("Der Bau"),
             Rec(4).Speziell("bauen").Datum(2004, 12, 24).Titel("ärger"),
             Rec(5).Speziell("Bau").Datum(2005, 1, 1).Titel("Bau").Stichworte("Feier"),
             Rec(6).Speziell("O'Neil").Titel("2005 Haushalt").Beschreibung("Schule\r\nneu"), Rec(7).Titel("(Entwurf)"),
             Rec(8).Speziell("*").Titel("Zebra"), Rec(9).Speziell("Kultur").Titel("ßtraße"),
             Rec(10).Speziell("finanzen").Titel("Öl"), Rec(11).Speziell("Kultur")},
            12});
    }

    // Reads the view by moving the register's current record, so the register is left on the last
    // position. Anything to be checked about the position must be checked before this call.
    std::vector<std::string> ViewTitles() {
        std::vector<std::string> titles;
        // Positions count from 1 up to and including RecordCount(). With an empty view the loop
        // does not run and the list stays empty.
        for (int position = 1; position <= cds1.RecordCount(); ++position) {
            cds1.SetRecNo(position);
            // A record without a title contributes "", which is why some expected lists end in an
            // empty string.
            titles.push_back(cds1.FieldValues("Titel"));
        }
        return titles;
    }

    reg::Register cds1{Locale()};
};

TEST_P(FilterFormTest, ViewHoldsPassingRecords) {
    // The text is set first and filtering is switched on afterwards; the view is examined only
    // once both have been done.
    cds1.SetFilter(GetParam().filter);
    cds1.SetFiltered(true);
    // The register must stand on the first record of the view, or report 0 if nothing passed. This
    // comes before ViewTitles(), which moves the position.
    EXPECT_EQ(cds1.RecNo(), GetParam().titles.empty() ? 0 : 1);
    EXPECT_EQ(ViewTitles(), GetParam().titles);
}

// Speziell is not among the fields searched. Record 4 has "bauen" only there, so "ärger" is
// missing from the expected view, while record 3 gets in through its description "Der Bau".
const std::string kSearch = "Titel like '%bau%' or Stichworte like '%bau%' or Beschreibung like '%bau%'";

// The expected titles follow register order, not alphabetical order. Umlauts do not fold to their
// base letters, so the initials A, O and U each need a second condition: 'O*' alone would miss
// "Öl". TitleInitialHash keeps "ßtraße" and also the record without a title, because a missing
// value satisfies each <> condition. 'Bau*' selects by Speziell ("Bauamt", "bauen", "Bau"), which
// is why titles such as "Ärger" appear there.
INSTANTIATE_TEST_SUITE_P(
    Forms, FilterFormTest,
    testing::Values(
        FormCase{
            "AllRecords",
            "",
            {"Abfall", "apfel", "Ärger", "ärger", "Bau", "2005 Haushalt", "(Entwurf)", "Zebra", "ßtraße", "Öl", ""}},
        FormCase{"GeneralResolutions", "Speziell = ''", {"apfel", "(Entwurf)"}},
        FormCase{"Category", "Speziell = 'FINANZEN'", {"Abfall", "Öl"}},
        FormCase{"CategoryEndingInStarSelectsBeginning", "Speziell = 'Bau*'", {"Ärger", "ärger", "Bau"}},
        FormCase{"CategoryThatIsAStar", "Speziell = '*'", {"Zebra"}},
        FormCase{"CategoryWithQuote", "Speziell = 'O''Neil'", {"2005 Haushalt"}},
        FormCase{"Date", "Datum = '24.12.2004'", {"Abfall", "ärger"}},
        FormCase{"TitleInitial", "Titel = 'b*'", {"Bau"}},
        FormCase{"TitleInitialAWithUmlaut", "Titel = 'A*' or Titel = 'Ä*'", {"Abfall", "apfel", "Ärger", "ärger"}},
        FormCase{"TitleInitialOWithUmlaut", "Titel = 'O*' or Titel = 'Ö*'", {"Öl"}},
        FormCase{"TitleInitialUWithUmlaut", "Titel = 'U*' or Titel = 'Ü*'", {}},
        FormCase{"TitleInitialHash", HashFilter(), {"2005 Haushalt", "(Entwurf)", "ßtraße", ""}},
        FormCase{"Keyword", "Stichworte like '%bau%'", {"Abfall", "apfel"}},
        FormCase{"SearchOverThreeFields", kSearch, {"Abfall", "apfel", "Ärger", "Bau"}},
        FormCase{"SearchFindsDescriptionLine",
                 "Titel like '%NEU%' or Stichworte like '%NEU%' or Beschreibung like '%NEU%'",
                 {"Abfall", "2005 Haushalt"}},
        FormCase{"TitleLikeEmptyPatternNeedsTitle",
                 "Titel like '%%'",
                 {"Abfall", "apfel", "Ärger", "ärger", "Bau", "2005 Haushalt", "(Entwurf)", "Zebra", "ßtraße", "Öl"}}),
    [](const testing::TestParamInfo<FormCase>& info) { return std::string(info.param.name); });

// --- texts that cannot be read ---

struct MalformedCase {
    const char* name;
    std::string filter;
    // The complete text of what(), so a change in the wording of a message must be repeated here.
    std::string error;
};

void PrintTo(const MalformedCase& row, std::ostream* os) {
    *os << row.filter;
}

class MalformedFilterTest : public testing::TestWithParam<MalformedCase> {};

TEST_P(MalformedFilterTest, IsRefusedNamingTokenAndPosition) {
    // EXPECT_THROW would check only the type; catching by hand gives access to the message. An
    // exception of another type is not caught here and fails the test.
    try {
        reg::FilterExpression::Parse(GetParam().filter, Locale());
        // Reached only if Parse accepts the text. Without this line a wrongly accepted text would
        // pass unnoticed.
        ADD_FAILURE() << "no error for " << GetParam().filter;
    } catch (const reg::RegisterError& error) {
        EXPECT_EQ(std::string(error.what()), GetParam().error);
    }
}

// Ends in a space because each row appends the position directly, counted from 1.
const std::string kAt = "Cannot read the filter text at position ";
// Stops after "found " so that a row can append either the token in double quotes or the unquoted
// words "the end of the text".
const std::string kFieldExpected =
    "expected a field name (ID, Speziell, Datum, Titel, Stichworte or Beschreibung), found ";

// The position is that of the offending token, or one past the last character if the text ends too
// early: "Titel =" has 7 characters, so the error is at 8. Characters are counted, not bytes: in
// "Titel = 'äöü' Öl" the last word is at 15, although 17 bytes precede it. A doubled quote stands
// for a quote inside the constant, so 'x'' is still open. A long token is cut to 40 characters,
// here the quote and 39 x, followed by "...".
INSTANTIATE_TEST_SUITE_P(
    Texts, MalformedFilterTest,
    testing::Values(
        MalformedCase{"UnknownField", "Name = 'x'", kAt + "1: " + kFieldExpected + "\"Name\""},
        MalformedCase{"LeadingConnective", "or Titel = 'x'", kAt + "1: " + kFieldExpected + "\"or\""},
        MalformedCase{"Parentheses", "(Titel = 'x')", kAt + "1: " + kFieldExpected + "\"(Titel\""},
        MalformedCase{"ConstantInPlaceOfField", "'x' = Titel", kAt + "1: " + kFieldExpected + "\"'x'\""},
        MalformedCase{"MissingOperator", "Titel 'x'", kAt + "7: expected '=', '<>' or 'like', found \"'x'\""},
        MalformedCase{"OtherOperator", "Titel >= 'x'", kAt + "7: expected '=', '<>' or 'like', found \">=\""},
        MalformedCase{"DoubledEquals", "Titel == 'x'", kAt + "7: expected '=', '<>' or 'like', found \"==\""},
        MalformedCase{"UnquotedConstant", "Titel = x", kAt + "9: expected a constant in single quotes, found \"x\""},
        MalformedCase{"NumberConstant", "Titel = 5", kAt + "9: expected a constant in single quotes, found \"5\""},
        MalformedCase{"FieldOnRightSide", "Titel = Speziell",
                      kAt + "9: expected a constant in single quotes, found \"Speziell\""},
        MalformedCase{"MissingConstant",
                      "Titel =", kAt + "8: expected a constant in single quotes, found the end of the text"},
        MalformedCase{"UnclosedConstant", "Titel = 'offen",
                      kAt + "9: the constant has no closing quote, found \"'offen\""},
        MalformedCase{"QuoteDoubledAtEndLeavesConstantOpen", "Titel = 'x''",
                      kAt + "9: the constant has no closing quote, found \"'x''\""},
        MalformedCase{"DanglingAnd", "Titel = 'x' and", kAt + "16: " + kFieldExpected + "the end of the text"},
        MalformedCase{"MissingConnective", "Titel = 'x' Titel = 'y'",
                      kAt + "13: expected 'and', 'or' or the end of the text, found \"Titel\""},
        MalformedCase{"OtherConnective", "Titel = 'x' xor Titel = 'y'",
                      kAt + "13: expected 'and', 'or' or the end of the text, found \"xor\""},
        MalformedCase{"DateConstantThatIsNoDate", "Datum = '31.02.2005'",
                      kAt + "9: expected a date for 'Datum', found \"'31.02.2005'\""},
        MalformedCase{"LikeOnDate", "Datum like '%2004%'",
                      kAt + "7: 'like' compares text fields only, not 'Datum', found \"like\""},
        MalformedCase{"IdConstantThatIsNoNumber", "ID = '1*'",
                      kAt + "6: expected a whole number for 'ID', found \"'1*'\""},
        MalformedCase{"PositionCountsCharactersNotBytes", "Titel = 'äöü' Öl",
                      kAt + "15: expected 'and', 'or' or the end of the text, found \"Öl\""},
        MalformedCase{"LongTokenIsShortened", "Titel = '" + std::string(100, 'x'),
                      kAt + "9: the constant has no closing quote, found \"'" + std::string(39, 'x') + "...\""}),
    [](const testing::TestParamInfo<MalformedCase>& info) { return std::string(info.param.name); });

TEST(FilterRobustnessTest, EveryCutOfAFilterTextReadsOrIsRefused) {
    // Mixes the three operators, both connectives, a doubled quote, a date, a number and an
    // umlaut, so that the cuts fall inside many kinds of token.
    const std::string text =
        "Speziell = 'O''Neil' and Datum = '24.12.2004' or Titel <> 'ä*' and "
        "Stichworte LIKE '%bau%' or Beschreibung like 'a%b%%c' or ID = '12'";
    // Both ends are included: length 0 gives the empty text, and text.size() gives the uncut
    // filter.
    for (std::size_t length = 0; length <= text.size(); ++length) {
        // Cuts by bytes, so one cut splits the two-byte "ä" and leaves an incomplete UTF-8
        // sequence. Some cuts are still readable: the first 14 bytes, "Speziell = 'O'", form a
        // whole condition, while one byte more leaves the constant open.
        const std::string cut = text.substr(0, length);
        try {
            const reg::FilterExpression expression = reg::FilterExpression::Parse(cut, Locale());
            // The answer is ignored; a cut that parses must also be usable on a record without an
            // unexpected exception.
            expression.Passes(Rec().Titel("x"));
        } catch (const reg::RegisterError&) {
            // a refusal is fine; anything else fails the test
        }
    }
}

}  // namespace
