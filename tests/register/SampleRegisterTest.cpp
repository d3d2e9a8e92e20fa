/*
 * Loads the shipped sample register afresh for each test and checks that its records are varied
 * enough: years, categories, line breaks, special characters and first letters of titles. Loading
 * happens in the fixture's constructor, so no test sees what another did to the register. The last
 * test saves the register to a temporary folder and compares the bytes with the shipped file.
 */
#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include "platform/LocaleServices.h"
#include "register/Register.h"

namespace {

std::string Bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The register the program ships for a first look must show every feature of the window.
class SampleRegisterTest : public testing::Test {
protected:
    SampleRegisterTest() { cds1.LoadFromFile(KOLVARO_SAMPLE_REGISTER); }

    // Declared before cds1, which is constructed from it: members are initialized in the order of
    // their declaration.
    platform::LocaleServices locale{"de_DE"};
    reg::Register cds1{locale};
};

TEST_F(SampleRegisterTest, HoldsResolutionsOfSeveralYearsWithAndWithoutCategory) {
    EXPECT_GE(cds1.RecordCount(), 35);
    EXPECT_LE(cds1.RecordCount(), 50);
    std::set<int> years;
    std::set<std::string> categories;
    int general = 0;
    for (const reg::Record& record : cds1.AllRecords()) {
        // Has to end the test rather than just note a failure, because Datum is dereferenced right
        // after it.
        ASSERT_TRUE(record.Datum && record.Titel && record.Stichworte && record.Beschreibung) << record.ID;
        years.insert(record.Datum->Year());
        // Categories are counted once however often they occur: records with A, A, B and none give
        // two categories and one general record.
        if (record.Speziell) {
            categories.emplace(*record.Speziell);
        } else {
            ++general;
        }
    }
    EXPECT_GE(years.size(), 4u);
    EXPECT_GE(categories.size(), 4u);
    EXPECT_GE(general, 4);
}

TEST_F(SampleRegisterTest, HasMultiLineDescriptionsUmlautsEuroAndAmpersand) {
    std::string all;
    int multiLine = 0;
    for (const reg::Record& record : cds1.AllRecords()) {
        all.append(*record.Titel).append(*record.Stichworte).append(*record.Beschreibung);
        multiLine += record.Beschreibung->find('\n') != std::string::npos ? 1 : 0;
    }
    EXPECT_GE(multiLine, 5);
    for (const char* text : {"ä", "ö", "ü", "ß", "Ü", "€", "&"}) {
        EXPECT_NE(all.find(text), std::string::npos) << text;
    }
}

// Each line of the title filter that stands for more than its own letter has a title to find:
// "#" for a digit, "A", "O" and "U" for their umlauts.
TEST_F(SampleRegisterTest, HasTitlesBeginningWithADigitAndWithEachUmlaut) {
    for (const char* initial : {"1", "Ä", "Ö", "Ü"}) {
        bool found = false;
        for (const reg::Record& record : cds1.AllRecords()) {
            found = found || record.Titel->starts_with(initial);
        }
        EXPECT_TRUE(found) << "no title begins with " << initial;
    }
}

TEST_F(SampleRegisterTest, IsWrittenBackByteForByte) {
    // mkdtemp replaces the X's in place, so this must be a writable array.
    char folder[] = "/tmp/kolvaro-sample-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string copy = std::string(folder) + "/beschluesse.xml";
    cds1.SaveToFile(copy);
    // Kept as a bool so that the folder is removed before the result is reported, and a mismatch
    // does not print both files.
    const bool same = Bytes(copy) == Bytes(KOLVARO_SAMPLE_REGISTER);
    std::filesystem::remove_all(folder);
    EXPECT_TRUE(same) << "run data/examples/make-example.py in the form the program writes";
}

}  // namespace
