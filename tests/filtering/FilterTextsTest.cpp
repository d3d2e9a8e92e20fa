/*
 * Pins the filter expressions in two ways: as text, character for character, and by the records
 * they let through in an open register. In the first table a case builds its expression and the
 * result is compared with a literal. In the second the built expression is set on a register,
 * filtering is switched on, and the titles in view are read back by position. That register is
 * filled once for the suite and shared by its cases, so a case sets its own filter and expects
 * nothing from the case before.
 */
#include "filtering/FilterTexts.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "register/Register.h"

namespace filtering {
namespace {

struct TextCase {
    const char* name;
    // A plain function pointer, so the lambdas in the table may capture nothing. The builder runs
    // inside the test body, not while the table is set up.
    std::string (*build)();
    std::string_view expected;

    // GoogleTest finds this by argument-dependent lookup and prints the case name in place of the
    // raw bytes of the struct.
    friend void PrintTo(const TextCase& c, std::ostream* os) { *os << c.name; }
};

class FilterTextTest : public testing::TestWithParam<TextCase> {};

TEST_P(FilterTextTest, IsBuiltCharacterForCharacter) {
    EXPECT_EQ(GetParam().build(), GetParam().expected);
}

// The quote cases show doubling inside the outer quotes: O'Neil's has two quotes and becomes
// 'O''Neil''s'. The entry # joins 29 exclusions with "and", one for each letter a to z and three
// for the umlauts. Only the capitals A, O and U bring in a second pattern; a small a gives the
// single condition Titel = 'a*'.
INSTANTIATE_TEST_SUITE_P(
    Cases, FilterTextTest,
    testing::Values(
        TextCase{"QuoteAloneIsDoubledInsideQuotes", [] { return QuoteFilterConstant("'"); }, "''''"},
        TextCase{"GeneralComparesWithTheEmptyConstant", [] { return GeneralFilter(); }, "Speziell = ''"},
        TextCase{"CategoryDoublesQuotes", [] { return CategoryFilter("O'Neil's"); }, "Speziell = 'O''Neil''s'"},
        TextCase{"CategoryKeepsBlanksAndUmlauts", [] { return CategoryFilter(" Öffentlichkeit "); },
                 "Speziell = ' Öffentlichkeit '"},
        TextCase{"CategoryStarGoesInUnchanged", [] { return CategoryFilter("Bau*"); }, "Speziell = 'Bau*'"},
        TextCase{"DateIsQuotedText", [] { return DateFilter("01.02.2005"); }, "Datum = '01.02.2005'"},
        TextCase{"HashExcludesEveryLetterAndUmlaut", [] { return TitleInitialFilter("#"); },
                 "Titel <> 'a*' and Titel <> 'b*' and Titel <> 'c*' and Titel <> 'd*' and Titel <> 'e*' and "
                 "Titel <> 'f*' and Titel <> 'g*' and Titel <> 'h*' and Titel <> 'i*' and Titel <> 'j*' and "
                 "Titel <> 'k*' and Titel <> 'l*' and Titel <> 'm*' and Titel <> 'n*' and Titel <> 'o*' and "
                 "Titel <> 'p*' and Titel <> 'q*' and Titel <> 'r*' and Titel <> 's*' and Titel <> 't*' and "
                 "Titel <> 'u*' and Titel <> 'v*' and Titel <> 'w*' and Titel <> 'x*' and Titel <> 'y*' and "
                 "Titel <> 'z*' and Titel <> 'ä*' and Titel <> 'ö*' and Titel <> 'ü*'"},
        TextCase{"AAddsAUmlaut", [] { return TitleInitialFilter("A"); }, "Titel = 'A*' or Titel = 'Ä*'"},
        TextCase{"OAddsOUmlaut", [] { return TitleInitialFilter("O"); }, "Titel = 'O*' or Titel = 'Ö*'"},
        TextCase{"UAddsUUmlaut", [] { return TitleInitialFilter("U"); }, "Titel = 'U*' or Titel = 'Ü*'"},
        TextCase{"OtherLetterStandsAlone", [] { return TitleInitialFilter("B"); }, "Titel = 'B*'"},
        TextCase{"OtherEntryGivesItsFirstCharacterWhole", [] { return TitleInitialFilter("Ärger"); }, "Titel = 'Ä*'"},
        TextCase{"LowerCaseAIsNotTheUmlautEntry", [] { return TitleInitialFilter("a"); }, "Titel = 'a*'"},
        TextCase{"KeywordKeepsItsLeadingBlank", [] { return KeywordFilter(" Finanzen"); },
                 "Stichworte like '% Finanzen%'"},
        TextCase{"KeywordQuotedTogetherWithPercents", [] { return KeywordFilter("it's"); },
                 "Stichworte like '%it''s%'"},
        TextCase{"SearchRepeatsThePatternForThreeFields", [] { return SearchFilter("O'Neil"); },
                 "Titel like '%O''Neil%' or Stichworte like '%O''Neil%' or Beschreibung like '%O''Neil%'"},
        TextCase{"EmptySearchGivesBarePercents", [] { return SearchFilter(""); },
                 "Titel like '%%' or Stichworte like '%%' or Beschreibung like '%%'"}),
    [](const testing::TestParamInfo<TextCase>& info) { return std::string(info.param.name); });

// Which records of a small register each text lets through, by title.
struct ViewCase {
    const char* name;
    std::string (*build)();
    // Listed in register order, because the comparison is by position as well as by content.
    std::vector<std::string> titles;

