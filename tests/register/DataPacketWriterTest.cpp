/*
 * Checks the text that reg::WriteDataPacket makes of a RegisterImage, that is of its records and
 * its counter. Small images are compared with the whole file or with its tail; texts with awkward
 * bytes go into the Titel or Beschreibung of one record and are then looked up in the result.
 * Escaping is tested once case by case and once at shifting offsets. The last test takes the
 * overload that feeds a callback and holds its joined pieces to the string the other overload
 * returns.
 */
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>

#include "platform/Utf8.h"
#include "register/DataPacket.h"

namespace {

using reg::Record;
using reg::RegisterImage;

// Pass real calendar dates only: the result of FromYmd is dereferenced without a check.
platform::Date Day(int year, int month, int day) {
    return *platform::Date::FromYmd(year, month, day);
}

// The private-use character that introduces an escaped control character.
const std::string kEscape = "\xF4\x8F\xBF\xBD";
const std::string kReplacement = "\xEF\xBF\xBD";

TEST(DataPacketWriter, WritesTheDataPacketForm) {
    // The records tell a missing value from an empty one: bare sets nothing but its ID and gets no
    // further attribute, while the empty strings of the last record are written as attributes with
    // nothing between the quotes.
    Record full;
    full.ID = 1;
    full.Speziell = "Finanzen";
    full.Datum = Day(2005, 2, 1);
    full.Titel = "Haushalt für 2005";
    full.Stichworte = "Geld, Plan";
    full.Beschreibung = "Zeile 1\r\nZeile 2";
    Record bare;
    bare.ID = 3;
    Record empty;
    empty.ID = 4;
    empty.Speziell = "";
    empty.Datum = Day(987, 6, 5);
    empty.Titel = "A & B <C> \"D\"";
    empty.Stichworte = "";
    empty.Beschreibung = "\tTab";

    // Line breaks inside the raw strings are part of the expected file. The one within
    // Beschreibung must appear as character references, because an XML parser turns a literal line
    // break in an attribute into a space.
    const std::string expected =
        R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<DATAPACKET Version="2.0"><METADATA><FIELDS>)"
        R"(<FIELD attrname="ID" fieldtype="i4" readonly="true" SUBTYPE="Autoinc"/>)"
        R"(<FIELD attrname="Speziell" fieldtype="string" WIDTH="50"/>)"
        R"(<FIELD attrname="Datum" fieldtype="date"/>)"
        R"(<FIELD attrname="Titel" fieldtype="string" WIDTH="50"/>)"
        R"(<FIELD attrname="Stichworte" fieldtype="string" WIDTH="99"/>)"
        R"(<FIELD attrname="Beschreibung" fieldtype="bin.hex" SUBTYPE="Text"/>)"
        R"(</FIELDS><PARAMS AUTOINCVALUE="5"/></METADATA><ROWDATA>
<ROW ID="1" Speziell="Finanzen" Datum="20050201" Titel="Haushalt für 2005" Stichworte="Geld, Plan" Beschreibung="Zeile 1&#13;&#10;Zeile 2"/>
<ROW ID="3"/>
<ROW ID="4" Speziell="" Datum="09870605" Titel="A &amp; B &lt;C&gt; &quot;D&quot;" Stichworte="" Beschreibung="&#9;Tab"/>
</ROWDATA></DATAPACKET>
)";
    EXPECT_EQ(reg::WriteDataPacket(RegisterImage{{full, bare, empty}, 5}), expected);
}

TEST(DataPacketWriter, WritesAnEmptyRegisterWithItsCounter) {
    // With no records there is no highest ID to derive 17 from, so the counter must come from the
    // image.
    const std::string written = reg::WriteDataPacket(RegisterImage{{}, 17});
    EXPECT_NE(written.find(R"(<PARAMS AUTOINCVALUE="17"/></METADATA><ROWDATA>
</ROWDATA></DATAPACKET>
)"),
              std::string::npos)
        << written;
}

// Whatever bytes a text holds, the file is UTF-8 and XML 1.0 can hold every character of it.
TEST(DataPacketWriter, WritesNoByteThatXmlCannotHold) {
    // In rising order no lead byte is followed by a continuation byte, so each byte from 0x80 up
    // is invalid UTF-8 here and has to be replaced.
    std::string everyByte;
    for (int c = 0; c < 256; ++c) {
        everyByte += static_cast<char>(c);
    }
    Record record;
    record.ID = 1;
    record.Beschreibung = everyByte + everyByte;
    const std::string written = reg::WriteDataPacket(RegisterImage{{record}, 2});
    EXPECT_TRUE(platform::IsValidUtf8(written));
    for (const char c : written) {
        // The line feed is let through because the writer ends its lines with one; tab and
        // carriage return may appear only as references. Without the cast to unsigned char, bytes
        // from 0x80 up would be negative where char is signed, and fail.
        EXPECT_FALSE(static_cast<unsigned char>(c) < 0x20 && c != '\n') << "byte " << static_cast<int>(c);
    }
}

struct EscapeCase {
    const char* name;
    std::string text;
    std::string attribute;  // what stands between the quotes of Titel="..."
};

void PrintTo(const EscapeCase& row, std::ostream* os) {
    *os << row.name;
}

class DataPacketWriterEscapes : public testing::TestWithParam<EscapeCase> {};

