// The texts of a load stand together in one block that its records share. Whatever the records
// go through, each must keep reading its own texts: an edit changes no other record, and a
// record copied out of the register or the load outlives both. AddressSanitizer turns any text
// read after its block went into a failure.

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "platform/ByteBuffer.h"
#include "platform/LocaleServices.h"
#include "register/DataPacket.h"
#include "register/DataPacketReader.h"
#include "register/Record.h"
#include "register/Register.h"
#include "tests/register/PacketText.h"

namespace {

using reg::Record;
using reg::RegisterImage;
using reg::TextValue;

const std::string kFileName = "/home/anna/beschluesse.xml";

std::string Rows(int count) {
    std::string rows;
    for (int id = 1; id <= count; ++id) {
        const std::string n = std::to_string(id);
        // Every tenth description too long for its length to stand beside its address.
        const std::string more = id % 10 == 0 ? std::string(70000, 'm') : std::string();
        rows += R"(<ROW ID=")" + n + R"(" Speziell="Bau" Datum="20050201" Titel="Titel )" + n +
                R"(" Stichworte="" Beschreibung="Zeile 1&#13;&#10;Zeile )" + n + more + R"("/>)" + "\n";
    }
    return rows;
}

// What record `id` of Rows holds.
void ExpectRowTexts(const Record& record, int id) {
    const std::string n = std::to_string(id);
    EXPECT_EQ(record.ID, id);
    EXPECT_EQ(record.Speziell, "Bau");
    EXPECT_EQ(record.Titel, "Titel " + n);
    EXPECT_EQ(record.Stichworte, "");
    EXPECT_EQ(record.Beschreibung, "Zeile 1\r\nZeile " + n + (id % 10 == 0 ? std::string(70000, 'm') : ""));
}

struct LoadWay {
    const char* name;
    std::function<RegisterImage(const std::string&)> read;
};

void PrintTo(const LoadWay& way, std::ostream* os) {
    *os << way.name;
}

class RecordTextsTest : public testing::TestWithParam<LoadWay> {
protected:
    static constexpr int kRows = 300;
    RegisterImage Load() const { return GetParam().read(regtest::Packet(Rows(kRows))); }
};

// Both ways of reading a file put the texts in a load's block.
const LoadWay kLoadWays[] = {
    {"WholeParse",
     [](const std::string& text) { return reg::datapacket::ReadWhole(platform::ByteBuffer(text), kFileName, "cds1"); }},
    {"Pieces",
     [](const std::string& text) {
         std::optional<RegisterImage> image =
             reg::datapacket::ReadInPieces(platform::ByteBuffer(text), kFileName, "cds1", 1024);
         EXPECT_TRUE(image.has_value());
         return image ? std::move(*image) : RegisterImage();
     }},
};

INSTANTIATE_TEST_SUITE_P(BothReaders, RecordTextsTest, testing::ValuesIn(kLoadWays),
                         [](const testing::TestParamInfo<LoadWay>& info) { return std::string(info.param.name); });

TEST_P(RecordTextsTest, RecordsOfALoadShareItsTextsAndOutliveTheImage) {
    std::vector<Record> records = Load().records;  // the image itself is gone at once
    ASSERT_EQ(records.size(), static_cast<std::size_t>(kRows));
    for (int id = 1; id <= kRows; ++id) {
        ExpectRowTexts(records[static_cast<std::size_t>(id - 1)], id);
    }
    EXPECT_NE(records.front().sharedTexts.Arena(), nullptr);
    // Growing the vector moves the records and their texts along.
    records.resize(records.size() * 4);
    records.erase(records.begin());
    ExpectRowTexts(records.front(), 2);
    ExpectRowTexts(records[kRows - 2], kRows);
}

TEST_P(RecordTextsTest, ACopyHasTextsOfItsOwnThatOutliveTheLoad) {
    std::optional<RegisterImage> image = Load();
    Record copy = image->records[41];
    Record assigned;
    assigned = image->records[42];
    TextValue title = image->records[43].Titel;
    // The copies hold nothing of the load, so its block goes with its records.
    EXPECT_EQ(copy.sharedTexts.Arena(), nullptr);
    EXPECT_EQ(assigned.sharedTexts.Arena(), nullptr);
    image.reset();
    ExpectRowTexts(copy, 42);
    ExpectRowTexts(assigned, 43);
    EXPECT_EQ(title, "Titel 44");
}