    friend void PrintTo(const ViewCase& c, std::ostream* os) { *os << c.name; }
};

class FilterViewTest : public testing::TestWithParam<ViewCase> {
protected:
    static void SetUpTestSuite() {
        reg::RegisterImage image;
        auto add = [&](std::optional<std::string> speziell, std::optional<platform::Date> datum,
                       std::optional<std::string> titel, std::optional<std::string> stichworte,
                       std::optional<std::string> beschreibung) {
            // Taken before the record is appended, so the ids run from 1 to 8 in the order of the
            // calls below.
            const auto id = static_cast<std::int32_t>(image.records.size() + 1);
            image.records.push_back(
                {id, std::move(speziell), datum, std::move(titel), std::move(stichworte), std::move(beschreibung)});
        };
        // The category here is present but empty, which is what GeneralFilter compares with. The
        // blank before Finanzen in the keywords matters too: the search for " Finanzen" finds this
        // record and not the next one, whose list begins with that word.
        add(std::string(), platform::Date::FromYmd(2005, 2, 1), "Abfall", "Bau, Finanzen", std::nullopt);
        // The name stands in capitals and only in the description, so a search for O'Neil must
        // ignore case and reach the third field to find it.
        add("Finanzen", platform::Date::FromYmd(2005, 2, 1), "apfel", "Finanzen, Bau", "Bericht von O'NEIL");
        add("finanzen", platform::Date::FromYmd(2004, 3, 15), "Ärger", "Neubau", std::nullopt);
        add("FINANZEN", std::nullopt, "ärger", std::nullopt, std::nullopt);
        add("Bauamt", platform::Date::FromYmd(2004, 3, 15), "2005 Haushalt", std::nullopt, std::nullopt);
        // The title begins with ß, which is none of the 29 excluded initials, so the entry # lets
        // this record through.
        add("Bau", std::nullopt, "ßtest", "o'neil", std::nullopt);
        add("Sport", std::nullopt, "Übung", std::nullopt, std::nullopt);
        // The program always writes title and category, so an untitled record holds the empty text.
        add(std::string(), std::nullopt, std::string(), std::nullopt, std::nullopt);
        // One above the highest id given out, since the eight records hold 1 to 8.
        image.autoIncValue = 9;
        // The register is built on the locale services, so they are created first and deleted
        // last.
        FLocale = new platform::LocaleServices("de_DE");
        FRegister = new reg::Register(*FLocale);
        FRegister->Open(std::move(image));
    }
    static void TearDownTestSuite() {
        delete FRegister;
        delete FLocale;
    }

    static std::vector<std::string> TitlesInView() {
        std::vector<std::string> titles;
        // Positions count from 1 up to and including RecordCount, which covers just the records in
        // view while filtering is on.
        for (int position = 1; position <= FRegister->RecordCount(); ++position) {
            titles.push_back(FRegister->RecordAt(position)->Titel.value_or("<no value>"));
        }
        return titles;
    }

    // Static because the suite setup is static and GoogleTest makes a new fixture object for each
    // case.
    static inline platform::LocaleServices* FLocale = nullptr;
    static inline reg::Register* FRegister = nullptr;
};

TEST_P(FilterViewTest, LetsThroughTheseRecords) {
    // After the first case filtering is already on, so a new text must also take effect on a
    // register that is being filtered.
    FRegister->SetFilter(GetParam().build());
    FRegister->SetFiltered(true);
    EXPECT_THAT(TitlesInView(), testing::ElementsAreArray(GetParam().titles));
}

// Matching ignores case: the entry A gives 'A*' or 'Ä*' and finds Abfall, apfel, Ärger and ärger.
// The star may stand for nothing, so 'Bau*' finds both Bauamt and Bau. The keyword Bau is also
// found inside Neubau. The empty search gives '%%' on the title, which even the empty title
// matches, so all eight records stay in view.
INSTANTIATE_TEST_SUITE_P(
    Cases, FilterViewTest,
    testing::Values(
        ViewCase{"GeneralShowsEmptyCategoriesOnly", [] { return GeneralFilter(); }, {"Abfall", ""}},
        ViewCase{"CategoryIgnoresCase", [] { return CategoryFilter("Finanzen"); }, {"apfel", "Ärger", "ärger"}},
        ViewCase{
            "CategoryTrailingStarMatchesPrefix", [] { return CategoryFilter("Bau*"); }, {"2005 Haushalt", "ßtest"}},
        ViewCase{"DateShowsThatDay", [] { return DateFilter("15.03.2004"); }, {"Ärger", "2005 Haushalt"}},
        ViewCase{"HashShowsTitlesWithoutLeadingLetter",
                 [] { return TitleInitialFilter("#"); },
                 {"2005 Haushalt", "ßtest", ""}},
        ViewCase{"AShowsBothCasesAndTheUmlaut",
                 [] { return TitleInitialFilter("A"); },
                 {"Abfall", "apfel", "Ärger", "ärger"}},
        ViewCase{"UShowsTheUmlaut", [] { return TitleInitialFilter("U"); }, {"Übung"}},
        ViewCase{"UnusedInitialShowsNothing", [] { return TitleInitialFilter("Q"); }, {}},
        ViewCase{"KeywordMatchesInsideAWord", [] { return KeywordFilter("Bau"); }, {"Abfall", "apfel", "Ärger"}},
        ViewCase{"KeywordLeadingBlankMustMatch", [] { return KeywordFilter(" Finanzen"); }, {"Abfall"}},
        ViewCase{"SearchWithQuoteFindsAnyCaseInAnyField", [] { return SearchFilter("O'Neil"); }, {"apfel", "ßtest"}},
        ViewCase{"EmptySearchShowsEveryRecord",
                 [] { return SearchFilter(""); },
                 {"Abfall", "apfel", "Ärger", "ärger", "2005 Haushalt", "ßtest", "Übung", ""}}),
    [](const testing::TestParamInfo<ViewCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace filtering
