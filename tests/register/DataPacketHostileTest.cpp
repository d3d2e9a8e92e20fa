// Files that are no register file, or a strange one: each loads as the register it is, or
// fails with one error that names the file and the fault. None may crash, hang, expand an
// entity or read another file. Encodings (UTF-16, bytes that are no UTF-8) have their own table
// beside the reader's tests; field definitions too.

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "register/DataPacket.h"
#include "tests/register/PacketText.h"

namespace {

using reg::RegisterImage;

// The bytes are handed to the reader separately, so this name serves to check that the error text
// repeats it in full.
const std::string kFileName = "/home/anna/beschluesse.xml";

using regtest::Packet;

std::string GoodPacket() {
    return Packet(R"(<ROW ID="1" Datum="20050201" Titel="Haushalt für 2005" Beschreibung="a&#13;&#10;b"/>
<ROW ID="2" Titel="Satzung"/>
)");
}

// The good file cut where `marker` first stands, `offset` bytes further on.
std::string CutAt(const std::string& marker, std::ptrdiff_t offset = 0) {
    // The offset counts bytes, not characters: CutAt("Haushalt", 4) ends in "Haus", and
    // CutAt("für", 2) ends after the first of the two bytes of ü.
    const std::string file = GoodPacket();
    const std::size_t at = file.find(marker);
    // EXPECT and not ASSERT, because ASSERT returns without a value and so works only in void
    // functions. The marker is there to show which row of the table no longer fits the packet.
    EXPECT_NE(at, std::string::npos) << marker;
    return file.substr(0, static_cast<std::size_t>(static_cast<std::ptrdiff_t>(at) + offset));
}

// The count must not be negative, since the cast would turn it into a huge size for reserve.
std::string Repeat(const std::string& text, int times) {
    std::string out;
    out.reserve(text.size() * static_cast<std::size_t>(times));
    for (int i = 0; i < times; ++i) {
        out += text;
    }
    return out;
}

// Each level holds the one before it ten times, so lol1 stands for ten copies of "lol" and lol9
// for 10^9, about 3 GB from less than a kilobyte of text. The text brings its own XML declaration,
// which is why the packet that follows it goes through AfterProlog.
const std::string kBillionLaughs = R"(<?xml version="1.0"?>
<!DOCTYPE DATAPACKET [
<!ENTITY lol "lol">
<!ENTITY lol1 "&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;">
<!ENTITY lol2 "&lol1;&lol1;&lol1;&lol1;&lol1;&lol1;&lol1;&lol1;&lol1;&lol1;">
<!ENTITY lol3 "&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;">
<!ENTITY lol4 "&lol3;&lol3;&lol3;&lol3;&lol3;&lol3;&lol3;&lol3;&lol3;&lol3;">
<!ENTITY lol5 "&lol4;&lol4;&lol4;&lol4;&lol4;&lol4;&lol4;&lol4;&lol4;&lol4;">
<!ENTITY lol6 "&lol5;&lol5;&lol5;&lol5;&lol5;&lol5;&lol5;&lol5;&lol5;&lol5;">
<!ENTITY lol7 "&lol6;&lol6;&lol6;&lol6;&lol6;&lol6;&lol6;&lol6;&lol6;&lol6;">
<!ENTITY lol8 "&lol7;&lol7;&lol7;&lol7;&lol7;&lol7;&lol7;&lol7;&lol7;&lol7;">
<!ENTITY lol9 "&lol8;&lol8;&lol8;&lol8;&lol8;&lol8;&lol8;&lol8;&lol8;&lol8;">
]>)";

// The rest of a register file after a DOCTYPE: the prolog's own line is dropped.
std::string AfterProlog(const std::string& rows) {
    // The newline itself is kept, so the root element starts on a new line after the "]>". Packet
    // gives the same text for the same rows, so a position found in one copy is valid in the
    // other.
    return Packet(rows).substr(Packet(rows).find('\n'));
}

