// The rows of a large file are read in pieces on several cores. Whatever that way makes of a file,
// records, counter or error, must be exactly what the whole parse makes of it; and where it
// cannot be sure, it must leave the file to the whole parse.

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <utility>

#include "platform/ByteBuffer.h"
#include "register/DataPacket.h"
#include "register/DataPacketReader.h"
#include "register/Record.h"
#include "tests/register/PacketText.h"

namespace {

using reg::RegisterImage;

const std::string kFileName = "/home/anna/beschluesse.xml";
// Small pieces, so that a file of a few hundred rows is read in eight of them.
constexpr std::size_t kSmallPiece = 2048;

using regtest::Packet;

// Rows in every form the parser takes: both quotes, blanks around '=', raw blanks and line
// breaks in values, every kind of reference, rows that are no record, fields missing or empty,
// umlauts, the control escape and a noncharacter.
std::string Row(int id) {
    const std::string n = std::to_string(id);
    switch (id % 8) {
        case 0:
            return R"(<ROW ID=")" + n +
                   R"(" Speziell="Bau &amp; Verkehr" Datum="20050201" Titel="Straße &lt;Nord&gt;" )" +
                   R"(Stichworte="Geld, Plan" Beschreibung="Zeile 1&#13;&#10;Zeile 2 &quot;x&quot; &apos;y&apos;"/>)" +
                   "\n";
        case 1:
            return "<ROW\tID = '" + n + R"(' Titel='Er sagte "ja"' Beschreibung='a	b
c)" + "\r\nd\re" + R"(' Stichworte="&#x20AC;&#233;"/>)" +
                   "\r\n";
        case 2:
            return R"(<ROW RowState="4" ID=")" + n + R"(" Datum="" Titel="Grüße &#x1F600; €"/>)" + "\n";
        case 3:
            // A deleted row, which may even repeat an ID.
            return R"(<ROW RowState="2" ID="1" Titel="gelöscht" Datum="20000101"/>)" + std::string("\n");
        case 4:
            return R"(<ROW ID=")" + n + R"(" Titel="Steuer)" + "\xF4\x8F\xBF\xBD" + R"(Aende" Stichworte=")" +
                   "\xEF\xBF\xBE" + R"(" Speziell=""/>)" + "\n";
        case 5:
            return R"(<ROW ID=")" + n + R"(" RowState="8" Beschreibung="&#x9;&#10;&#32;"/>   )";
        case 6:
            return R"(<ROW Beschreibung="lang )" + std::string(static_cast<std::size_t>(id % 300), 'x') + R"(" ID=")" +
                   n + R"("/>)" + "\n\n";
        default:
            return R"(<ROW ID=")" + n + R"(" RowState="1" Titel="Original"/>)" + std::string("\n");
    }
}

std::string Rows(int count) {
    std::string rows;
    for (int id = 2; id <= count + 1; ++id) {
        rows += Row(id);
    }
    return rows;
}

const std::string kRows = Rows(600);

// What a read ends in: the register or the error's text.
struct Outcome {
    std::optional<RegisterImage> image;
    std::string error;

    bool operator==(const Outcome&) const = default;
};

void PrintTo(const Outcome& outcome, std::ostream* os) {
    if (outcome.image) {
        *os << outcome.image->records.size() << " records, counter " << outcome.image->autoIncValue;
    } else {
        *os << "error: " << outcome.error;
    }
}

Outcome ReadOutcome(const std::function<RegisterImage()>& read) {
    try {
        return {read(), {}};
    } catch (const reg::RegisterError& error) {
        return {std::nullopt, error.what()};
    }
}

struct PiecesCase {
    std::string name;
    std::function<std::string()> file;
    bool inPieces;  // whether the rows are read in pieces, not left to the whole parse
};

void PrintTo(const PiecesCase& piecesCase, std::ostream* os) {
    *os << piecesCase.name;
}

std::string Replaced(std::string text, const std::string& from, const std::string& to, bool last = false) {
    const std::size_t at = last ? text.rfind(from) : text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return text.replace(at, from.size(), to);
}

// The rows with `row` put in near the end, where the last piece reads it; the row after it has an
// ID of its own, so that what `row` holds alone decides.
std::string WithLateRow(const std::string& row) {
    return Packet(kRows + row + "\n" + Row(608));
}

std::string Utf16(const std::string& ascii, bool bigEndian) {
    std::string out = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
    for (const char c : ascii) {
        out += bigEndian ? '\0' : c;
        out += bigEndian ? c : '\0';
    }
    return out;
}

class DataPacketPieces : public testing::TestWithParam<PiecesCase> {};

TEST_P(DataPacketPieces, ReadsAsTheWholeParse) {
    const std::string file = GetParam().file();
    const Outcome whole =
        ReadOutcome([&] { return reg::datapacket::ReadWhole(platform::ByteBuffer(file), kFileName, "cds1"); });
    std::optional<RegisterImage> pieces =
        reg::datapacket::ReadInPieces(platform::ByteBuffer(file), kFileName, "cds1", kSmallPiece);
    EXPECT_EQ(pieces.has_value(), GetParam().inPieces);
    if (pieces) {
        EXPECT_EQ((Outcome{std::move(pieces), {}}), whole);
    }
    // Through the public reader too, with small files and large ones alike.
    EXPECT_EQ(ReadOutcome([&] { return reg::ReadDataPacket(file, kFileName); }), whole);
}

