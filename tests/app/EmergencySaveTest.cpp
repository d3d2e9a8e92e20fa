/*
 * Checks how copies of an unsaved register are named and written. One suite passes fixed times to
 * UnsavedCopyName and compares the full name with a table. The other opens a three-record
 * register, has WriteUnsavedCopy write real files below a temporary folder and reads them back
 * through a separate Register. Both suites take their times from At, which keeps the expected
 * stamps constant.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "app/EmergencySave.h"
#include "platform/LocaleServices.h"
#include "register/Register.h"

namespace {

namespace fs = std::filesystem;

// std::tm counts years from 1900 and months from 0, so At(2026, 3, ...) stores 126 and 2. tm_isdst
// stays 0, which matters to a caller that goes on to mktime.
std::tm At(int year, int month, int day, int hour, int minute, int second) {
    std::tm time{};
    time.tm_year = year - 1900;
    time.tm_mon = month - 1;
    time.tm_mday = day;
    time.tm_hour = hour;
    time.tm_min = minute;
    time.tm_sec = second;
    return time;
}

struct NameRow {
    const char* name;
    const char* fileName;
    int attempt;
    const char* copyName;
    bool marked = false;
};

void PrintTo(const NameRow& row, std::ostream* os) {
    *os << row.name;
}

class UnsavedCopyNameTest : public testing::TestWithParam<NameRow> {};

TEST_P(UnsavedCopyNameTest, NamesTheRegisterAndTheTime) {
    const NameRow& row = GetParam();
    EXPECT_EQ(app::UnsavedCopyName(row.fileName, At(2026, 3, 7, 9, 5, 1), row.attempt, row.marked), row.copyName);
}

// GoogleTest builds test names from the first column, so it must be unique and hold only letters,
// digits or underscores. Attempt 1 adds no number to the copy's name, while attempt 2 ends it in
// "-2".
const NameRow kNames[] = {
    {"RegisterFileWithoutFolderAndExtension", "/home/nutzer/Vorstand/beschluesse.xml", 1,
     "beschluesse-20260307-090501.xml"},
    {"OnlyTheLastExtensionGoes", "/daten/Protokoll.2025.xml", 1, "Protokoll.2025-20260307-090501.xml"},
    {"NameWithoutExtension", "/daten/Liste", 1, "Liste-20260307-090501.xml"},
    {"NoRegisterFileYet", "", 1, "unbenannt-20260307-090501.xml"},
    {"SecondCopyInTheSameSecond", "/daten/liste.xml", 2, "liste-20260307-090501-2.xml"},
    {"OutsideTheStateFolderTheNameSaysWhatItIs", "/daten/liste.xml", 1, "liste-ungesichert-20260307-090501.xml", true},
};

INSTANTIATE_TEST_SUITE_P(EmergencySave, UnsavedCopyNameTest, testing::ValuesIn(kNames),
                         [](const testing::TestParamInfo<NameRow>& info) { return std::string(info.param.name); });

class WriteUnsavedCopyTest : public testing::Test {
protected:
    WriteUnsavedCopyTest() {
        std::string pattern = (fs::temp_directory_path() / "kolvaro-unsaved-XXXXXX").string();
        // mkdtemp overwrites the six X characters in place, so pattern holds the real folder name
        // only after this call.
        EXPECT_NE(mkdtemp(pattern.data()), nullptr);
        FFolder = pattern;
        reg::RegisterImage image;
        for (int id = 1; id <= 3; ++id) {
            reg::Record record;
            record.ID = id;
            record.Titel = "Beschluss " + std::to_string(id);
            image.records.push_back(record);
        }
        image.autoIncValue = 4;
        cds1.Open(std::move(image));
        // A local time that cannot shift into another second or day by a time zone rule.
        std::tm noon = At(2026, 3, 7, 12, 0, 0);
        // -1 makes mktime work out daylight saving itself; the 0 left by At would assert standard
        // time.
        noon.tm_isdst = -1;
        FNoon = std::mktime(&noon);
    }
    ~WriteUnsavedCopyTest() override { fs::remove_all(FFolder); }

    std::vector<std::string> Titles(const std::string& path) {
        reg::Register reader(FLocale);
        reader.LoadFromFile(path);
        std::vector<std::string> titles;
        for (const reg::Record& record : reader.AllRecords()) {
            titles.push_back(record.Titel.value_or(""));
        }
        return titles;
    }

    static std::string Read(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }

    std::string FFolder;
    platform::LocaleServices FLocale{"de_DE"};
    // Must stay declared after FLocale, because members are constructed in declaration order and
    // this one is built from it.
    reg::Register cds1{FLocale};
    std::time_t FNoon = 0;
};

TEST_F(WriteUnsavedCopyTest, WritesTheWholeRegisterIntoAFolderItMakes) {
    const std::string folder = FFolder + "/state/kolvaro/unsaved";
    // The filter matches one of three records, so a copy of the filtered view would hold a single
    // title.
    cds1.SetFilter("Titel = 'Beschluss 2'");
    cds1.SetFiltered(true);
    const std::string copy = app::WriteUnsavedCopy(cds1, "/daten/liste.xml", {folder}, FNoon);
    EXPECT_EQ(copy, folder + "/liste-20260307-120000.xml");
    EXPECT_EQ(Titles(copy), (std::vector<std::string>{"Beschluss 1", "Beschluss 2", "Beschluss 3"}))
        << "every record, whatever the filter lets through";
    EXPECT_EQ(fs::status(folder).permissions(), fs::perms::owner_all);
    EXPECT_EQ(fs::status(copy).permissions(), fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1) << "no temporary file left";
}

TEST_F(WriteUnsavedCopyTest, NeverReplacesAnEarlierCopyOrALinkThere) {
    const std::string folder = FFolder + "/unsaved";
    fs::create_directory(folder);
    const std::string earlier = folder + "/liste-20260307-120000.xml";
    std::ofstream(earlier) << "frueher";
    // The link's target does not exist. A check that follows links would call the "-2" name free,
    // and writing through it would create nirgends.xml, so the copy has to move on to "-3".
    fs::create_symlink(FFolder + "/nirgends.xml", folder + "/liste-20260307-120000-2.xml");

    const std::string copy = app::WriteUnsavedCopy(cds1, FFolder + "/liste.xml", {folder}, FNoon);
    EXPECT_EQ(copy, folder + "/liste-20260307-120000-3.xml");
    EXPECT_EQ(Read(earlier), "frueher");
    EXPECT_FALSE(fs::exists(FFolder + "/nirgends.xml"));
    EXPECT_EQ(Titles(copy).size(), 3U);
}

TEST_F(WriteUnsavedCopyTest, FolderThatCannotBeMadeFails) {
    // A regular file stands where a parent folder is needed, so creating the folder fails whatever
    // the user's rights are.
    std::ofstream(FFolder + "/datei") << "x";
    EXPECT_ANY_THROW(app::WriteUnsavedCopy(cds1, "", {FFolder + "/datei/unsaved"}, FNoon));
}

}  // namespace