// A CHANGE_LOG triple: `newer` is a changed version of `older`.
void AppendLink(std::string& changeLog, int newer, int older) {
    // AppendLink(log, 2, 1) adds "2 1 8 ". The blank at the end separates the triples, so calls
    // can follow each other without further care.
    changeLog += std::to_string(newer);
    changeLog += ' ';
    changeLog += std::to_string(older);
    changeLog += " 8 ";
}

// Rows 1..count, each a changed version of the row before; every row but the last is itself
// replaced, so only the last is a record, and it must find its fields at the far end.
std::string LongChain(int count) {
    // For three rows the log is "2 1 8 3 2 8 ": row 3 leads to row 2 and that to row 1. The single
    // record then has ID and Titel from row 1 and Stichworte from row 3. With 100000 rows, a
    // reader that called itself once per link could run out of stack.
    std::string rows = R"(<ROW RowState="1" ID="1" Titel="Anfang"/>)";
    std::string changeLog;
    for (int row = 2; row <= count; ++row) {
        // The rows after the first carry no ID of their own, so the file can load only if the ID
        // is taken over along the whole chain.
        rows += row < count ? R"(<ROW RowState="9"/>)" : R"(<ROW RowState="8" Stichworte="Ende"/>)";
        AppendLink(changeLog, row, row - 1);
    }
    return Packet(rows + "\n", R"(CHANGE_LOG=")" + changeLog + R"(")");
}

// Like LongChain, but the first row replaces the last: one circle through every row.
std::string LongCircle(int count) {
    // For three rows the log is "1 3 8 2 1 8 3 2 8 ". Every row has an older version, so following
    // the links never reaches a first row, and a reader that waits for one would not end.
    std::string rows;
    std::string changeLog;
    AppendLink(changeLog, 1, count);
    for (int row = 1; row <= count; ++row) {
        rows += R"(<ROW RowState="8"/>)";
        // Row 1 is left out because its link to the last row was added before the loop; row - 1
        // would name row 0, which is a different fault with a table row of its own.
        if (row > 1) {
            AppendLink(changeLog, row, row - 1);
        }
    }
    return Packet(rows + "\n", R"(CHANGE_LOG=")" + changeLog + R"(")");
}

// One row of the table. If records is -1, errorWords describe the expected error; otherwise check
// may look into the loaded register. Neither is consulted in the other case.
struct HostileFile {
    const char* name;
    // A function and not the bytes themselves, so that a file is built only when its test runs.
    // The parameters live as long as the test program, and one of the files has 200 MB.
    std::function<std::string()> bytes;
    int records;                          // -1: the file must fail
    std::vector<std::string> errorWords;  // each stands in the error text
    // Null means that the number of records says enough.
    std::function<void(const RegisterImage&)> check = nullptr;
};

// Prints the name alone, since the functions in the row have no readable form and the files can be
// very large.
void PrintTo(const HostileFile& row, std::ostream* os) {
    *os << row.name;
}

class DataPacketHostileFiles : public testing::TestWithParam<HostileFile> {};

// One body serves both kinds of row. A file either loads, and then count and check are compared,
// or throws RegisterError, and then the text is compared. Another type of exception is not caught
// here and fails the test.
TEST_P(DataPacketHostileFiles, LoadsOrFailsClearly) {
    const HostileFile& file = GetParam();
    const std::string bytes = file.bytes();
    try {
        const RegisterImage image = reg::ReadDataPacket(bytes, kFileName);
        // This has to come before the count is compared, because the cast there would turn -1 into
        // a huge number. ASSERT leaves the test at once, so no check runs on a file that should
        // have failed.
        ASSERT_NE(file.records, -1) << "loaded " << image.records.size() << " records";
        EXPECT_EQ(image.records.size(), static_cast<std::size_t>(file.records));
        // Calling an empty std::function would throw std::bad_function_call.
        if (file.check) {
            file.check(image);
        }
    } catch (const reg::RegisterError& error) {
        const std::string text = error.what();
        // If a file that should load is refused, the message shows the reader's reason.
        ASSERT_EQ(file.records, -1) << text;
        // With start position 0, rfind can match only at the very beginning, so this tests for a
        // prefix without searching the rest of the text.
        EXPECT_EQ(text.rfind("File '" + kFileName + "' is not a register file: ", 0), 0u) << text;
        // Each entry may stand anywhere in the text. Rows that give a line number with its colon
        // therefore fix both the place and the start of the fault's description.
        for (const std::string& word : file.errorWords) {
            EXPECT_NE(text.find(word), std::string::npos) << "'" << word << "' missing in: " << text;
        }
    }
}

