/*
 * Checks the date, category and keyword lists drawn from a register, first on small hand-made
 * inputs and then against LiteralChoiceLists, a plain quadratic reference. The reference walks the
 * register with its cursor, collects the field texts and builds each list by linear search and
 * exchange sort. Later tests keep one ChoiceListBuilder through edits, reloads and a change of
 * locale, and compare each result with lists computed from scratch, so that anything stale in the
 * builder shows as a difference. The random generators have fixed seeds, so a reported round
 * number can be reached again.
 */
#include "filtering/ChoiceLists.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <random>
#include <string>

#include "filtering/SelectionSort.h"
#include "filtering/SplitText.h"
#include "tests/support/GermanLocale.h"

namespace filtering {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;
using testing::UnorderedElementsAre;

// A reference to the callable itself, so each use has to call it: Locale().
constexpr auto& Locale = testing_support::GermanLocale;

platform::Date Day(int year, int month, int day) {
    // FromYmd's result is dereferenced without a check, so callers must pass days that exist. The
    // random callers keep to day 1 or to 1 + i % 28.
    return *platform::Date::FromYmd(year, month, day);
}

// The routine as written: linear duplicate search and selection sort over the texts that
// walking the register position by position reads.
class LiteralChoiceLists {
public:
    // Changes the register it reads: afterwards filtering is off and the cursor stands on the last
    // record. A test that looks at either has to do so before building this.
    explicit LiteralChoiceLists(reg::Register& cds1) {
        // With the filter off, RecordCount and the positions cover the whole register and not just
        // the matching records.
        cds1.SetFiltered(false);
        for (int position = 1; position <= cds1.RecordCount(); ++position) {
            cds1.SetRecNo(position);
            dateTexts.push_back(cds1.FieldValues("Datum"));
            categoryTexts.push_back(cds1.FieldValues("Speziell"));
            keywordTexts.push_back(cds1.FieldValues("Stichworte"));
        }
        for (const std::string& text : dateTexts) {
            // Dates and categories count as repeats only when the texts are equal byte for byte,
            // so "Bau" and "bau" would both stay.
            AddUnless(lists.dates, text, [&](const std::string& entry) { return entry == text; });
        }
        // Compares parsed days because the texts start with the day: as text, "15.03.2003" would
        // beat the later "01.02.2004". Dereferencing ParseDate relies on AddUnless having kept the
        // empty texts out.
        SelectionSort(lists.dates, [](const std::string& a, const std::string& b) {
            return *Locale().ParseDate(a) > *Locale().ParseDate(b);
        });
        for (const std::string& text : categoryTexts) {
            AddUnless(lists.categories, text, [&](const std::string& entry) { return entry == text; });
        }
        SelectionSort(lists.categories, ByCollation);
        for (const std::string& text : keywordTexts) {
            for (const std::string& piece : SplitText(",", text, 0)) {
                // Folding decides only whether a piece is a repeat. The piece is stored as it was
                // spelt, blanks included, so the first spelling in record order wins.
                AddUnless(lists.keywords, piece,
                          [&](const std::string& entry) { return Lower(entry) == Lower(piece); });
            }
        }
        SelectionSort(lists.keywords, ByCollation);
    }

    // The raw texts in record order, repeats and empty ones included. They are public so that a
    // test can feed the Distinct functions exactly what the reference worked from.
    std::vector<std::string> dateTexts, categoryTexts, keywordTexts;
    ChoiceLists lists;

private:
    // A strict order: texts that collate alike give false both ways, and the sort below then
    // leaves its pick on the earlier one.
    static bool ByCollation(const std::string& a, const std::string& b) { return Locale().Compare(a, b) < 0; }

    // Folds the bytes A to Z and passes everything else through, the bytes of umlauts included.
    // "ÖL" thus becomes "Öl" and matches that spelling, while "öl" stays a keyword of its own.
    static std::string Lower(std::string text) {
        for (char& c : text) {
            if (c >= 'A' && c <= 'Z') {
                c = static_cast<char>(c - 'A' + 'a');
            }
        }
        return text;
    }

    // The predicate is given each entry already stored and says whether it equals the new text.
    // Empty texts are refused here, so none of the three lists can hold one.
    template <class Same>
    static void AddUnless(std::vector<std::string>& entries, const std::string& text, Same same) {
        if (!text.empty() && std::none_of(entries.begin(), entries.end(), same)) {
            entries.push_back(text);
        }
    }

