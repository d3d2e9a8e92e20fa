// The journal of applied changes: what a crash leaves of it is read up to the last whole entry,
// it replays to the register the commands left, and a running program's journal is not taken.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "register/JournalFile.h"
#include "register/JournalFormat.h"
#include "register/JournalReplay.h"
#include "tests/register/RecordBuilder.h"

namespace {

using reg::JournalEntry;
using reg::JournalEntryKind;
using regtest::Rec;

// The counter is also added to the time, so entries with different counters get different times:
// counter 14 gives a time ending in 14 and counter 15 one ending in 15.
JournalEntry Stored(const reg::Record& record, std::int32_t counter) {
    JournalEntry entry;
    entry.kind = JournalEntryKind::Stored;
    entry.timeNs = 1'767'225'600'000'000'000 + counter;
    entry.autoIncValue = counter;
    entry.record = record;
    return entry;
}

// Only the ID of the record is set; its other fields hold no value and the time keeps its default.
// The round trip compares whole entries, so these unset parts must read back as they were.
JournalEntry Deleted(std::int32_t id, std::int32_t counter) {
    JournalEntry entry;
    entry.kind = JournalEntryKind::Deleted;
    entry.autoIncValue = counter;
    entry.record.ID = id;
    return entry;
}

// Sets neither counter nor record. Replay must therefore take no counter from a note: the row
// NoteChangesNothing still expects 4 after one.
JournalEntry CopyNote(std::string path) {
    JournalEntry entry;
    entry.kind = JournalEntryKind::CopyNote;
    entry.copyPath = std::move(path);
    return entry;
}

// The bytes of the last number all differ, so one lost or swapped on the way through the encoding
// shows up in the comparison. The path has an umlaut for the same purpose. The file tests take
// only the version from here and build their own key.
const reg::JournalHeader kHeader{"/home/anna/Beschlüsse.xml",
                                 {platform::FileIdentity{.device = 2049,
                                                         .inode = 131'072,
                                                         .size = 5'120,
                                                         .modifiedSeconds = 1'767'225'600,
                                                         .modifiedNanoseconds = 123'456'789},
                                  0x0123456789ABCDEFULL}};

// Tests pick these by position, so their order matters: the last is the one cut and damaged, the
// first three are appended to files. Between them they hold fields without a value, an empty text,
// line breaks, quotes and umlauts.
const std::vector<JournalEntry> kEntries = {
    Stored(Rec(13).Speziell("Kasse").Datum(2026, 3, 1).Titel("Beiträge ändern").Stichworte("Geld, Beitrag"), 14),
    Stored(Rec(4).Titel("Nur ein Titel").Beschreibung("Zwei\r\nZeilen und ein \"ß\""), 14),
    Deleted(7, 14),
    Stored(Rec(14).Speziell("").Titel(std::string(50, 'x')), 15),
};

// Nothing stands between header and entries, so the length of a journal of the first n entries is
// also the offset at which the next entry starts.
std::string Journal(const std::vector<JournalEntry>& entries) {
    std::string bytes = reg::EncodeJournalHeader(kHeader);
    for (const JournalEntry& entry : entries) {
        bytes += reg::EncodeJournalEntry(entry);
    }
    return bytes;
}

TEST(JournalFormat, ReadsBackHeaderAndEveryKindOfEntry) {
    std::vector<JournalEntry> entries = kEntries;
    // The shared entries hold only stored and deleted records, so the third kind is added to a
    // copy here.
    entries.push_back(CopyNote("/home/anna/.local/state/kolvaro/unsaved/Beschlüsse-20260301-101500.xml"));
    const std::optional<reg::JournalContent> content = reg::DecodeJournal(Journal(entries));
    ASSERT_TRUE(content);
    EXPECT_EQ(content->header, kHeader);
    EXPECT_EQ(content->entries, entries);
    EXPECT_EQ(content->wholeLength, Journal(entries).size());
}

// A crash may stop the last write anywhere, and a torn sector may leave any byte of it wrong.
TEST(JournalFormat, LastEntryCutOrDamagedAtAnyByteLeavesTheWholeEntriesBeforeIt) {
    const std::string whole = Journal(kEntries);
    // Where the last entry begins: the length of the same journal without it.
    const std::size_t lastStart = Journal({kEntries.begin(), kEntries.end() - 1}).size();
    const std::vector<JournalEntry> before(kEntries.begin(), kEntries.end() - 1);
    // The first cut removes the last entry completely, the last cut only its final byte. The full
    // length is left out, because there the entry would be whole.
    for (std::size_t cut = lastStart; cut < whole.size(); ++cut) {
        const std::optional<reg::JournalContent> content = reg::DecodeJournal(whole.substr(0, cut));
        ASSERT_TRUE(content) << "cut at " << cut;
        EXPECT_EQ(content->entries, before) << "cut at " << cut;
        EXPECT_EQ(content->wholeLength, lastStart) << "cut at " << cut;

        std::string damaged = whole;
        // Flipping one bit changes the byte for certain. An "x" in the title becomes "X", which is
        // still a well-formed text, so checking lengths and structure alone would not notice it.
        damaged[cut] = static_cast<char>(damaged[cut] ^ 0x20);
        EXPECT_EQ(reg::DecodeJournal(damaged)->entries, before) << "byte " << cut << " damaged";
    }
}

TEST(JournalFormat, HeaderCutOffIsNoJournal) {
    const std::string header = reg::EncodeJournalHeader(kHeader);
    // Starts with empty input and stops one byte short of the full header.
    for (std::size_t cut = 0; cut < header.size(); ++cut) {
        EXPECT_FALSE(reg::DecodeJournal(header.substr(0, cut))) << "cut at " << cut;
    }
    EXPECT_FALSE(reg::DecodeJournal("<?xml version=\"1.0\"?><DATAPACKET/>"));
}

struct ReplayRow {
    // Becomes part of the test's name, so it must be unique and made of letters, digits or
    // underscores.
    const char* name;
    std::vector<JournalEntry> entries;
    std::vector<std::string> records;  // "ID Titel" of each record afterwards, in register order
    std::int32_t counter;
};

// GoogleTest finds this by argument type and prints the row's name in messages instead of its raw
// bytes.
void PrintTo(const ReplayRow& row, std::ostream* os) {
    *os << row.name;
}

class JournalReplay : public testing::TestWithParam<ReplayRow> {};

// Every row starts from the records 1, 2, 3 in this order, with the counter at 4.
TEST_P(JournalReplay, GivesTheRegisterTheCommandsLeft) {
    const reg::RegisterImage start{{Rec(1).Titel("Eins"), Rec(2).Titel("Zwei"), Rec(3).Titel("Drei")}, 4};
    const reg::RegisterImage replayed = reg::ReplayJournal(start, GetParam().entries);
    std::vector<std::string> records;
    for (const reg::Record& record : replayed.records) {
        records.push_back(std::to_string(record.ID) + " " + record.Titel.value_or("-"));
    }
    EXPECT_EQ(records, GetParam().records);
    EXPECT_EQ(replayed.autoIncValue, GetParam().counter);
}

// A stored record is taken out of its old place and put at the end. In
// RecordStoredTwiceIsThereOnceAsLastStored the order goes 1 2 3, then 1 3 2, then 1 2 3, then 1 3
// 2, with the texts last stored. Deleting a record never turns the counter back: 4 stored and
// deleted again leaves it at 5.
const ReplayRow kReplays[] = {
    {"NothingLeavesTheRegister", {}, {"1 Eins", "2 Zwei", "3 Drei"}, 4},
    {"NewRecordGoesToTheEnd", {Stored(Rec(4).Titel("Vier"), 5)}, {"1 Eins", "2 Zwei", "3 Drei", "4 Vier"}, 5},
    {"ChangedRecordGoesToTheEndWithItsNewFields",
     {Stored(Rec(1).Titel("Eins neu"), 4)},
     {"2 Zwei", "3 Drei", "1 Eins neu"},
     4},
    {"DeletedRecordLeaves", {Deleted(2, 4)}, {"1 Eins", "3 Drei"}, 4},
    {"RecordStoredTwiceIsThereOnceAsLastStored",
     {Stored(Rec(2).Titel("Zwei a"), 4), Stored(Rec(3).Titel("Drei a"), 4), Stored(Rec(2).Titel("Zwei b"), 4)},
     {"1 Eins", "3 Drei a", "2 Zwei b"},
     4},
    {"NewRecordDeletedAgainLeavesItsCounter",
     {Stored(Rec(4).Titel("Vier"), 5), Deleted(4, 5)},
     {"1 Eins", "2 Zwei", "3 Drei"},
     5},
    {"UnknownIdDeletedChangesNothing", {Deleted(9, 4)}, {"1 Eins", "2 Zwei", "3 Drei"}, 4},
    {"NoteChangesNothing", {Deleted(1, 4), CopyNote("/tmp/kopie.xml")}, {"2 Zwei", "3 Drei"}, 4},
};

INSTANTIATE_TEST_SUITE_P(Journal, JournalReplay, testing::ValuesIn(kReplays),
                         [](const testing::TestParamInfo<ReplayRow>& info) { return std::string(info.param.name); });

// Gives each test a folder of its own, so no journal of another test can be found in it.
class JournalFileTest : public testing::Test {
protected:
    JournalFileTest() {
        std::string pattern = (std::filesystem::temp_directory_path() / "kolvaro-journal-XXXXXX").string();
        // mkdtemp writes the real name over the six X in place, so the pattern must be a writable
        // string and is the folder's path only afterwards.
        EXPECT_NE(mkdtemp(pattern.data()), nullptr);
        FFolder = pattern;
    }
    ~JournalFileTest() override { std::filesystem::remove_all(FFolder); }