// The first bytes of a file are looked at before it is read whole: what they refuse, the whole
// read refuses with the same error, and nothing that loads is refused by them.
TEST_P(DataPacketHostileFiles, StartRefusesOnlyAsTheWholeReadDoes) {
    const std::string bytes = GetParam().bytes();
    std::string startError;
    try {
        reg::CheckRegisterStart(std::string_view(bytes).substr(0, 4096), kFileName);
    } catch (const reg::RegisterError& error) {
        startError = error.what();
    }
    if (startError.empty()) {
        return;
    }
    try {
        reg::ReadDataPacket(bytes, kFileName);
        ADD_FAILURE() << "loads, but its start was refused: " << startError;
    } catch (const reg::RegisterError& error) {
        EXPECT_EQ(startError, error.what());
    }
}

// The title is captured by copy, because the argument is a temporary that is gone long before the
// test calls the function.
std::function<void(const RegisterImage&)> TitleIs(const std::string& titel) {
    return [titel](const RegisterImage& image) { EXPECT_EQ(image.records.front().Titel, titel); };
}

INSTANTIATE_TEST_SUITE_P(
    , DataPacketHostileFiles,
    testing::Values(
        HostileFile{"GoodFileLoads", GoodPacket, 2, {}},
        // Not a register file at all.
        HostileFile{"EmptyFile", [] { return std::string(); }, -1, {"the file is empty"}},
        HostileFile{"OnlyBlanks", [] { return std::string(" \r\n\t\n"); }, -1, {"the file is empty"}},
        HostileFile{"PlainText", [] { return std::string("Beschlüsse 2005\n"); }, -1, {"it is not XML"}},
        HostileFile{"BinaryBytes", [] { return std::string("\x00\x01\xFF\xFE\x00", 5); }, -1, {"not XML"}},
        HostileFile{"ZipArchive", [] { return std::string("PK\x03\x04\x14\0\0\0", 8); }, -1, {"it is not XML"}},
        HostileFile{
            "Utf16TextThatIsNoXml", [] { return std::string("\xFF\xFE\n\0B\0e\0s\0", 10); }, -1, {"it is not XML"}},
        HostileFile{"XmlOfAnotherKind",
                    [] { return std::string("<?xml version=\"1.0\"?>\n<html><body/></html>"); },
                    -1,
                    {"line 2: the root element is 'html', not DATAPACKET"}},
        HostileFile{"NoMetadata",
                    [] { return std::string("<DATAPACKET Version=\"2.0\"><ROWDATA/></DATAPACKET>"); },
                    -1,
                    {"line 1: DATAPACKET has no METADATA"}},
        HostileFile{"NoRowData",
                    [] {
                        const std::string file = GoodPacket();
                        return file.substr(0, file.find("<ROWDATA>")) + "</DATAPACKET>";
                    },
                    -1,
                    {"line 2: DATAPACKET has no ROWDATA"}},
        HostileFile{"SecondRootElement",
                    [] { return GoodPacket() + "<DATAPACKET/>\n"; },
                    -1,
                    {"line 6: a second root element 'DATAPACKET'"}},
        // An encoding that no converter knows, whatever the name stands for.
        HostileFile{"UnknownEncoding",
                    [] {
                        return Packet(R"(<ROW ID="1"/>)", R"(AUTOINCVALUE="2")",
                                      R"(<?xml version="1.0" encoding="klingon"?>)");
                    },
                    -1,
                    {"line 1: the declared encoding 'klingon' is unknown"}},
        HostileFile{"EncodingNamedByAPath",
                    [] {
                        return Packet(R"(<ROW ID="1"/>)", R"(AUTOINCVALUE="2")",
                                      R"(<?xml version="1.0" encoding="/etc/passwd"?>)");
                    },
                    -1,
                    {"line 1: the declared encoding '/etc/passwd' is unknown"}},
        HostileFile{
            "EmptyEncodingName",
            [] { return Packet(R"(<ROW ID="1"/>)", R"(AUTOINCVALUE="2")", R"(<?xml version="1.0" encoding=""?>)"); },
            -1,
            {"line 1: the declared encoding '' is unknown"}},
        // Broken off.
        HostileFile{"CutInTheDeclaration",
                    [] { return CutAt("encoding"); },
                    -1,
                    {"line 1: the XML holds a broken declaration"}},
        HostileFile{"CutInTheFieldDefinitions",
                    [] { return CutAt("attrname=\"Titel\""); },
                    -1,
                    {"line 2: the XML holds a broken start tag"}},
        HostileFile{
            "CutInsideAValue", [] { return CutAt("Haushalt", 4); }, -1, {"line 3: the XML holds a broken attribute"}},
        HostileFile{"CutInsideAnUmlaut", [] { return CutAt("für", 2); }, -1, {"line 3"}},
        HostileFile{"CutBeforeTheEndOfRowData", [] { return CutAt("</ROWDATA>"); }, -1, {"breaks off at line 5"}},
        HostileFile{"CutBeforeTheLastTag", [] { return CutAt("</DATAPACKET>"); }, -1, {"breaks off at line 5"}},
        HostileFile{"CutInTheLastTag", [] { return CutAt("</DATAPACKET>", 5); }, -1, {"line 5"}},
        // Values that are none.
        HostileFile{"NulByteInsideAValue",
                    [] { return Packet("<ROW ID=\"1\" Titel=\"ab" + std::string(1, '\0') + "cd\"/>\n"); },
                    -1,
                    {"line 3: the XML holds a broken attribute"}},
        HostileFile{"ImpossibleDate",
                    [] { return Packet(R"(<ROW ID="1" Datum="20051332"/>)"); },
                    -1,
                    {"line 3: Datum '20051332' is not a date"}},
        HostileFile{"DateOfSevenDigits",
                    [] { return Packet("\n\n<ROW ID=\"1\" Datum=\"2005013\"/>"); },
                    -1,
                    {"line 5: Datum '2005013' is not a date"}},
        HostileFile{"DateWithDashes",
                    [] { return Packet(R"(<ROW ID="1" Datum="2005-01-31"/>)"); },
                    -1,
                    {"Datum '2005-01-31' is not a date"}},
        HostileFile{"EmptyDateIsNoDate",
                    [] { return Packet(R"(<ROW ID="1" Datum=""/>)"); },
                    1,
                    {},
                    [](const RegisterImage& image) { EXPECT_FALSE(image.records[0].Datum); }},
        HostileFile{
            "IdNotANumber", [] { return Packet(R"(<ROW ID="abc"/>)"); }, -1, {"line 3: ID 'abc' is not a number"}},
        HostileFile{"IdWithBlank", [] { return Packet(R"(<ROW ID="1 "/>)"); }, -1, {"ID '1 ' is not a number"}},
        HostileFile{"IdNegative", [] { return Packet(R"(<ROW ID="-3"/>)"); }, -1, {"ID '-3' is negative"}},
        HostileFile{"IdBeyond32Bits",
                    [] { return Packet(R"(<ROW ID="4294967296"/>)"); },
                    -1,
                    {"ID '4294967296' is out of range"}},
        HostileFile{"IdTwice",
                    [] { return Packet("<ROW ID=\"7\"/>\n<ROW ID=\"8\"/>\n<ROW ID=\"7\"/>\n"); },
                    -1,
                    {"line 5: ID 7 is already used in line 3"}},
        HostileFile{"IdOfADeletedRowAgainInARecord",
                    [] { return Packet("<ROW RowState=\"2\" ID=\"7\"/>\n<ROW ID=\"7\"/>\n"); },
                    1,
                    {}},
        HostileFile{"RowWithoutId", [] { return Packet(R"(<ROW Titel="Ohne"/>)"); }, -1, {"line 3: a row without ID"}},
        // Parsing turns line breaks inside a value into blanks; later lines are still counted.
        HostileFile{"LineBreaksInsideAValueCountForTheLinesAfterIt",
                    [] { return Packet("<ROW ID=\"1\" Beschreibung=\"a\nb\r\nc\"/>\n<ROW ID=\"1\"/>\n"); },
                    -1,
                    {"line 6: ID 1 is already used in line 3"}},
        HostileFile{"FaultAfterThousandsOfEmptyLines",
                    [] { return Packet(std::string(5000, '\n') + R"(<ROW ID="x"/>)"); },
                    -1,
                    {"line 5003: ID 'x' is not a number"}},
        HostileFile{"AttributeTwiceInARow",
                    [] { return Packet(R"(<ROW ID="1" Titel="a" Titel="b"/>)"); },
                    -1,
                    {"line 3: the row has Titel twice"}},
        HostileFile{"RowStateTwiceInARow",
                    [] { return Packet(R"(<ROW ID="1" RowState="2" RowState="4"/>)"); },
                    -1,
                    {"line 3: the row has RowState twice"}},
        HostileFile{"RowStateNotANumber",
                    [] { return Packet(R"(<ROW ID="1" RowState="neu"/>)"); },
                    -1,
                    {"RowState 'neu' is not a row state"}},
        HostileFile{"CounterNotANumber",
                    [] { return Packet(R"(<ROW ID="1"/>)", R"(AUTOINCVALUE="x")"); },
                    -1,
                    {"line 2: AUTOINCVALUE 'x' is not a number"}},
        HostileFile{"LongValueShownShortInTheError",
                    [] { return Packet(R"(<ROW ID=")" + std::string(100000, '9') + "x\"/>"); },
                    -1,
                    {"ID '" + std::string(40, '9') + "...' is not a number"}},
        // Entities and DTDs.
        HostileFile{"BillionLaughs",
                    [] { return kBillionLaughs + AfterProlog(R"(<ROW ID="1" Titel="&lol9;"/>)"); },
                    -1,
                    {"line 2: a document type declaration (DOCTYPE)"}},
        HostileFile{"ExternalEntityToEtcPasswd",
                    [] {
                        return "<?xml version=\"1.0\"?>\n<!-- Gruss -->\n"
                               "<!DOCTYPE DATAPACKET [<!ENTITY xxe SYSTEM \"file:///etc/passwd\">]>" +
                               AfterProlog(R"(<ROW ID="1" Titel="&xxe;"/>)");
                    },
                    -1,
                    {"line 3: a document type declaration (DOCTYPE)"}},
        HostileFile{"DoctypeAfterTheRootElement",
                    [] { return GoodPacket() + "<!DOCTYPE DATAPACKET>\n"; },
                    -1,
                    {"line 6: a document type declaration (DOCTYPE)"}},
        HostileFile{"UndeclaredEntityStaysText",
                    [] { return Packet(R"(<ROW ID="1" Titel="&xxe;&lt;"/>)"); },
                    1,
                    {},
                    TitleIs("&xxe;<")},
        // Character references to what XML cannot hold.
        HostileFile{"ReferenceToTheZeroByte",
                    [] { return Packet(R"(<ROW ID="1" Titel="ab&#0;cd"/>)"); },
                    -1,
                    {"line 3: the character reference '&#0;' names no character that XML can hold"}},
        HostileFile{"ReferenceToASurrogate",
                    [] { return Packet(R"(<ROW ID="1" Titel="a&#xD800;b"/>)"); },
                    -1,
                    {"line 3: the character reference '&#xD800;'"}},
        HostileFile{"ReferenceBeyondUnicode",
                    [] { return Packet(R"(<ROW ID="1" Titel="&#x110000;"/>)"); },
                    -1,
                    {"'&#x110000;' names no character"}},
        HostileFile{"ReferenceOfTwentyDigits",
                    [] { return Packet(R"(<ROW ID="1" Titel="&#18446744073709551681;"/>)"); },
                    -1,
                    {"'&#18446744073709551681;' names no character"}},
        HostileFile{"ReferenceToAControl",
                    [] { return Packet(R"(<ROW ID="1" Titel="c&#x1;d"/>)"); },
                    -1,
                    {"'&#x1;' names no character"}},
        HostileFile{"ReferenceToANoncharacter",
                    [] { return Packet("<ROW ID=\"1\"/>\n<ROW ID=\"2\" Beschreibung=\"a&#10;b&#65535;\"/>\n"); },
                    -1,
                    {"line 4: the character reference '&#65535;'"}},
        HostileFile{"ReferenceInAnIdValue",
                    [] { return Packet(R"(<ROW ID="1&#0;"/>)"); },
                    -1,
                    {"line 3: the character reference '&#0;'"}},
        HostileFile{"ReferencesXmlCanHoldStay",
                    [] { return Packet(R"(<ROW ID="1" Titel="&#9;&#x41;&#xfffd;&#x10000;&#55295;"/>)"); },
                    1,
                    {},
                    TitleIs("\tA\xEF\xBF\xBD\xF0\x90\x80\x80\xED\x9F\xBF")},
        HostileFile{"ReferenceInACommentIsText",
                    [] {
                        std::string file = Packet("<!-- &#0; &#xD800; -->\n<ROW ID=\"1\" Titel=\"a\"/>\n");
                        return file.insert(file.find("<FIELDS>"), "<![CDATA[&#0;]]>");
                    },
                    1,
                    {}},
        HostileFile{"ReferenceAfterACommentCounts",
                    [] { return Packet("<!-- &#0; -->\n<ROW ID=\"1\" Titel=\"&#0;\"/>\n"); },
                    -1,
                    {"line 4: the character reference '&#0;'"}},
        // What the reader does not know would be lost at the next save: it is refused. Comments and
        // processing instructions are no content.
        HostileFile{"RowInsideARow",
                    [] { return Packet("<ROW ID=\"1\">\n<ROW ID=\"2\"/></ROW>\n"); },
                    -1,
                    {"line 4: an element 'ROW' inside a row, which register files never have"}},
        HostileFile{"RowElementInOtherCase",
                    [] { return Packet("<ROW ID=\"1\"/>\n<Row ID=\"2\"/>\n"); },
                    -1,
                    {"line 4: an element 'Row' among the rows, which register files never have"}},
        HostileFile{"RowWithANamespacePrefix",
                    [] { return Packet(R"(<k:ROW xmlns:k="urn:kolvaro" ID="1"/>)"); },
                    -1,
                    {"line 3: an element 'k:ROW' among the rows"}},
        HostileFile{"UnknownAttributeInARow",
                    [] { return Packet("<ROW ID=\"1\"/>\n<ROW ID=\"2\" Notiz=\"wichtig\"/>\n"); },
                    -1,
                    {"line 4: the row has an attribute 'Notiz', which register files never have"}},
        HostileFile{"FieldAttributeWithANamespacePrefix",
                    [] { return Packet(R"(<ROW ID="1" k:Titel="Haushalt" xmlns:k="urn:kolvaro"/>)"); },
                    -1,
                    {"line 3: the row has an attribute 'k:Titel'"}},
        HostileFile{"TextAmongTheRows",
                    [] { return Packet("<ROW ID=\"1\"/>\nHaushalt\n<ROW ID=\"2\"/>\n"); },
                    -1,
                    {"line 4: text among the rows"}},
        HostileFile{"CdataAmongTheRows",
                    [] { return Packet("<ROW ID=\"1\"/><![CDATA[Haushalt]]>\n"); },
                    -1,
                    {"line 3: text among the rows"}},
        HostileFile{"TextInsideARow",
                    [] { return Packet("<ROW ID=\"1\">Haushalt</ROW>\n"); },
                    -1,
                    {"line 3: text inside a row"}},
        HostileFile{"AttributeOfRowData",
                    [] {
                        std::string file = GoodPacket();
                        return file.replace(file.find("<ROWDATA>"), 9, "<ROWDATA Notiz=\"x\">");
                    },
                    -1,
                    {"line 2: ROWDATA has an attribute 'Notiz'"}},
        HostileFile{"RowOutsideRowData",
                    [] {
                        std::string file = GoodPacket();
                        return file.insert(file.rfind("</DATAPACKET>"), "<ROW ID=\"3\"/>");
                    },
                    -1,
                    {"line 5: an element 'ROW' in DATAPACKET"}},
        HostileFile{"CommentsAndProcessingInstructionsAmongTheRowsLoad",
                    [] { return Packet("<!-- Ausschuss -->\n<ROW ID=\"1\"/><?tool x?>\n<ROW ID=\"2\"/>\n"); },
                    2,
                    {}},
        HostileFile{"SecondRowData",
                    [] {
                        std::string file = GoodPacket();
                        return file.insert(file.rfind("</DATAPACKET>"), "<ROWDATA><ROW ID=\"3\"/></ROWDATA>");
                    },
                    -1,
                    {"line 5: a second ROWDATA section"}},
        // The field definitions and the counter stand once, before the rows, in every file that was
        // ever written; a second set or one after the rows would be dropped at the next save.
        HostileFile{"SecondMetadata",
                    [] {
                        std::string file = GoodPacket();
                        return file.insert(file.find("<ROWDATA>"), "<METADATA><PARAMS AUTOINCVALUE=\"7\"/></METADATA>");
                    },
                    -1,
                    {"line 2: a second METADATA section"}},
        HostileFile{"MetadataAfterTheRows",
                    [] {
                        std::string file = GoodPacket();
                        const std::size_t begin = file.find("<METADATA>");
                        const std::size_t end = file.find("</METADATA>") + 11;
                        const std::string metadata = file.substr(begin, end - begin);
                        file.erase(begin, end - begin);
                        return file.insert(file.rfind("</DATAPACKET>"), metadata);
                    },
                    -1,
                    {"line 5: METADATA after the ROWDATA section"}},
        HostileFile{"SecondMetadataAfterTheRows",
                    [] {
                        std::string file = GoodPacket();
                        return file.insert(file.rfind("</DATAPACKET>"),
                                           "<METADATA><PARAMS AUTOINCVALUE=\"7\"/></METADATA>");
                    },
                    -1,
                    {"line 5: a second METADATA section"}},
        // U+10FFFD stands for a control only before a caret letter of one that is escaped.
        HostileFile{"ControlEscapeBeforeAnythingElseStays",
                    [] {
                        return Packet(
                            "<ROW ID=\"1\" Titel=\"\xF4\x8F\xBF\xBD"
                            "a\xF4\x8F\xBF\xBD"
                            "I\"/>");
                    },
                    1,
                    {},
                    TitleIs("\xF4\x8F\xBF\xBD"
                            "a\xF4\x8F\xBF\xBD"
                            "I")},
        // Size and depth.
        HostileFile{"TenThousandLevelsOfNestingInRowData",
                    [] { return Packet(Repeat("<x>", 10000) + Repeat("</x>", 10000) + R"(<ROW ID="1"/>)"); },
                    -1,
                    {"line 3: an element 'x' among the rows"}},
        HostileFile{"TenThousandOpenLevels",
                    [] { return CutAt("<ROW ID=\"2\"") + Repeat("<x a=\"1\">", 10000); },
                    -1,
                    {"breaks off"}},
        HostileFile{"AttributeOf200Megabytes",
                    [] {
                        std::string text(200 * 1024 * 1024, 'x');
                        text.replace(text.size() / 2, 3, "für");
                        return Packet(R"(<ROW ID="1" Beschreibung=")" + text + R"("/>)");
                    },
                    1,
                    {},
                    [](const RegisterImage& image) {
                        const std::string_view text = *image.records[0].Beschreibung;
                        EXPECT_EQ(text.size(), 200u * 1024 * 1024 + 1);
                        EXPECT_EQ(text.find("für"), 100u * 1024 * 1024);
                    }},
        // Change logs.
        HostileFile{"ChangeLogOutsideTheRows",
                    [] { return Packet(R"(<ROW ID="1"/><ROW/>)", R"(CHANGE_LOG="2 9 8")"); },
                    -1,
                    {"line 2: CHANGE_LOG names row 9, but the file has 2 rows"}},
        HostileFile{"ChangeLogNamesRowZero",
                    [] { return Packet(R"(<ROW ID="1"/>)", R"(CHANGE_LOG="0 1 8")"); },
                    -1,
                    {"CHANGE_LOG names row 0, but the file has 1 row"}},
        HostileFile{"ChangeLogNegativeRow",
                    [] { return Packet(R"(<ROW ID="1"/>)", R"(CHANGE_LOG="1 -1 8")"); },
                    -1,
                    {"CHANGE_LOG names row -1"}},
        HostileFile{"ChangeLogInACircle",
                    [] { return Packet(R"(<ROW RowState="8"/><ROW RowState="8"/>)", R"(CHANGE_LOG="1 2 8 2 1 8")"); },
                    -1,
                    {"CHANGE_LOG links row", "in a circle"}},
        HostileFile{"ChangeLogRowReplacesItself",
                    [] { return Packet(R"(<ROW RowState="8"/>)", R"(CHANGE_LOG="1 1 8")"); },
                    -1,
                    {"CHANGE_LOG links row 1 back to itself in a circle"}},
        HostileFile{
            "ChangeLogCircleThroughAHundredThousandRows", [] { return LongCircle(100000); }, -1, {"in a circle"}},
        HostileFile{"ChangeLogChainOfAHundredThousandRows",
                    [] { return LongChain(100000); },
                    1,
                    {},
                    [](const RegisterImage& image) {
                        EXPECT_EQ(image.records[0].ID, 1);
                        EXPECT_EQ(image.records[0].Titel, "Anfang");
                        EXPECT_EQ(image.records[0].Stichworte, "Ende");
                    }},
        HostileFile{"ChangeLogNotTriples",
                    [] { return Packet(R"(<ROW ID="1"/>)", R"(CHANGE_LOG="1 0")"); },
                    -1,
                    {"CHANGE_LOG holds 2 numbers, not a list of triples"}},
        HostileFile{"ChangeLogWithAWord",
                    [] { return Packet(R"(<ROW ID="1"/>)", R"(CHANGE_LOG="1 0 vier")"); },
                    -1,
                    {"CHANGE_LOG holds 'vier', which is not a number"}},
        HostileFile{
            "ChangeLogGivesTwoOlderVersions",
            [] { return Packet(R"(<ROW ID="1"/><ROW ID="2"/><ROW RowState="8"/>)", R"(CHANGE_LOG="3 1 8 3 2 8")"); },
            -1,
            {"CHANGE_LOG gives row 3 two older versions"}}),
    [](const testing::TestParamInfo<HostileFile>& info) { return info.param.name; });

}  // namespace