    // Not a stable sort, and the tests depend on that: the order of equal entries is whatever the
    // exchanges leave, so a stable sort in its place would give other lists.
    template <class Beats>
    static void SelectionSort(std::vector<std::string>& entries, Beats beats) {
        // Written as j + 1 < size() because size() - 1 would wrap around on an empty list.
        for (std::size_t j = 0; j + 1 < entries.size(); ++j) {
            std::size_t pick = j;
            for (std::size_t k = j + 1; k < entries.size(); ++k) {
                if (beats(entries[k], entries[pick])) {
                    pick = k;
                }
            }
            // The displaced entry jumps to the pick's old place, past everything in between. This
            // is the step that can put an entry behind its equal.
            std::swap(entries[j], entries[pick]);
        }
    }
};

TEST(DistinctDatesTest, NewestDayFirstWithoutRepeatsOrEmptyTexts) {
    EXPECT_THAT(DistinctDatesNewestFirst({"01.02.2004", "15.03.2003", "", "01.02.2004", "20.12.2004"}, Locale()),
                ElementsAre("20.12.2004", "01.02.2004", "15.03.2003"));
}

TEST(DistinctCategoriesTest, BothSpellingsStayAndTheExchangePutsLowerCaseFirst) {
    // The distinct texts in order of appearance are Finanzen, finanzen, Bau. The first exchange
    // swaps Bau with Finanzen, giving Bau, finanzen, Finanzen; the last two collate alike, so no
    // later step turns them round.
    EXPECT_THAT(DistinctCategories({"Finanzen", "", "finanzen", "Bau", "Finanzen"}, Locale()),
                ElementsAre("Bau", "finanzen", "Finanzen"));
}

TEST(DistinctKeywordsTest, FirstSpellingOfALetterCaseVariantIsKeptWithItsBlanks) {
    // "bau" is dropped as a repeat of "Bau", but " Finanzen" and "Finanzen" differ by the leading
    // blank and both stay.
    EXPECT_THAT(DistinctKeywords({"Bau, Finanzen", "bau,Finanzen"}, Locale()),
                UnorderedElementsAre("Bau", " Finanzen", "Finanzen"));
}

TEST(DistinctKeywordsTest, UmlautsAreNotFolded) {
    // "ÖL" folds to "Öl" by its L alone and is dropped; "öl" differs in the umlaut and stays.
    EXPECT_THAT(DistinctKeywords({"Öl,öl", "ÖL"}, Locale()), UnorderedElementsAre("Öl", "öl"));
}

TEST(DistinctKeywordsTest, EmptyPiecesAndTextsAddNothing) {
    EXPECT_THAT(DistinctKeywords({"Bau,,Finanzen,", "", ","}, Locale()), ElementsAre("Bau", "Finanzen"));
}

class ChoiceListsRegisterTest : public testing::Test {
protected:
    void SetUp() override {
        reg::RegisterImage image;
        auto add = [&](std::optional<std::string> speziell, std::optional<platform::Date> datum,
                       std::optional<std::string> stichworte) {
            // Taken before the record is added, so the IDs run from 1 in the order of the calls.
            const auto id = static_cast<std::int32_t>(image.records.size() + 1);
            image.records.push_back({.ID = id,
                                     .Speziell = std::move(speziell),
                                     .Datum = datum,
                                     .Titel = "Titel " + std::to_string(id),
                                     .Stichworte = std::move(stichworte),
                                     .Beschreibung = std::nullopt});
        };
        // Between them the five records leave out category, keywords and date once each, repeat
        // 01.02.2004 and spell one category in two ways.
        add("Finanzen", Day(2004, 2, 1), "Bau, Finanzen");
        add(std::nullopt, Day(2003, 3, 15), "bau,Finanzen");
        add("finanzen", Day(2004, 2, 1), std::nullopt);
        add("Bau", Day(2004, 12, 20), "Bau,,Finanzen,");
        add("Bau", std::nullopt, "Öl,öl");
        // One above the highest ID in use, as in the other images built here.
        image.autoIncValue = 6;
        FRegister.Open(std::move(image));
    }