TEST_P(RecordTextsTest, ARecordAssignedToItselfKeepsItsTexts) {
    RegisterImage image = Load();
    Record& record = image.records[7];
    const Record& same = record;
    record = same;
    record.Titel = record.Titel;
    ExpectRowTexts(record, 8);
    EXPECT_NE(record.sharedTexts.Arena(), nullptr);
}

TEST_P(RecordTextsTest, WritingATextChangesNoOtherRecordOfTheLoad) {
    RegisterImage image = Load();
    const Record before = image.records[1];
    image.records[0].Titel = "Neu";
    image.records[0].Beschreibung.reset();
    image.records[0].Stichworte = std::string(200, 'k');
    EXPECT_EQ(image.records[0].Titel, "Neu");
    EXPECT_EQ(image.records[0].Beschreibung, std::nullopt);
    EXPECT_EQ(image.records[1], before);
    ExpectRowTexts(image.records[1], 2);
}

class RegisterRecordTextsTest : public testing::Test {
protected:
    platform::LocaleServices locale{"de_DE"};
    reg::Register cds1{locale};
};

TEST_F(RegisterRecordTextsTest, AStoredEditChangesNoOtherRecordAndCopiesOutliveTheRegister) {
    cds1.Open(reg::datapacket::ReadWhole(platform::ByteBuffer(regtest::Packet(Rows(3))), kFileName, "cds1"));
    const Record first = *cds1.RecordAt(1);
    cds1.SetRecNo(1);
    cds1.Edit();
    cds1.SetFieldValues("Titel", "Geändert");
    cds1.Post();
    // The edited record went to the end of the register order; the others read as they did.
    ExpectRowTexts(*cds1.RecordAt(1), 2);
    ExpectRowTexts(*cds1.RecordAt(2), 3);
    EXPECT_EQ(cds1.RecordAt(3)->Titel, "Geändert");
    EXPECT_EQ(cds1.RecordAt(3)->Beschreibung, "Zeile 1\r\nZeile 1");
    ExpectRowTexts(first, 1);

    const Record edited = *cds1.RecordAt(3);
    cds1.Open(RegisterImage());
    ExpectRowTexts(first, 1);
    EXPECT_EQ(edited.Titel, "Geändert");
    EXPECT_EQ(edited.Beschreibung, "Zeile 1\r\nZeile 1");
}

// A record of four empty text fields stays within a few words beside its texts: a million of
// them are a million times this.
TEST(RecordSizeTest, ARecordTakesAtMostEightWords) {
    EXPECT_LE(sizeof(Record), 64u);
    EXPECT_EQ(sizeof(TextValue), sizeof(void*));
}

struct TextCase {
    const char* name;
    TextValue value;
    std::optional<std::string> expected;
};

void PrintTo(const TextCase& row, std::ostream* os) {
    *os << row.name;
}

class TextValueTest : public testing::TestWithParam<TextCase> {};

// A text value reads as the optional text it was given, empty and none apart.
TEST_P(TextValueTest, ReadsAsTheOptionalTextItWasGiven) {
    const TextCase& row = GetParam();
    EXPECT_EQ(row.value.has_value(), row.expected.has_value());
    EXPECT_EQ(row.value, row.expected);
    EXPECT_EQ(row.value.ToOptionalString(), row.expected);
    EXPECT_EQ(row.value.value_or("-"), row.expected.value_or("-"));
    const TextValue copy = row.value;
    EXPECT_EQ(copy, row.value);
    if (row.expected) {
        EXPECT_EQ(*row.value, *row.expected);
        EXPECT_EQ(row.value->size(), row.expected->size());
    } else {
        EXPECT_THROW(static_cast<void>(row.value.value()), std::bad_optional_access);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Values, TextValueTest,
    testing::Values(TextCase{"None", TextValue(), std::nullopt}, TextCase{"Nullopt", std::nullopt, std::nullopt},
                    TextCase{"Empty", "", std::string()}, TextCase{"Short", "ä", std::string("ä")},
                    TextCase{"ZeroByteInside", std::string("a\0b", 3), std::string("a\0b", 3)},
                    TextCase{"Long", std::string(5000, 'x'), std::string(5000, 'x')},
                    TextCase{"LongerThanALengthBesideTheAddress", std::string(70000, 'y'), std::string(70000, 'y')}),
    [](const testing::TestParamInfo<TextCase>& info) { return std::string(info.param.name); });

}  // namespace
