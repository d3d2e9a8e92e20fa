/*
 * Checks that the generated registers and the reference implementations used for benchmarking
 * agree with the program's own code. The generator's output is tested for its shape and for
 * surviving a round trip through both file encodings. The register's filters are then compared
 * with SQL counts over the same records, and the choice lists with a literal algorithm. Last, a
 * long random run of commands compares the lists a builder updates step by step with lists
 * collected afresh. Most tests share one image that is built on first use and must stay unchanged.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "bench/LiteralChoiceLists.h"
#include "bench/RegisterGenerator.h"
#include "bench/SqlitePeer.h"
#include "filtering/ChoiceLists.h"
#include "filtering/FilterTexts.h"
#include "platform/LocaleServices.h"
#include "register/DataPacket.h"
#include "register/Register.h"

namespace bench {
namespace {

constexpr int kRecords = 2000;

// Built on the first call and kept for the whole process, so every test that opens it or loads it
// into SQLite sees identical records.
const reg::RegisterImage& TestImage() {
    static const reg::RegisterImage image = GenerateRegister(kRecords);
    return image;
}

const platform::LocaleServices& Locale() {
    static const platform::LocaleServices locale("de_DE");
    return locale;
}

// Counts the bytes that do not continue a UTF-8 sequence, since the limits below are in
// characters: "ß" is the two bytes C3 9F, of which only C3 counts.
std::size_t Characters(std::string_view text) {
    return static_cast<std::size_t>(
        std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

// A-Z and the umlauts, enough to tell the generator's categories apart from their spellings.
std::string Lower(std::string text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        auto& c = reinterpret_cast<unsigned char&>(text[i]);
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<unsigned char>(c - 'A' + 'a');
        } else if (c == 0xC3 && i + 1 < text.size()) {
            // Takes the second byte of the pair along, so the loop does not look at it again. Ä is
            // C3 84 and becomes C3 A4, ä; Ö and Ü move by the same 0x20.
            auto& next = reinterpret_cast<unsigned char&>(text[++i]);
            if (next == 0x84 || next == 0x96 || next == 0x9C) {
                next = static_cast<unsigned char>(next + 0x20);
            }
        }
    }
    return text;
}

TEST(RegisterGenerator, SameSeedGivesTheSameRegisterAndAnotherSeedAnother) {
    EXPECT_EQ(GenerateRegister(300, 7), GenerateRegister(300, 7));
    // Both calls must yield equal images, or figures from separate benchmark runs would rest on
    // different data.
    EXPECT_NE(GenerateRegister(300, 7), GenerateRegister(300, 8));
}

TEST(RegisterGenerator, RecordsHaveTheShapeTheBenchmarksAssume) {
    const auto& records = TestImage().records;
    ASSERT_EQ(records.size(), static_cast<std::size_t>(kRecords));
    int general = 0, undated = 0, digitTitles = 0, sharpSTitles = 0, blankKeywords = 0, multiLine = 0;
    std::set<std::string> categories;
    std::set<std::int32_t> ids;
    for (const reg::Record& record : records) {
        ids.insert(record.ID);
        // The next automatic value has to lie above every ID already given out.
        EXPECT_LT(record.ID, TestImage().autoIncValue);
        // Fatal, because the lines below dereference both fields without a further check.
        ASSERT_TRUE(record.Speziell && record.Titel);
        EXPECT_LE(Characters(*record.Speziell), static_cast<std::size_t>(reg::WidthOf(reg::Field::Speziell)));
        if (record.Speziell->empty()) {
            ++general;
        } else {
            // Folded to lower case first, so that two spellings of one category count once in the
            // limits at the end.
            categories.insert(Lower(std::string(*record.Speziell)));
        }
        if (!record.Datum) {
            ++undated;
        } else {
            EXPECT_GE(record.Datum->Year(), 1985);
            EXPECT_LE(record.Datum->Year(), 2024);
        }
        const std::size_t titleLength = Characters(*record.Titel);
        EXPECT_GE(titleLength, 10u) << *record.Titel;
        EXPECT_LE(titleLength, 50u) << *record.Titel;
        digitTitles += (*record.Titel)[0] >= '0' && (*record.Titel)[0] <= '9';
        sharpSTitles += record.Titel->starts_with("ß");
        if (record.Stichworte) {
            EXPECT_LE(Characters(*record.Stichworte), static_cast<std::size_t>(reg::WidthOf(reg::Field::Stichworte)));
            blankKeywords += record.Stichworte->find(", ") != std::string::npos;
        }
        if (record.Beschreibung) {
            EXPECT_LE(Characters(*record.Beschreibung), 2000u);
            multiLine += record.Beschreibung->find("\r\n") != std::string::npos;
            // Every line break is CR LF.
            for (std::size_t at = record.Beschreibung->find('\n'); at != std::string::npos;
                 at = record.Beschreibung->find('\n', at + 1)) {
                // Testing `at > 0` first keeps the look back inside the text when the break is its
                // very first byte.
                ASSERT_TRUE(at > 0 && (*record.Beschreibung)[at - 1] == '\r');
            }
        }
    }
    EXPECT_EQ(ids.size(), records.size()) << "IDs must be unique";
    // With 2000 records this allows 400 to 600 without a category.
    EXPECT_NEAR(general, kRecords / 4, kRecords / 20);
    EXPECT_GT(undated, 0);
    EXPECT_GT(digitTitles, 0);
    EXPECT_GT(sharpSTitles, 0);
    EXPECT_GT(blankKeywords, 0);
    // More than half of all records, so over 1000, need a description with a line break.
    EXPECT_GT(multiLine, kRecords / 2);
    EXPECT_GT(categories.size(), 150u);
    EXPECT_LE(categories.size(), 300u);
}

TEST(RegisterGenerator, Windows1252HasOneBytePerCharacter) {
    // The expected literal is split after \xDF because a hex escape takes in every hex digit that
    // follows, and the "e" would become part of it.
    EXPECT_EQ(Utf8ToWindows1252("Grüße – 5 € „x“ ß"),
              "Gr\xFC\xDF"
              "e \x96 5 \x80 \x84x\x93 \xDF");
    // The first two bytes of a three-byte sequence: incomplete input must throw instead of giving
    // a partial result.
    EXPECT_THROW(Utf8ToWindows1252("\xE2\x82"), std::invalid_argument);
    // Well-formed UTF-8, but a character for which Windows-1252 has no byte.
    EXPECT_THROW(Utf8ToWindows1252("\xE4\xB8\xAD"), std::invalid_argument);  // 中
}

TEST(RegisterGenerator, OlderFormLosesTheEncodingDeclarationOnly) {
    // The ä also shrinks to its single byte E4, while the standalone attribute stays.
    EXPECT_EQ(ToOlderDataPacket("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?><A B=\"ä\"/>"),
              "<?xml version=\"1.0\" standalone=\"yes\"?><A B=\"\xE4\"/>");
}

TEST(RegisterGenerator, BothFileFormsReadBackAsTheGeneratedRegister) {
    const reg::RegisterImage image = GenerateRegister(300);
    for (const FileEncoding encoding : {FileEncoding::Utf8, FileEncoding::Windows1252}) {
        const std::string bytes = RegisterFileBytes(image, encoding);
        EXPECT_EQ(reg::ReadDataPacket(bytes, "generated.xml"), image)
            << (encoding == FileEncoding::Utf8 ? "UTF-8" : "Windows-1252");
    }
}

// The parameter is an index into FilterCases, so each filter runs and reports as a test of its
// own.
class FilterAgreesWithSqlite : public testing::TestWithParam<std::size_t> {};

TEST_P(FilterAgreesWithSqlite, OnTheNumberOfRecords) {
    // at() throws for an index past the end, so a list that became too short fails here.
    const FilterCase filter = FilterCases(TestImage(), Locale()).at(GetParam());
    // Filled once and shared by all parameters that run in this process; the queries only read it.
    static SqlitePeer peer(TestImage());
    reg::Register cds1(Locale());
    cds1.Open(TestImage());
    cds1.SetFilter(filter.filterText);
    cds1.SetFiltered(true);
    SqlitePeer::Statement count(peer.Handle(), "SELECT count(*) FROM Register WHERE " + filter.sqlWhere);
    const std::int64_t expected = count.Scalar();
    // Were nothing selected, a register filter that wrongly matches no record would still agree.
    EXPECT_GT(expected, 0) << "the probe should select something";
    EXPECT_EQ(cds1.RecordCount(), expected) << filter.filterText;
    if (!filter.sqlIndexedCount.empty()) {
        // A second database, so that the count above runs without the added indexes and the two
        // query forms are checked independently.
        static SqlitePeer indexed(TestImage());
        // The comma expression lets a static initializer run AddIndexes exactly once, however many
        // parameters come through here.
        static const bool indexesBuilt = (indexed.AddIndexes(), true);
        ASSERT_TRUE(indexesBuilt);
        SqlitePeer::Statement indexedCount(indexed.Handle(), filter.sqlIndexedCount);
        EXPECT_EQ(indexedCount.Scalar(), expected) << filter.sqlIndexedCount;
    }
}

// The range excludes its end and gives 0 to 6; a further filter case would stay untested until the
// 7 is raised.
INSTANTIATE_TEST_SUITE_P(SevenFilters, FilterAgreesWithSqlite, testing::Range<std::size_t>(0, 7),
                         [](const testing::TestParamInfo<std::size_t>& info) {
                             // GoogleTest needs these names to be unique and made of letters,
                             // digits and underscores. It asks for them while registering the
                             // tests, so the image is generated before the first test runs.
                             return FilterCases(TestImage(), Locale()).at(info.param).name;
                         });

TEST(ChoiceLists, EqualTheLiteralAlgorithmEntryForEntry) {
    reg::Register literal(Locale());
    literal.Open(TestImage());
    // Both registers start at the same place away from the first record, so the position check at
    // the end can notice a collection that leaves the cursor elsewhere.
    literal.SetRecNo(1234);
    reg::Register fast(Locale());
    fast.Open(TestImage());
    fast.SetRecNo(1234);

    const filtering::ChoiceLists expected = CollectChoiceListsLiterally(literal, Locale());
    const filtering::ChoiceLists actual = filtering::CollectChoiceLists(fast, Locale());
    EXPECT_EQ(actual.dates, expected.dates);
    EXPECT_EQ(actual.categories, expected.categories);
    EXPECT_EQ(actual.keywords, expected.keywords);
    EXPECT_EQ(fast.RecNo(), literal.RecNo());
    EXPECT_EQ(fast.Filtered(), literal.Filtered());
}

// Random commands as the window runs them (an edit stored anew, a new record, a deletion, a
// filter, a note that the change then does not match), each followed by the builder's update from the noted record: the
// lists must equal a fresh collection every time, and the literal algorithm now and then. The values come from the
// generated register, with their case changed at times, so that a command often meets the spellings and the first uses
// of other records.
TEST(ChoiceLists, UpdatedFromEachCommandEqualAFreshCollectionAfterEveryCommand) {
    reg::Register cds1(Locale());
    cds1.Open(GenerateRegister(250, 11));
    // A copy taken before any command, so values of records deleted or edited later can still come
    // back.
    const std::vector<reg::Record> pool = cds1.AllRecords();
    // The fixed seed repeats the same commands on every run with the same standard library, so a
    // failing step can be reached again.
    std::mt19937 random(5);
    const auto below = [&](std::size_t limit) {
        // Gives 0 to limit - 1. A limit of 0 is treated as 1 and gives 0, since the distribution
        // needs a range that is not reversed.
        return std::uniform_int_distribution<std::size_t>(0, std::max<std::size_t>(limit, 1) - 1)(random);
    };
    const auto varied = [&](std::string text) {
        if (below(3) == 0 && !text.empty()) {
            text[0] = static_cast<char>(std::islower(static_cast<unsigned char>(text[0])) ? std::toupper(text[0])
                                                                                          : std::tolower(text[0]));
        }
        return text;
    };
    const auto writeFields = [&] {
        const reg::Record& from = pool[below(pool.size())];
        // A skipped date leaves the field as the open edit has it, so some edits keep their old
        // date.
        if (from.Datum && below(4) != 0) {
            cds1.SetFieldValues("Datum", Locale().FormatDate(*from.Datum));
        }
        cds1.SetFieldValues("Titel", "Titel");
        cds1.SetFieldValues("Speziell", below(5) == 0 ? std::string() : varied(from.Speziell.value_or("")));
        const reg::Record& other = pool[below(pool.size())];
        // Joins the keywords of two records, with and without a blank after the comma, which makes
        // combinations that no generated record need have.
        const std::string keywords =
            varied(from.Stichworte.value_or("")) + (below(2) == 0 ? "," : ", ") + varied(other.Stichworte.value_or(""));
        if (below(6) != 0) {
            cds1.SetFieldValues("Stichworte", keywords);
        }
    };

    filtering::ChoiceListBuilder builder;
    // The first collection gives the builder its starting state; the later ones are updates from
    // there.
    builder.Collect(cds1, Locale());
    for (int step = 0; step < 3000 && !testing::Test::HasFailure(); ++step) {
        SCOPED_TRACE("step " + std::to_string(step));
        const int count = cds1.RecordCount();
        // Of nine equally likely draws, three edit, two delete, and one each appends, filters,
        // changes a record other than the noted one, or changes nothing.
        switch (below(9)) {
            case 0:
            case 1:
            case 2:
                cds1.SetRecNo(static_cast<int>(below(static_cast<std::size_t>(count))) + 1);
                // Noted before Edit, while the record still has the values that the lists were
                // built from.
                builder.NoteLeaving(cds1);
                cds1.Edit();
                writeFields();
                cds1.Post();
                break;
            case 3:
                cds1.Append();
                builder.NoteLeaving(cds1);
                writeFields();
                cds1.Post();
                break;
            case 4:
            case 5:
                if (count > 0) {
                    cds1.SetRecNo(static_cast<int>(below(static_cast<std::size_t>(count))) + 1);
                    // The note has to precede Delete, after which the record can no longer be
                    // read.
                    builder.NoteLeaving(cds1);
                    cds1.Delete();
                }
                break;
            case 6: {
                const reg::Record& from = pool[below(pool.size())];
                // Half the time a category from the pool, otherwise an empty filter. Later record
                // numbers then count within whatever view this leaves.
                cds1.SetFilter(below(2) == 0 ? filtering::CategoryFilter(from.Speziell.value_or("")) : std::string());
                cds1.SetFiltered(true);
                break;
            }
            case 7:
                // Noted, then another record changed: mostly the one just before, which leaves
                // the noted record where the deleted one stood.
                if (count > 1) {
                    const int noted = static_cast<int>(below(static_cast<std::size_t>(count))) + 1;
                    // The second form steps 1 to count - 1 places onward and wraps round, so it
                    // never lands on the noted record: with five records and 4 noted it gives 5,
                    // 1, 2 or 3.
                    const int other =
                        noted > 1 && below(2) == 0
                            ? noted - 1
                            : (noted + static_cast<int>(below(static_cast<std::size_t>(count - 1)))) % count + 1;
                    cds1.SetRecNo(noted);
                    builder.NoteLeaving(cds1);
                    cds1.SetRecNo(other);
                    if (below(2) == 0) {
                        cds1.Delete();
                    } else {
                        cds1.Edit();
                        writeFields();
                        cds1.Post();
                    }
                }
                break;
            default:
                // Noted, then not changed after all.
                builder.NoteLeaving(cds1);
                // Only the cursor moves, so the builder has to cope with a note that no change
                // followed.
                cds1.SetRecNo(1);
                break;
        }
        // The builder collects after every command, so each update spans one command; the fresh
        // collection starts from nothing and serves as the reference.
        const filtering::ChoiceLists updated = builder.Collect(cds1, Locale());
        const filtering::ChoiceLists fresh = filtering::CollectChoiceLists(cds1, Locale());
        ASSERT_EQ(updated.dates, fresh.dates);
        ASSERT_EQ(updated.categories, fresh.categories);
        ASSERT_EQ(updated.keywords, fresh.keywords);
        // Runs at steps 0, 500 and so on up to 2500, six times in all, to tie the fresh collection
        // itself to the literal algorithm.
        if (step % 500 == 0) {
            const filtering::ChoiceLists literal = CollectChoiceListsLiterally(cds1, Locale());
            ASSERT_EQ(updated.categories, literal.categories);
            ASSERT_EQ(updated.keywords, literal.keywords);
            ASSERT_EQ(updated.dates, literal.dates);
        }
    }
}

}  // namespace
}  // namespace bench