INSTANTIATE_TEST_SUITE_P(
    Files, DataPacketPieces,
    testing::Values(
        PiecesCase{"RowsInEveryForm", [] { return Packet(kRows); }, true},
        PiecesCase{"CounterBelowTheHighestId", [] { return Packet(kRows, R"(AUTOINCVALUE="3")"); }, true},
        PiecesCase{"NoCounter", [] { return Packet(kRows, ""); }, true},
        PiecesCase{"ByteOrderMark", [] { return "\xEF\xBB\xBF" + Packet(kRows); }, true},
        PiecesCase{"Windows1252",
                   [] {
                       return Packet(Replaced(kRows, "Original", "Gr\xFC\xDF\x80", true), R"(AUTOINCVALUE="100")",
                                     R"(<?xml version="1.0" encoding="windows-1252"?>)");
                   },
                   true},
        PiecesCase{"Windows1252BytesInUtf8", [] { return Packet(Replaced(kRows, "Original", "Gr\xFC\xDF", true)); },
                   true},
        // Each byte that starts no sequence is read as Windows-1252, the sequences around it as UTF-8:
        // a lone continuation, a cut sequence, a lead byte at the end of a value.
        PiecesCase{"ForeignBytesAmongSequencesInUtf8",
                   [] { return Packet(Replaced(kRows, "Original", "Gr\xC3\xBC\xE2\x82x\x80\xC3", true)); }, true},
        PiecesCase{"Windows1252WithoutDeclaration",
                   [] {
                       return Packet(Replaced(kRows, "Original", "Gr\xFC\xDF\x80", true), R"(AUTOINCVALUE="100")",
                                     R"(<?xml version="1.0"?>)");
                   },
                   true},
        PiecesCase{"Koi8r",
                   [] { return Packet(kRows, R"(AUTOINCVALUE="100")", R"(<?xml version="1.0" encoding="KOI8-R"?>)"); },
                   true},
        PiecesCase{"Utf16", [] { return Utf16(Packet(Rows(300)), false); }, true},
        PiecesCase{"Utf16BigEndian", [] { return Utf16(Packet(Rows(300)), true); }, true},
        PiecesCase{"EmptyRowData", [] { return Packet(std::string(9000, ' ')); }, true},
        // Digits beyond eight, as in a reference with leading zeros, are read in pieces as well.
        PiecesCase{
            "ReferencesWithManyDigits",
            [] { return Packet(Replaced(kRows, "Original", "&#0000000065;&#x00000000e4;&#x0000001F600;", true)); },
            true},
        // Left to the whole parse, which reads them as it always did.
        PiecesCase{"CommentAmongTheRows", [] { return WithLateRow("<!-- <ROW ID=\"99999\"/> -->"); }, false},
        PiecesCase{"CdataAmongTheRows", [] { return WithLateRow("<![CDATA[x]]>"); }, false},
        PiecesCase{"ProcessingInstructionAmongTheRows", [] { return WithLateRow("<?tool x?>"); }, false},
        PiecesCase{"CommentBeforeTheRows",
                   [] { return Replaced(Packet(kRows), "<ROWDATA>", "<!-- <ROWDATA> --><ROWDATA>"); }, false},
        PiecesCase{"RowDataNamedInAnAttribute",
                   [] { return Replaced(Packet(kRows), R"(Version="2.0")", R"(Version="<ROWDATA>")"); }, false},
        PiecesCase{"CommentAfterTheRows",
                   [] { return Replaced(Packet(kRows), "</DATAPACKET>", "</DATAPACKET><!--x-->"); }, false},
        PiecesCase{"ChangeLog", [] { return Packet(kRows, R"(AUTOINCVALUE="100" CHANGE_LOG="9 0 4")"); }, false},
        PiecesCase{"RowWithContent", [] { return WithLateRow(R"(<ROW ID="99999">Text</ROW>)"); }, false},
        PiecesCase{"TextBetweenRows", [] { return WithLateRow("Text"); }, false},
        PiecesCase{"OtherElementAmongTheRows", [] { return WithLateRow(R"(<ROWS ID="99999"/>)"); }, false},
        PiecesCase{"LessThanInAValue", [] { return WithLateRow(R"(<ROW ID="99999" Titel="a<b"/>)"); }, false},
        PiecesCase{"UnknownEntity", [] { return WithLateRow(R"(<ROW ID="99999" Titel="a&nbsp;b"/>)"); }, false},
        PiecesCase{"ReferenceOfNoForm", [] { return WithLateRow(R"(<ROW ID="99999" Titel="&#X41;&#;"/>)"); }, false},
        PiecesCase{"UnknownAttributeLate", [] { return WithLateRow(R"(<ROW ID="99999" Notiz="x"/>)"); }, false},
        PiecesCase{"RowStateTwice", [] { return WithLateRow(R"(<ROW ID="99999" RowState="2" RowState="4"/>)"); },
                   false},
        PiecesCase{"SecondRowData",
                   [] { return Replaced(Packet(kRows), "</DATAPACKET>", "<ROWDATA></ROWDATA></DATAPACKET>"); }, false},
        PiecesCase{"EmptyRowDataBeforeTheRows",
                   [] { return Replaced(Packet(kRows), "<ROWDATA>", "<ROWDATA/><ROWDATA>"); }, false},
        // Faults late in the file: the whole parse words them, line included.
        PiecesCase{"BadDateLate", [] { return WithLateRow(R"(<ROW ID="99999" Datum="2005020"/>)"); }, false},
        PiecesCase{"BadIdLate", [] { return WithLateRow(R"(<ROW ID="9x"/>)"); }, false},
        PiecesCase{"NegativeIdLate", [] { return WithLateRow(R"(<ROW ID="-3"/>)"); }, false},
        PiecesCase{"IdOutOfRangeLate", [] { return WithLateRow(R"(<ROW ID="2147483647"/>)"); }, false},
        PiecesCase{"RowWithoutIdLate", [] { return WithLateRow(R"(<ROW Titel="ohne"/>)"); }, false},
        PiecesCase{"FieldTwiceLate", [] { return WithLateRow(R"(<ROW ID="99999" Titel="a" Titel="b"/>)"); }, false},
        PiecesCase{"BadRowStateLate", [] { return WithLateRow(R"(<ROW ID="99999" RowState="-1"/>)"); }, false},
        PiecesCase{"IdOfTheFirstRowAgainLate", [] { return WithLateRow(R"(<ROW ID="2"/>)"); }, false},
        PiecesCase{"IdTwiceInOnePieceLate",
                   [] { return WithLateRow(R"(<ROW ID="99999"/>)" + std::string("\n") + R"(<ROW ID="99999"/>)"); },
                   false},
        PiecesCase{"ZeroReferenceLate", [] { return WithLateRow(R"(<ROW ID="99999" Titel="a&#0;b"/>)"); }, false},
        PiecesCase{"UnholdableReferenceLate", [] { return WithLateRow(R"(<ROW ID="99999" Titel="&#1;"/>)"); }, false},
        PiecesCase{"SurrogateReferenceLate", [] { return WithLateRow(R"(<ROW ID="99999" Titel="&#xD800;"/>)"); },
                   false},
        PiecesCase{"UnclosedValueLate", [] { return WithLateRow(R"(<ROW ID="99999" Titel="a/>)"); }, false},
        PiecesCase{"AttributesWithoutBlankLate", [] { return WithLateRow(R"(<ROW ID="99999"Titel="a"/>)"); }, false},
        PiecesCase{"ZeroByteLate",
                   [] { return WithLateRow(std::string(R"(<ROW ID="99999" Titel="a)") + '\0' + "\"/>"); }, false},
        PiecesCase{"CutOffInTheRows", [] { return Packet(kRows).substr(0, Packet(kRows).size() / 2); }, false},
        PiecesCase{"BadCounter", [] { return Packet(kRows, R"(AUTOINCVALUE="x")"); }, false},
        PiecesCase{"FieldOfTheWrongKind",
                   [] {
                       return Replaced(Packet(kRows), R"(attrname="Datum" fieldtype="date")",
                                       R"(attrname="Datum" fieldtype="i4")");
                   },
                   false},
        PiecesCase{
            "FieldMissing",
            [] { return Replaced(Packet(kRows), R"(<FIELD attrname="Titel" fieldtype="string" WIDTH="50"/>)", ""); },
            false}),
    [](const testing::TestParamInfo<PiecesCase>& info) { return info.param.name; });

// Through the public reader, whose pieces are far larger than the table's: a plain file, faults late
// in it, a foreign byte amid it and a file cut off.
TEST(DataPacketPieces, ReadsALargeFileAsTheWholeParse) {
    std::string rows;
    for (int id = 2; rows.size() < 6 * 1024 * 1024; ++id) {
        rows += Row(id);
    }
    std::string foreignByte = Packet(rows);
    foreignByte.insert(foreignByte.find("Original", foreignByte.size() / 2), "\xE4");
    const std::string whole = Packet(rows);
    for (const std::string& file :
         {whole, Packet(rows + R"(<ROW ID="7" Datum="2005020"/>)"), Packet(rows + R"(<!-- x --><ROW ID="1"/>)"),
          foreignByte, whole.substr(0, whole.size() * 2 / 3)}) {
        const Outcome whole =
            ReadOutcome([&] { return reg::datapacket::ReadWhole(platform::ByteBuffer(file), kFileName, "cds1"); });
        EXPECT_EQ(ReadOutcome([&] { return reg::ReadDataPacket(platform::ByteBuffer(file), kFileName); }), whole);
    }
}

}  // namespace