    reg::Register FRegister{Locale()};
};

TEST_F(ChoiceListsRegisterTest, ListsComeFromTheWholeRegisterAndTheFilterStays) {
    // Matches records 4 and 5 only. Lists drawn from the filtered view would lack two of the three
    // dates, so the expectations below fail if the filter is not lifted while collecting.
    FRegister.SetFilter("Speziell = 'Bau'");
    FRegister.SetFiltered(true);
    FRegister.SetRecNo(2);

    const ChoiceLists lists = CollectChoiceLists(FRegister, Locale());

    EXPECT_THAT(lists.dates, ElementsAre("20.12.2004", "01.02.2004", "15.03.2003"));
    EXPECT_THAT(lists.categories, ElementsAre("Bau", "finanzen", "Finanzen"));
    EXPECT_THAT(lists.keywords, UnorderedElementsAre("Bau", " Finanzen", "Finanzen", "Öl", "öl"));
    EXPECT_TRUE(FRegister.Filtered());
    EXPECT_EQ(FRegister.Filter(), "Speziell = 'Bau'");
    // Two records are counted only if the filter is in force again; the whole register has five.
    EXPECT_EQ(FRegister.RecordCount(), 2);
    EXPECT_EQ(FRegister.RecNo(), 2);
}

TEST_F(ChoiceListsRegisterTest, FilteringIsOnAfterwardsAndThePositionRestoredByNumber) {
    FRegister.SetRecNo(3);

    CollectChoiceLists(FRegister, Locale());

    EXPECT_TRUE(FRegister.Filtered());
    // Filtering was never switched on here, yet it is on afterwards. With no filter expression
    // set, all five records still count.
    EXPECT_EQ(FRegister.RecordCount(), 5);
    EXPECT_EQ(FRegister.RecNo(), 3);
}

TEST(ChoiceListsEmptyRegisterTest, GivesThreeEmptyLists) {
    reg::Register cds1(Locale());
    const ChoiceLists lists = CollectChoiceLists(cds1, Locale());
    EXPECT_THAT(lists.dates, IsEmpty());
    EXPECT_THAT(lists.categories, IsEmpty());
    EXPECT_THAT(lists.keywords, IsEmpty());
}

TEST(ChoiceListsLiteralTest, MatchesTheLiteralRoutineOnRandomRegisters) {
    // Spellings that collate alike, differ only in A-Z case, carry blanks or umlauts.
    const std::vector<std::string> words = {"Bau",     "bau",   "BAU",   " Bau",     "Bau ",     "Öl",     "öl",
                                            "ÖL",      "Ärger", "ärger", "Finanzen", "finanzen", "Straße", "STRASSE",
                                            "strasse", "Zoo",   "zoo",   "a-b",      "ab",       "Ab",     ""};
    std::mt19937 random(4242);
    // The first three checks of a round run the Distinct functions on the reference's own texts,
    // the last three read the register. If only the latter fail, look at the collecting and not at
    // the duplicate search or the sort.
    for (int round = 0; round < 40; ++round) {
        reg::RegisterImage image;
        const int count = 1 + static_cast<int>(random() % 60);
        for (int i = 0; i < count; ++i) {
            std::string keywords;
            // Draws up to five words. A comma follows each word but the last, and the last one in
            // about a quarter of the cases; together with the empty word this yields leading,
            // doubled and trailing commas.
            for (unsigned piece = random() % 6; piece > 0; --piece) {
                keywords += words[random() % words.size()];
                if (piece > 1 || random() % 4 == 0) {
                    keywords += ',';
                }
            }
            reg::Record record;
            record.ID = i + 1;
            if (random() % 5 != 0) {
                // Three years by two months give at most six different days, so larger registers
                // are full of repeated dates.
                record.Datum = Day(2000 + static_cast<int>(random() % 3), 1 + static_cast<int>(random() % 2), 1);
            }
            record.Speziell = words[random() % words.size()];
            record.Stichworte = keywords;
            image.records.push_back(record);
        }
        image.autoIncValue = count + 1;
        reg::Register cds1(Locale());
        cds1.Open(image);

        const LiteralChoiceLists literal(cds1);
        ASSERT_EQ(DistinctDatesNewestFirst(literal.dateTexts, Locale()), literal.lists.dates) << "round " << round;
        ASSERT_EQ(DistinctCategories(literal.categoryTexts, Locale()), literal.lists.categories) << "round " << round;
        ASSERT_EQ(DistinctKeywords(literal.keywordTexts, Locale()), literal.lists.keywords) << "round " << round;

        const ChoiceLists collected = CollectChoiceLists(cds1, Locale());
        ASSERT_EQ(collected.dates, literal.lists.dates) << "round " << round;
        ASSERT_EQ(collected.categories, literal.lists.categories) << "round " << round;
        ASSERT_EQ(collected.keywords, literal.lists.keywords) << "round " << round;
    }
}

// Spellings that collate alike, differ only in A-Z case, carry blanks or umlauts.
const std::vector<std::string> kTrickyWords = {"Bau",     "bau",   "BAU",   " Bau",     "Bau ",     "Öl",     "öl",
                                               "ÖL",      "Ärger", "ärger", "Finanzen", "finanzen", "Straße", "STRASSE",
                                               "strasse", "Zoo",   "zoo",   "a-b",      "ab",       "Ab",     ""};

// Takes a varying number of draws from the caller's generator, so one call more or less changes
// every later random value in that test.
std::string RandomKeywords(std::mt19937& random, const std::vector<std::string>& words) {
    std::string keywords;
    for (unsigned piece = random() % 6; piece > 0; --piece) {
        keywords += words[random() % words.size()];
        if (piece > 1 || random() % 4 == 0) {
            keywords += ',';
        }
    }
    return keywords;
}

// A failed ASSERT leaves only this helper, and the calling test carries on with its next round.
// The round number in the message tells the failures apart.
void ExpectSameLists(const ChoiceLists& actual, const ChoiceLists& expected, int round) {
    ASSERT_EQ(actual.dates, expected.dates) << "round " << round;
    ASSERT_EQ(actual.categories, expected.categories) << "round " << round;
    ASSERT_EQ(actual.keywords, expected.keywords) << "round " << round;
}

// A builder kept between calls, as the window keeps one, through the edits that move records to
// the end of the register, delete and add them.
TEST(ChoiceListBuilderTest, KeptBuilderMatchesTheLiteralRoutineThroughEdits) {
    std::mt19937 random(777);
    reg::RegisterImage image;
    for (int i = 0; i < 30; ++i) {
        reg::Record record;
        record.ID = i + 1;
        record.Datum = Day(2000 + static_cast<int>(random() % 3), 1 + static_cast<int>(random() % 3), 1);
        record.Speziell = kTrickyWords[random() % kTrickyWords.size()];
        record.Stichworte = RandomKeywords(random, kTrickyWords);
        image.records.push_back(record);
    }
    image.autoIncValue = 31;
    reg::Register cds1(Locale());
    cds1.Open(image);
    ChoiceListBuilder builder;
    for (int round = 0; round < 60; ++round) {
        const auto count = static_cast<unsigned>(cds1.RecordCount());
        if (count > 0) {
            cds1.SetRecNo(1 + static_cast<int>(random() % count));
        }
        // An empty register can only be appended to. Otherwise a quarter of the rounds delete, a
        // quarter append and half edit the record chosen above.
        switch (count > 0 ? random() % 4 : 1) {
            case 0:
                cds1.Delete();
                break;
            case 1:
                cds1.Append();
                cds1.SetFieldValues("Titel", "Neu");
                [[fallthrough]];
            default:
                // An append arrives here already in the Inserting state, so only the rounds that
                // change an existing record call Edit.
                if (cds1.State() != reg::RegisterState::Inserting) {
                    cds1.Edit();
                }
                cds1.SetFieldValues("Stichworte", RandomKeywords(random, kTrickyWords));
                cds1.SetFieldValues("Speziell", kTrickyWords[random() % kTrickyWords.size()]);
                if (random() % 5 != 0) {
                    // The day has one digit, so the "0" in front makes it two: 01.02.2001 to
                    // 09.02.2001.
                    cds1.SetFieldValues("Datum", "0" + std::to_string(1 + random() % 9) + ".02.2001");
                }
                cds1.Post();
                break;
        }
        // Collected before the reference runs, because that one turns filtering off and moves the
        // cursor. The next round's RecordCount therefore counts the whole register.
        const ChoiceLists kept = builder.Collect(cds1, Locale());
        ExpectSameLists(kept, LiteralChoiceLists(cds1).lists, round);
    }
}

// Texts come and go in numbers, so that the builder forgets those gone (here after each burst of
// new words); those that stay or come back are ordered as before, ties included: "Öl1" and "öl1"
// collate alike.
TEST(ChoiceListBuilderTest, TextsThatCameAndWentStillSortAsAFreshBuilderSortsThem) {
    std::mt19937 random(99);
    reg::Register cds1(Locale());
    ChoiceListBuilder builder;
    for (int round = 0; round < 15; ++round) {
        // Every third round, starting with round 0, is a burst: 100 records with ten new words
        // each. The rounds between add one word per record out of thirty that keep coming back.
        const bool burst = round % 3 == 0;
        reg::RegisterImage image;
        for (int i = 0; i < 100; ++i) {
            reg::Record record;
            record.ID = i + 1;
            // Each round has five years to itself, 1900 to 1904 and then 1905 to 1909, so no date
            // text of one round returns in another.
            record.Datum = Day(1900 + round * 5 + static_cast<int>(random() % 5), 1 + i % 12, 1 + i % 28);
            // Each number from 0 to 19 turns up five times a round in a randomly chosen spelling,
            // so the order in which the two spellings first appear varies between rounds.
            std::string keywords = (random() % 2 == 0 ? "Öl" : "öl") + std::to_string(i % 20);
            for (int piece = 0; piece < (burst ? 10 : 1); ++piece) {
                keywords += burst ? ",Wort" + std::to_string(round) + "-" + std::to_string(random() % 1000)
                                  : ",Fest" + std::to_string(random() % 30);
            }
            record.Speziell = "Bereich " + std::to_string(random() % 50);
            record.Stichworte = keywords;
            image.records.push_back(record);
        }
        image.autoIncValue = 101;
        cds1.Open(image);
        const ChoiceLists kept = builder.Collect(cds1, Locale());
        ExpectSameLists(kept, CollectChoiceLists(cds1, Locale()), round);
    }
}

// A register read from a file holds its texts in the load's arena, which goes with the last of its
// records; an edited record gets a block of its own, freed when it is edited again. Neither the
// kept builder nor a list it handed out (which a window's list model keeps) may read a text of a
// load or block that has gone: under the sanitizers that read fails the test.
TEST(ChoiceListBuilderTest, KeptBuilderAndHandedOutListsOutliveTheTextsTheyWereMadeFrom) {
    // Has to be a modifiable string, since mkdtemp writes the name it chose over the six X
    // characters.
    std::string folder = (std::filesystem::temp_directory_path() / "kolvaro-choice-lists-XXXXXX").string();
    ASSERT_NE(mkdtemp(folder.data()), nullptr);
    std::mt19937 random(2024);
    const auto randomImage = [&](int count) {
        reg::RegisterImage image;
        for (int i = 0; i < count; ++i) {
            reg::Record record;
            record.ID = i + 1;
            record.Datum = Day(2000 + static_cast<int>(random() % 4), 1 + static_cast<int>(random() % 12), 1);
            record.Titel = "Titel " + std::to_string(i);
            // The digit makes sure that no category is empty, even when the empty word is drawn.
            record.Speziell = kTrickyWords[random() % kTrickyWords.size()] + std::to_string(random() % 3);
            record.Stichworte = RandomKeywords(random, kTrickyWords) + ",Wort" + std::to_string(random() % 40);
            image.records.push_back(record);
        }
        image.autoIncValue = count + 1;
        return image;
    };
    // The register that writes the file is gone on return. Only the path is passed on, so the test
    // gets its texts by loading.
    const auto saved = [&](const std::string& name, int count) {
        reg::Register source(Locale());
        source.Open(randomImage(count));
        const std::string path = folder + "/" + name;
        source.SaveToFile(path);
        return path;
    };
    const std::string first = saved("first.xml", 40);
    const std::string second = saved("second.xml", 25);

    ChoiceListBuilder builder;
    int round = 0;
    const auto expectFresh = [&](reg::Register& cds1) {
        ExpectSameLists(builder.Collect(cds1, Locale()), CollectChoiceLists(cds1, Locale()), round++);
    };
    // The lists handed out after each step, with what they held then.
    std::vector<std::pair<SharedChoiceLists, ChoiceLists>> handedOut;
    const auto handOut = [&](reg::Register& cds1) {
        const SharedChoiceLists& lists = builder.Collect(cds1, Locale());
        // The second half is a plain ChoiceLists with strings of its own, so the check at the end
        // does not compare the shared lists with themselves.
        handedOut.emplace_back(lists, lists);
    };
    {
        // Declared in an inner block, while the builder and the handed-out lists stand outside it
        // and outlive the register.
        reg::Register cds1(Locale());
        cds1.LoadFromFile(first);
        handOut(cds1);
        for (int step = 0; step < 30; ++step) {
            // After an edit the record stands last: edited again, it frees the block the last edit
            // gave it.
            const auto count = static_cast<unsigned>(cds1.RecordCount());
            // Steps go in threes: edit a random record, edit the last one, delete a random one.
            // Ten deletions bring the 40 loaded records down to 30, so count never reaches zero
            // and the modulo is defined.
            cds1.SetRecNo(step % 3 == 1 ? static_cast<int>(count) : 1 + static_cast<int>(random() % count));
            // Called after the cursor is placed and before the record changes, while its old texts
            // can still be read. The edit test above never makes this call and expects matching
            // lists all the same.
            builder.NoteLeaving(cds1);
            if (step % 3 == 2) {
                cds1.Delete();
            } else {
                cds1.Edit();
                cds1.SetFieldValues("Stichworte", RandomKeywords(random, kTrickyWords) + ",Neu" + std::to_string(step));
                cds1.SetFieldValues("Speziell", kTrickyWords[random() % kTrickyWords.size()]);
                cds1.Post();
            }
            expectFresh(cds1);
            handOut(cds1);
        }
        cds1.Append();
        cds1.SetFieldValues("Titel", "Neu");
        cds1.SetFieldValues("Stichworte", "Zuletzt");
        cds1.Post();
        expectFresh(cds1);
        // Another file: the first load's texts go.
        cds1.LoadFromFile(second);
        expectFresh(cds1);
        handOut(cds1);
        // As after a replay of the journal, the records in memory replace the load.
        cds1.Open(randomImage(10));
        expectFresh(cds1);
    }
    // The register and both loads are gone; the lists handed out stay as they were.
    for (const auto& [lists, asThen] : handedOut) {
        // The checks against fresh lists used the numbers 0 to 32, so a failure from 33 on
        // concerns a list handed out earlier.
        ExpectSameLists(lists, asThen, round++);
    }
    // Still reached after a failed comparison, since those assertions end only ExpectSameLists.
    std::filesystem::remove_all(folder);
}

TEST(ChoiceListBuilderTest, AnotherLocaleStartsAfresh) {
    const platform::LocaleServices swedish("sv_SE");
    reg::RegisterImage image;
    image.records = {{.ID = 1,
                      .Speziell = "Öl",
                      .Datum = Day(2004, 2, 1),
                      .Titel = "Eins",
                      .Stichworte = "Zoo,Öl,Ärger,ab",
                      .Beschreibung = std::nullopt},
                     {.ID = 2,
                      .Speziell = "Zoo",
                      .Datum = Day(2003, 12, 20),
                      .Titel = "Zwei",
                      .Stichworte = "Bau",
                      .Beschreibung = std::nullopt}};
    image.autoIncValue = 3;
    reg::Register cds1(Locale());
    cds1.Open(image);
    ChoiceListBuilder builder;
    ExpectSameLists(builder.Collect(cds1, Locale()), CollectChoiceLists(cds1, Locale()), 0);
    // The register is the same as in the German call, so only the locale tells the builder that
    // its order no longer holds. German order would be ab, Ärger, Bau, Öl, Zoo.
    const ChoiceLists inSwedish = builder.Collect(cds1, swedish);
    ExpectSameLists(inSwedish, CollectChoiceLists(cds1, swedish), 1);
    // Swedish puts Ä and Ö after Z.
    EXPECT_THAT(inSwedish.keywords, ElementsAre("ab", "Bau", "Zoo", "Ärger", "Öl"));
}

}  // namespace
}  // namespace filtering