    // No test creates liste.xml itself, so the key has to come from the path alone.
    reg::JournalHeader Header() const { return {reg::JournalKey(FFolder + "/liste.xml"), kHeader.version}; }

    std::string FFolder;
};

TEST_F(JournalFileTest, HeldJournalIsNotTakenAndAReleasedOneIs) {
    // Optional, so that the test can release the journal midway.
    std::optional<reg::JournalFile> held = reg::JournalFile::Create(FFolder, Header());
    held->Append(kEntries[0]);
    // Stays held until the test ends, which is why only one journal is found after the first is
    // released.
    const reg::JournalFile other = reg::JournalFile::Create(FFolder, Header());
    EXPECT_NE(other.Path(), held->Path()) << "a second program on the file keeps its own";
    EXPECT_TRUE(reg::FindLeftJournals(FFolder, FFolder + "/liste.xml").empty());

    const std::string path = held->Path();
    // Destroying the object gives up the hold but leaves the file on disk.
    held.reset();
    // The detour through "/./" must lead to the same key as the plain path. The result holds the
    // journal it found for as long as it lives, so the next search comes back empty.
    std::vector<reg::LeftJournal> left = reg::FindLeftJournals(FFolder, FFolder + "/./liste.xml");
    ASSERT_EQ(left.size(), 1U);
    EXPECT_EQ(left[0].file.Path(), path);
    ASSERT_TRUE(left[0].content);
    EXPECT_EQ(left[0].content->entries, std::vector<JournalEntry>{kEntries[0]});
    EXPECT_TRUE(reg::FindLeftJournals(FFolder, FFolder + "/liste.xml").empty()) << "now held by this finder";
    EXPECT_TRUE(reg::FindLeftJournals(FFolder, FFolder + "/andere.xml").empty());
}

// A journal taken up again after a crash goes on where its last whole entry ended, so what is
// appended is read back and not lost behind the torn tail.
TEST_F(JournalFileTest, TakenUpAfterATornWriteAppendsAfterTheLastWholeEntry) {
    std::string path;
    {
        reg::JournalFile journal = reg::JournalFile::Create(FFolder, Header());
        journal.Append(kEntries[0]);
        path = journal.Path();
    }
    const std::string torn = reg::EncodeJournalEntry(kEntries[1]);
    // The temporary stream is closed at the end of this statement, so the half entry is in the
    // file before the search below.
    std::ofstream(path, std::ios::app | std::ios::binary) << torn.substr(0, torn.size() / 2);

    {
        std::vector<reg::LeftJournal> left = reg::FindLeftJournals(FFolder, FFolder + "/liste.xml");
        ASSERT_EQ(left.size(), 1U);
        left[0].file.Append(kEntries[2]);
    }
    std::vector<reg::LeftJournal> left = reg::FindLeftJournals(FFolder, FFolder + "/liste.xml");
    ASSERT_EQ(left.size(), 1U);
    EXPECT_EQ(left[0].content->entries, (std::vector<JournalEntry>{kEntries[0], kEntries[2]}));
    left[0].file.Remove();
    EXPECT_FALSE(std::filesystem::exists(path));
}

// A program killed between making a journal and naming it leaves a ".making-" file; the next
// look for journals removes it, but never one that a program is making at that moment: such a
// file is locked, or was made only just now.
TEST_F(JournalFileTest, HalfMadeJournalLeftBehindIsRemovedAndOneBeingMadeIsNot) {
    // The first nine bytes of a header stand for an unfinished write. The time is set after
    // writing, since writing would make the file new again. The array gives access time first,
    // then modification time.
    const auto halfMade = [&](const std::string& name, bool old) {
        const std::string path = FFolder + "/.making-" + name;
        std::ofstream(path, std::ios::binary) << reg::EncodeJournalHeader(Header()).substr(0, 9);
        if (old) {
            const timespec hourAgo[2] = {{time(nullptr) - 3600, 0}, {time(nullptr) - 3600, 0}};
            EXPECT_EQ(utimensat(AT_FDCWD, path.c_str(), hourAgo, 0), 0);
        }
        return path;
    };
    const std::string left = halfMade("left01", true);
    const std::string justMade = halfMade("new001", false);
    // Old like the first file, so only the lock can keep it; the second has no lock, so only its
    // age can.
    const std::string held = halfMade("held01", true);
    // The lock belongs to this open descriptor, so it also blocks the search in the same process,
    // which opens the file anew. It must stay open until the last check, as closing it releases
    // the lock.
    const int holder = open(held.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_EQ(flock(holder, LOCK_EX | LOCK_NB), 0);

    // The search is for another register file, yet it still clears the leftover in the folder.
    EXPECT_TRUE(reg::FindLeftJournals(FFolder, FFolder + "/andere.xml").empty());
    EXPECT_FALSE(std::filesystem::exists(left));
    EXPECT_TRUE(std::filesystem::exists(justMade));
    EXPECT_TRUE(std::filesystem::exists(held));
    close(holder);
}

}  // namespace