TEST_P(DataPacketWriterEscapes, WritesTheTitleAttribute) {
    Record record;
    record.ID = 1;
    record.Titel = GetParam().text;
    const std::string written = reg::WriteDataPacket(RegisterImage{{record}, 2});
    const std::string_view start = " Titel=\"";
    const std::size_t from = written.find(start);
    ASSERT_NE(from, std::string::npos) << written;
    // The first quote after the start closes the attribute, because a quote inside the value is
    // written as an entity.
    const std::size_t to = written.find('"', from + start.size());
    EXPECT_EQ(written.substr(from + start.size(), to - from - start.size()), GetParam().attribute);
}

// A control character becomes the escape character and the character 0x40 above it: 0x01 gives A
// (0x41), 0x1B gives [ (0x5B), NUL gives @. Doubling a stored escape character keeps one followed
// by A distinct from 0x01. Invalid UTF-8 gives one replacement per byte: five after the e, four
// for F4 90 80 80, which lies beyond U+10FFFF, and one for the cut-off C3. The literals are split
// because a hex escape would take a following b or c as a digit.
INSTANTIATE_TEST_SUITE_P(
    , DataPacketWriterEscapes,
    testing::Values(EscapeCase{"MarkupAndQuoteAsEntities", "a&b<c>d\"e", "a&amp;b&lt;c&gt;d&quot;e"},
                    EscapeCase{"ApostropheStaysAsItIs", "it's", "it's"},
                    EscapeCase{"LineBreaksAndTabAsCharacterReferences", "a\r\nb\nc\rd\te",
                               "a&#13;&#10;b&#10;c&#13;d&#9;e"},
                    EscapeCase{"UmlautsEmojiAndRightToLeftAsUtf8", "Grüße 😀 שלום", "Grüße 😀 שלום"},
                    EscapeCase{"DelAndC1ControlsStayAsTheyAre",
                               "a\x7F"
                               "b\xC2\x85",
                               "a\x7F"
                               "b\xC2\x85"},
                    EscapeCase{"ControlCharacterAsEscapeAndCaretLetter",
                               "a\x01"
                               "b\x1B"
                               "c\x1F",
                               "a" + kEscape + "Ab" + kEscape + "[c" + kEscape + "_"},
                    EscapeCase{"NulAsEscapeAndAt", std::string("a\0b", 3), "a" + kEscape + "@b"},
                    EscapeCase{"EscapeCharacterItselfDoubled", "x" + kEscape + "A", "x" + kEscape + kEscape + "A"},
                    EscapeCase{"BytesThatAreNoUtf8AsReplacementCharacter",
                               "a\xFF"
                               "b\xC3"
                               "c\xC0\xAF"
                               "d\xED\xA0\x80"
                               "e\xF4\x90\x80\x80"
                               "\xC3",
                               "a" + kReplacement + "b" + kReplacement + "c" + kReplacement + kReplacement + "d" +
                                   kReplacement + kReplacement + kReplacement + "e" + kReplacement + kReplacement +
                                   kReplacement + kReplacement + kReplacement},
                    EscapeCase{"NoncharactersAsReplacementCharacter",
                               "a\xEF\xBF\xBE"
                               "b\xEF\xBF\xBF",
                               "a" + kReplacement + "b" + kReplacement}),
    [](const testing::TestParamInfo<EscapeCase>& info) { return info.param.name; });

// Texts are scanned sixteen bytes at a time: every case must come out the same wherever it
// stands in such a block, also when a sequence reaches into the next one.
TEST(DataPacketWriter, EscapesTheSameAtEveryPlace) {
    for (const EscapeCase& escape :
         {EscapeCase{"Umlaut", "ä", "ä"}, EscapeCase{"Euro", "€", "€"}, EscapeCase{"Markup", "&<", "&amp;&lt;"},
          EscapeCase{"LineBreak", "\r\n", "&#13;&#10;"}, EscapeCase{"Control", "\x01", kEscape + "A"},
          EscapeCase{"LeadWithoutContinuation", "\xC3x", kReplacement + "x"},
          EscapeCase{"ContinuationAlone", "\xA4", kReplacement},
          EscapeCase{"Noncharacter", "\xEF\xBF\xBE", kReplacement},
          EscapeCase{"EscapeCharacter", kEscape, kEscape + kEscape}}) {
        // Offsets 0 to 39 reach past two full blocks. At 14 the three bytes of the euro sign take
        // places 14, 15 and 16 and so straddle the first boundary.
        for (std::size_t before = 0; before < 40; ++before) {
            Record record;
            record.ID = 1;
            record.Titel = std::string(before, 'a') + escape.text + "üb";
            const std::string written = reg::WriteDataPacket(RegisterImage{{record}, 2});
            const std::string expected = " Titel=\"" + std::string(before, 'a') + escape.attribute + "üb\"";
            EXPECT_NE(written.find(expected), std::string::npos) << escape.name << " after " << before;
        }
    }
}

// A file is handed over while it is made, in pieces of at most a megabyte, never all at once.
TEST(DataPacketWriter, HandsALargeFileOverInPieces) {
    RegisterImage image{{}, 20001};
    for (std::int32_t id = 1; id <= 20000; ++id) {
        Record record;
        record.ID = id;
        // 20000 texts of 200 bytes are 4,000,000 bytes before any markup, so pieces of at most
        // 1,048,576 bytes must number at least four.
        record.Beschreibung = std::string(200, 'b');
        image.records.push_back(std::move(record));
    }
    std::string joined;
    std::size_t pieces = 0;
    reg::WriteDataPacket(image, [&](std::string_view piece) {
        EXPECT_LE(piece.size(), 1024u * 1024u);
        joined += piece;
        ++pieces;
    });
    EXPECT_GT(pieces, 2u);
    EXPECT_EQ(joined, reg::WriteDataPacket(image));
}

}  // namespace
