/*
 * Checks that reg::ReadDataPacket turns the bytes of a register file back into the right records
 * and counter, or into the right error. Most inputs start from reg::WriteDataPacket, whose output
 * is then edited as text: another declaration, raw bytes in a title, a changed FIELD element.
 * Forms the writer does not produce come from files in the test data folder. The result is
 * compared with a RegisterImage built by hand, or an error's text with a literal. The
 * value-parameterised suites hold a function in each case, so that its register or bytes are made
 * only when the test runs.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <ostream>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/ByteBuffer.h"
#include "platform/LocaleServices.h"
#include "platform/SingleByteText.h"
#include "register/DataPacket.h"
#include "register/Register.h"

namespace {

using reg::Record;
using reg::RegisterImage;

// The result of FromYmd is dereferenced without a check, so only dates that exist may be passed.
platform::Date Day(int year, int month, int day) {
    return *platform::Date::FromYmd(year, month, day);
}

// A record with a value in all six fields. The description contains CR LF, so tests that use this
// record also require line breaks to survive; a caller that expects another description has to set
// it afterwards.
Record Full(std::int32_t id, std::string titel) {
    Record record;
    record.ID = id;
    record.Speziell = "Finanzen";
    record.Datum = Day(2005, 2, 1);
    record.Titel = std::move(titel);
    record.Stichworte = "Geld, Plan";
    record.Beschreibung = "Zeile 1\r\nZeile 2";
    return record;
}

// Binary mode keeps the bytes as they are on disk, line ends and foreign encodings included.
// EXPECT does not stop the test: a file that cannot be opened is reported by name and gives an
// empty string.
std::string Fixture(const std::string& name) {
    std::ifstream in(std::string(KOLVARO_TEST_DATA) + "/" + name, std::ios::binary);
    EXPECT_TRUE(in) << name;
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Replaces the first occurrence only and compares case. If `from` is missing, ASSERT leaves this
// helper but not the calling test, which goes on with the text unchanged; the reported text tells
// which edit no longer fits what the writer puts out.
void ReplaceOnce(std::string& text, const std::string& from, const std::string& to) {
    const std::size_t at = text.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    text.replace(at, from.size(), to);
}

// Names the first record that differs instead of printing whole registers.
void ExpectSameRegister(const RegisterImage& actual, const RegisterImage& expected) {
    EXPECT_EQ(actual.autoIncValue, expected.autoIncValue);
    // Has to stop here when the sizes differ, because the loop below uses one index for both
    // lists.
    ASSERT_EQ(actual.records.size(), expected.records.size());
    for (std::size_t i = 0; i < actual.records.size(); ++i) {
        // Compared with plain != first, so that a large register costs no assertion per record;
        // EXPECT_EQ runs only for the one that is known to differ and prints both sides.
        if (actual.records[i] != expected.records[i]) {
            EXPECT_EQ(actual.records[i], expected.records[i]) << "record " << i;
            return;
        }
    }
}

// --- round trip ---------------------------------------------------------------------------

struct RoundTripCase {
    const char* name;
    // A function rather than a value: the image is built in the test body, so listing or filtering
    // tests does not build the large ones.
    std::function<RegisterImage()> image;
};

// GoogleTest finds this by argument type and prints the case's name; without it, it would fall
// back to dumping the object's bytes.
void PrintTo(const RoundTripCase& row, std::ostream* os) {
    *os << row.name;
}

class DataPacketRoundTrip : public testing::TestWithParam<RoundTripCase> {};

// The path is only a name handed to the reader; the bytes go from writer to reader in memory and
// the test creates no file.
TEST_P(DataPacketRoundTrip, ReadsBackWhatItWrote) {
    const RegisterImage image = GetParam().image();
    ExpectSameRegister(reg::ReadDataPacket(reg::WriteDataPacket(image), "/tmp/rundreise.xml"), image);
}

// One record per text, with the same text in all four text fields and no date. IDs count up from 1
// and the counter ends one above the last: four texts give IDs 1 to 4 and counter 5.
RegisterImage WithTexts(std::vector<std::string> texts) {
    RegisterImage image{{}, 1};
    for (std::string& text : texts) {
        Record record;
        record.ID = image.autoIncValue++;
        record.Speziell = text;
        record.Titel = text;
        record.Stichworte = text;
        // The move has to come last, since the three fields above still copy from `text`.
        record.Beschreibung = std::move(text);
        image.records.push_back(std::move(record));
    }
    return image;
}

std::string EveryControlCharacter() {
    std::string text;
    // Runs from 0 to 31, so a zero byte is among them; `+= c` appends it as a character, where a C
    // string would end. The 'x' after each keeps two control characters from standing side by
    // side, and the result is 64 bytes long.
    for (char c = 0; c < 0x20; ++c) {
        text += c;
        text += 'x';
    }
    return text;
}

// The cases fall into texts that XML would change if they were written plainly (line breaks, tabs,
// quotes, markup, control characters), values at their limits, and the register's own order and
// counter. Names become part of the test names, so they must be unique and made of letters, digits
// or underscores.
INSTANTIATE_TEST_SUITE_P(
    , DataPacketRoundTrip,
    testing::Values(
        RoundTripCase{"EveryFieldKind",
                      [] {
                          return RegisterImage{{Full(1, "Haushalt")}, 2};
                      }},
        RoundTripCase{"NoValueFieldsStayWithoutValue",
                      [] {
                          // Only the ID is set, so the other fields have no value at all. Together
                          // with the next case, which holds empty texts, this requires the two
                          // states to stay distinct on the way through the file.
                          Record bare;
                          bare.ID = 7;
                          return RegisterImage{{bare}, 8};
                      }},
        RoundTripCase{"EmptyTextsStayEmptyTexts", [] { return WithTexts({""}); }},
        RoundTripCase{"UmlautsAndSharpS", [] { return WithTexts({"Änderung über Öl, Maß und Grüße"}); }},
        RoundTripCase{"EmojiAndOtherFourByteCharacters", [] { return WithTexts({"😀 𝄞 𠀋 🇩🇪"}); }},
        RoundTripCase{"RightToLeftText", [] { return WithTexts({"שלום עולם, مرحبا"}); }},
        RoundTripCase{"LineBreaksOfEveryKind",
                      [] {
                          // CR LF, a lone LF and a lone CR must each come back as they were. An
                          // XML parser turns raw line breaks in attribute values into blanks, so
                          // this holds only if they are written in another form.
                          return WithTexts({"a\r\nb", "a\nb\rc", "\r\n\r\n", "x\r\n"});
                      }},
        RoundTripCase{"TabsAndBlanksAtBothEnds",
                      [] {
                          return WithTexts({"\t vorn", "hinten  \t", "   ", "a  \t  b"});
                      }},
        RoundTripCase{"QuotesAndMarkup",
                      [] {
                          // Texts that already look like references or markup: "&amp;" has to come
                          // back as those five characters, not as "&", and the ROW element must
                          // remain a title and not become a record.
                          return WithTexts({"\"'<&>", "&amp; &#10; &lt;", "]]> <!-- -->", "<ROW ID=\"9\"/>"});
                      }},
        RoundTripCase{"ControlCharacters",
                      [] {
                          // The second text goes beyond the ASCII range below 0x20: DEL, then
                          // U+0080 and U+009F in their two-byte UTF-8 form.
                          return WithTexts({EveryControlCharacter(), "\x7F\xC2\x80\xC2\x9F"});
                      }},
        RoundTripCase{"EscapeCharacterAsText",
                      [] {
                          // These four bytes are U+10FFFD. The texts hold it alone, before a
                          // letter or '@', doubled and at the end, so that a text which contains
                          // it on its own account is not mistaken for an escaped control
                          // character.
                          const std::string escape = "\xF4\x8F\xBF\xBD";
                          return WithTexts({escape, escape + "A", escape + escape + "@", "A" + escape});
                      }},
        RoundTripCase{"TextsLongerThanTheirWidthKeptWhole", [] { return WithTexts({std::string(10000, 'T')}); }},
        RoundTripCase{"OneMegabyteDescription",
                      [] {
                          std::string text;
                          while (text.size() < 1024 * 1024) {
                              text += "Der Vorstand beschließt: \"Alles <wird> gut\" & mehr.\r\n";
                          }
                          return WithTexts({text});
                      }},
        RoundTripCase{"DatesAtTheLimitsAndLeapDay",
                      [] {
                          // The first and last day of the four-digit years, and a 29 February.
                          RegisterImage image{{Full(1, "a"), Full(2, "b"), Full(3, "c")}, 4};
                          image.records[0].Datum = Day(1, 1, 1);
                          image.records[1].Datum = Day(9999, 12, 31);
                          image.records[2].Datum = Day(2004, 2, 29);
                          return image;
                      }},
        RoundTripCase{"RegisterOrderAndCounterKept",
                      [] {
                          // The IDs 5, 2, 9 are out of order and the counter 40 is well above the
                          // highest ID plus one, 10. Sorting the records or working the counter
                          // out anew would both show.
                          return RegisterImage{{Full(5, "a"), Full(2, "b"), Full(9, "c")}, 40};
                      }},
        RoundTripCase{"EmptyRegister",
                      [] {
                          return RegisterImage{{}, 1};
                      }}),
    [](const testing::TestParamInfo<RoundTripCase>& info) { return info.param.name; });

TEST(DataPacketReader, ReadsBackOneHundredThousandRecords) {
    RegisterImage image{{}, 100001};
    image.records.reserve(100000);
    for (int i = 1; i <= 100000; ++i) {
        Record record = Full(i, "Beschluss Nr. " + std::to_string(i));
        // The serial runs from 0 to 19999 and starts over, so the dates differ from record to
        // record while staying in a fixed range; serial 0 occurs at every 20000th record.
        record.Datum = platform::Date::FromSerial(i % 20000);
        // Every third record lacks this field, so rows with and without it alternate through the
        // whole file.
        if (i % 3 == 0) {
            record.Speziell.reset();
        }
        image.records.push_back(std::move(record));
    }
    ExpectSameRegister(reg::ReadDataPacket(reg::WriteDataPacket(image), "/tmp/gross.xml"), image);
}

// --- older files --------------------------------------------------------------------------

// The register's records and counter as a .records file gives them: `counter N`, then one
// record a line as PrintTo writes it; lines starting with '#' say why the file is there.
std::string RecordsText(const RegisterImage& image) {
    // Both sides are compared as text, so a failure shows the differing lines and the expected
    // files can be read and edited by hand.
    std::ostringstream text;
    text << "counter " << image.autoIncValue << '\n';
    for (const Record& record : image.records) {
        reg::PrintTo(record, &text);
        text << '\n';
    }
    return text.str();
}

// getline drops the line break and it is put back for each kept line, so a last line without one
// gains it. That matches RecordsText, which ends each line with a break.
std::string WithoutComments(const std::string& text) {
    std::istringstream in(text);
    std::string kept;
    for (std::string line; std::getline(in, line);) {
        if (!line.starts_with('#')) {
            kept += line + '\n';
        }
    }
    return kept;
}

// Each older form of the register file is a file in data/older with the records it holds
// beside it: adding a form needs only the two files.
TEST(DataPacketReader, ReadsEveryOlderFormAsItsRecordsFileSays) {
    const std::filesystem::path folder = std::filesystem::path(KOLVARO_TEST_DATA) / "older";
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (entry.path().extension() == ".xml") {
            files.push_back(entry.path());
        }
    }
    // A directory is listed in no set order; sorting makes runs and their messages the same
    // everywhere.
    std::sort(files.begin(), files.end());
    // Without this, an empty folder or a wrong path would let the loop below run zero times and
    // the test pass.
    ASSERT_FALSE(files.empty()) << folder;
    for (const std::filesystem::path& file : files) {
        SCOPED_TRACE(file.filename().string());
        // replace_extension changes the path it is called on, hence the copy: `file` is still
        // needed with its .xml ending.
        const std::filesystem::path expected = std::filesystem::path(file).replace_extension(".records");
        ASSERT_TRUE(std::filesystem::exists(expected)) << expected;
        // The name given to the reader is a fixed one; the file itself is loaded by Fixture, so
        // its bytes reach the reader as stored.
        EXPECT_EQ(RecordsText(reg::ReadDataPacket(Fixture("older/" + file.filename().string()), "alt.xml")),
                  WithoutComments(Fixture("older/" + expected.filename().string())));
    }
}

// --- encodings ----------------------------------------------------------------------------

std::string OneRecordFile(const std::string& titel) {
    return reg::WriteDataPacket(RegisterImage{{Full(1, titel)}, 2});
}

// Turns UTF-8 into UTF-16 bytes in the order asked for. The input must be well-formed:
// continuation bytes are taken by count from the lead byte, with no check that they are there.
std::string Utf16(const std::string& utf8, bool bigEndian, bool byteOrderMark) {
    std::u16string units;
    for (std::size_t i = 0; i < utf8.size();) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        // The shift leaves just the lead byte's payload bits: 0x1F for two bytes, 0x0F for three,
        // 0x07 for four. For "€", E2 82 AC, that gives 2, then 0x82 and at last 0x20AC in the loop
        // below.
        char32_t c = length == 1 ? lead : lead & (0x7F >> length);
        for (std::size_t k = 1; k < length; ++k) {
            c = c << 6 | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
        }
        i += length;
        // Characters above U+FFFF become a surrogate pair. U+1F600 less 0x10000 is 0xF600; its
        // upper ten bits, 0x3D, give D83D and its lower ten, 0x200, give DE00.
        if (c >= 0x10000) {
            units += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
            units += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
        } else {
            units += static_cast<char16_t>(c);
        }
    }
    // The mark is added as a unit, before the split into bytes, so it comes out in the same byte
    // order as the text: FF FE or FE FF.
    if (byteOrderMark) {
        units.insert(units.begin(), u'\uFEFF');
    }
    std::string bytes;
    for (const char16_t unit : units) {
        const char high = static_cast<char>(unit >> 8);
        const char low = static_cast<char>(unit & 0xFF);
        bytes += bigEndian ? high : low;
        bytes += bigEndian ? low : high;
    }
    return bytes;
}

// Puts raw bytes where the title was, past the writer, which is how a file gets bytes that are not
// UTF-8. The declaration must match the writer's word for word to be found; an empty one removes
// it. "TITEL" in capitals stands for the title, as the field's own name is spelled "Titel".
std::string WithDeclaration(const std::string& declaration, const std::string& titelBytes) {
    std::string file = OneRecordFile("TITEL");
    ReplaceOnce(file, R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)", declaration);
    ReplaceOnce(file, "TITEL", titelBytes);
    return file;
}

struct EncodingCase {
    const char* name;
    std::function<std::string()> bytes;
    // The title expected after reading, in UTF-8 whatever the encoding of `bytes`.
    std::string titel;
};

void PrintTo(const EncodingCase& row, std::ostream* os) {
    *os << row.name;
}

class DataPacketEncodings : public testing::TestWithParam<EncodingCase> {};

TEST_P(DataPacketEncodings, ReadsTheTitle) {
    // Kept in a variable because the string_view further down refers to it.
    const std::string bytes = GetParam().bytes();
    const RegisterImage image = reg::ReadDataPacket(bytes, "kodiert.xml");
    ASSERT_EQ(image.records.size(), 1u);
    EXPECT_EQ(image.records[0].Titel, GetParam().titel);
    // Nor is its start refused before it is read whole.
    EXPECT_NO_THROW(reg::CheckRegisterStart(std::string_view(bytes).substr(0, 4096), "kodiert.xml"));
}

// Holds characters of two, three and four bytes in UTF-8; the emoji also needs a surrogate pair in
// UTF-16.
const std::string kWorldTitle = "Grüße 😀 €";

// The file is put together in UTF-8 and converted as a whole, `before` included. Blanks in
// `before` mean that the first character is not '<', so the byte order has to be told from
// something else than that.
std::string Utf16File(bool bigEndian, bool byteOrderMark, const std::string& before = "") {
    return Utf16(before + WithDeclaration(R"(<?xml version="1.0" encoding="UTF-16" standalone="yes"?>)", kWorldTitle),
                 bigEndian, byteOrderMark);
}

// The same text that WithDeclaration searches for, so passing it leaves the declaration as the
// writer made it.
const std::string kUtf8Declaration = R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)";

// A byte that belongs to no UTF-8 sequence is expected as its Windows-1252 character, with the
// sequences around it kept. In the case of cut sequences, E2 82 before a blank becomes "â‚" and F0
// 9F 98 before "ü" becomes "ðŸ˜", while "ä" and "ü" stay UTF-8. A declared single-byte encoding
// decides by itself: C3 BC under ISO-8859-1 is "Ã¼", not "ü".
INSTANTIATE_TEST_SUITE_P(
    , DataPacketEncodings,
    testing::Values(
        EncodingCase{"ValidUtf8WithoutDeclarationIsUtf8",
                     [] { return WithDeclaration(R"(<?xml version="1.0" standalone="yes"?>)", "Grüße"); }, "Grüße"},
        EncodingCase{"Utf8ByteOrderMark", [] { return "\xEF\xBB\xBF" + OneRecordFile(kWorldTitle); }, kWorldTitle},
        EncodingCase{"InvalidUtf8AfterUtf8DeclarationReadAsWindows1252",
                     [] {
                         return WithDeclaration(R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)",
                                                "M\xFC"
                                                "ller \x80");
                     },
                     "Müller €"},
        EncodingCase{"ForeignByteInAUtf8FileAloneReadAsWindows1252",
                     [] { return WithDeclaration(kUtf8Declaration, "Grüße M\xFCller"); }, "Grüße Müller"},
        EncodingCase{"CutSequenceInAUtf8FileReadAsItsBytes",
                     [] { return WithDeclaration(kUtf8Declaration, "ä\xE2\x82 \xF0\x9F\x98ü"); }, "äâ‚ ðŸ˜ü"},
        // Without declaration, as with one: the file's sequences are UTF-8, its foreign bytes Windows-1252.
        EncodingCase{"ForeignByteInAnUndeclaredUtf8FileAloneReadAsWindows1252",
                     [] { return WithDeclaration(R"(<?xml version="1.0" standalone="yes"?>)", "Größe M\xFCller"); },
                     "Größe Müller"},
        EncodingCase{"ForeignBytesInAFileWithoutAnyDeclarationAloneReadAsWindows1252",
                     [] { return WithDeclaration("", "\x84Größe\x93 \xF0\x9F\x98\x80"); }, "„Größe“ 😀"},
        // Unless the foreign bytes are the more: a Windows-1252 file in which a letter and the mark after
        // it happen to form a sequence ("ß“" is DF 93) stays Windows-1252 throughout.
        EncodingCase{"UndeclaredWindows1252WithASequenceByChanceStaysWindows1252",
                     [] {
                         // The literal is split because a hex escape takes all hex digits that
                         // follow, and the F of "Fuß" is one. Read as UTF-8, DF 93 would be the
                         // single character U+07D3 instead of "ß“".
                         return WithDeclaration(R"(<?xml version="1.0"?>)",
                                                "\x84"
                                                "Fu\xDF\x93");
                     },
                     "„Fuß“"},
        EncodingCase{"Utf8DeclarationInLowerCase",
                     [] { return WithDeclaration("<?xml version='1.0' encoding='utf-8'?>", "ä\xE4"); }, "ää"},
        EncodingCase{"ForeignByteAfterAUtf8ByteOrderMarkAloneReadAsWindows1252",
                     [] { return "\xEF\xBB\xBF" + WithDeclaration(R"(<?xml version="1.0"?>)", "Grüße \x80"); },
                     "Grüße €"},
        EncodingCase{"Latin1DeclarationWinsOverBytesThatLookLikeUtf8",
                     [] { return WithDeclaration(R"(<?xml version="1.0" encoding="ISO-8859-1"?>)", "\xC3\xBC"); },
                     "Ã¼"},
        EncodingCase{"Windows1252DeclarationInSingleQuotesAndLowerCase",
                     [] { return WithDeclaration("<?xml version='1.0' encoding='windows-1252'?>", "\x80 \xE4"); },
                     "€ ä"},
        // Every other encoding that ICU knows is read as declared.
        EncodingCase{
            "Koi8rReadAsDeclared",
            [] { return WithDeclaration(R"(<?xml version="1.0" encoding="KOI8-R"?>)", "\xF0\xD2\xC9\xD7\xC5\xD4"); },
            "Привет"},
        EncodingCase{"Iso885915HasTheEuroSign",
                     [] { return WithDeclaration(R"(<?xml version="1.0" encoding="ISO-8859-15"?>)", "\xA4 \xE4"); },
                     "€ ä"},
        EncodingCase{
            "ShiftJisOfTwoBytesACharacter",
            [] { return WithDeclaration(R"(<?xml version="1.0" encoding="Shift_JIS"?>)", "\x93\xFA\x96\x7B"); },
            "日本"},
        EncodingCase{"ByteTheDeclaredEncodingLacksReadAsReplacementCharacter",
                     [] { return WithDeclaration(R"(<?xml version="1.0" encoding="shift_jis"?>)", "a\xFDz"); },
                     "a\xEF\xBF\xBDz"},
        EncodingCase{"Latin1ByAnotherNameReadAsTheCodePage",
                     [] { return WithDeclaration(R"(<?xml version="1.0" encoding="ISO_8859-1:1987"?>)", "\x80\xE4"); },
                     "€ä"},
        EncodingCase{"AsciiDeclarationReadAsUtf8",
                     [] { return WithDeclaration(R"(<?xml version="1.0" encoding="US-ASCII"?>)", "ä\xE4"); }, "ää"},
        // Bytes that could be read as ASCII tell that they are no UTF-16.
        EncodingCase{"Utf16DeclarationInBytesThatAreNoneIgnored",
                     [] { return WithDeclaration(R"(<?xml version="1.0" encoding="UTF-16"?>)", "Grüße"); }, "Grüße"},
        EncodingCase{"Utf16LittleEndianWithByteOrderMark", [] { return Utf16File(false, true); }, kWorldTitle},
        EncodingCase{"Utf16BigEndianWithByteOrderMark", [] { return Utf16File(true, true); }, kWorldTitle},
        EncodingCase{"Utf16LittleEndianWithoutByteOrderMark", [] { return Utf16File(false, false); }, kWorldTitle},
        EncodingCase{"Utf16BigEndianWithoutByteOrderMark", [] { return Utf16File(true, false); }, kWorldTitle},
        EncodingCase{"Utf16LittleEndianWithoutByteOrderMarkAfterALineBreak",
                     [] { return Utf16File(false, false, "\n"); }, kWorldTitle},
        EncodingCase{"Utf16BigEndianWithoutByteOrderMarkAfterBlanks", [] { return Utf16File(true, false, " \t\r\n"); },
                     kWorldTitle}),
    [](const testing::TestParamInfo<EncodingCase>& info) { return info.param.name; });

// The text is checked sixteen bytes at a time; a character must be read the same wherever it
// falls in such a block, its last byte in the next one included.
TEST(DataPacketReader, ReadsACharacterTheSameAtEveryPlace) {
    const std::string declaration = R"(<?xml version="1.0" standalone="yes"?>)";
    // Forty steps move the text through more than two blocks of sixteen, so each of its bytes
    // comes to stand at each place in a block.
    for (std::size_t before = 0; before < 40; ++before) {
        const std::string lead(before, 'a');
        const auto titleOf = [&](const std::string& titelBytes) {
            const RegisterImage image = reg::ReadDataPacket(WithDeclaration(declaration, titelBytes), "stelle.xml");
            // at() throws if the file gave no record, and value_or makes a missing title visible
            // in the message.
            return image.records.at(0).Titel.value_or("<none>");
        };
        EXPECT_EQ(titleOf(lead + "äü€😀b"), lead + "äü€😀b") << before;
        // A lead byte without its continuation, in a file without sequences, is Windows-1252.
        EXPECT_EQ(titleOf(lead + "\xC3x\xE4"), lead + "Ãxä") << before;
        // Here the lead byte C3 is the title's last byte, with the closing quote after it; the
        // reader must not take the quote for its continuation.
        EXPECT_EQ(titleOf(lead + "\xE4\xC3"), lead + "äÃ") << before;
        // Well-formed UTF-8 that is no text is replaced where it stands.
        EXPECT_EQ(titleOf(lead + "ä\xEF\xBF\xBEü"), lead + "ä\xEF\xBF\xBDü") << before;
    }
}

// The conversion goes in pieces; a piece never begins inside a sequence, wherever the sequences
// fall (the piece's size is no multiple of the nine bytes repeated here).
TEST(DataPacketReader, ReadsALargeUtf8FileWithOneForeignByte) {
    std::string text;
    while (text.size() < 1024 * 1024) {
        text += "€😀ä";
    }
    RegisterImage image{{Full(1, "Titel")}, 2};
    image.records[0].Beschreibung = text;
    std::string file = reg::WriteDataPacket(image);
    // The search text includes the attribute name and '=', so it hits the row and not the field
    // definition, where the name stands as attrname="Titel". E9 is "é" in Windows-1252.
    ReplaceOnce(file, "Titel=\"Titel\"", "Titel=\"Tit\xE9l\"");
    // Changed only after writing: the writer saw the old title, and the image now serves as what
    // is expected.
    image.records[0].Titel = "Titél";
    ExpectSameRegister(reg::ReadDataPacket(platform::ByteBuffer(file), "gross.xml"), image);
}

// A large text is checked for UTF-8 in pieces on several cores, cut wherever its size puts the
// cut. Without a declaration a file that is UTF-8 must be read as such, and one foreign byte in
// it must be read as Windows-1252 alone, however the cuts fall among the sequences.
TEST(DataPacketReader, TellsALargeFileUtf8WhereverItsPiecesAreCut) {
    const std::string pattern = "€😀ä";
    std::string text;
    while (text.size() < 2 * 1024 * 1024 + 4096) {
        text += pattern;
    }
    RegisterImage image{{Full(1, "Titel")}, 2};
    image.records[0].Beschreibung = text;
    std::string plain = reg::WriteDataPacket(image);
    // Without the encoding named, the reader has to tell from the bytes that this is UTF-8.
    ReplaceOnce(plain, R"( encoding="UTF-8")", "");
    // Marks where the long text ends in the file. It is found by its raw bytes, so this relies on
    // the writer putting these characters out unescaped.
    const std::size_t textEnd = plain.find(text) + text.size();
    // Two pieces of a megabyte or more, cut in the middle: two bytes more at the end move the cut
    // one byte along the text.
    for (std::size_t shift = 0; shift < 2 * pattern.size(); shift += 2) {
        // File and description both start afresh from the unchanged text in each round, since the
        // byte put in further down must not carry over.
        std::string file = plain;
        file.insert(textEnd, shift, 'a');
        image.records[0].Beschreibung = text + std::string(shift, 'a');
        ExpectSameRegister(reg::ReadDataPacket(platform::ByteBuffer(file), "gross.xml"), image);

        // A continuation byte too many, after the four-byte character nearest the middle.
        const std::size_t foreign = file.find("😀", file.size() / 2) + std::string("😀").size();
        // Put in behind a complete character, the byte 80 cannot belong to it, so it stands alone
        // and is read as "€".
        file.insert(foreign, "\x80");
        std::string description(*image.records[0].Beschreibung);
        // `textEnd - text.size()` is where the description begins in the file; subtracting it
        // turns the file offset into one within the description. The shift does not disturb this,
        // as its letters come after the text. One byte in the file is three in the expected text.
        description.insert(foreign - (textEnd - text.size()), "€");
        image.records[0].Beschreibung = description;
        ExpectSameRegister(reg::ReadDataPacket(platform::ByteBuffer(file), "gross.xml"), image);
    }
}

// Goes through a ByteBuffer instead of a string; the three bytes of the mark must not end up in
// the text or stop the XML from being recognised.
TEST(DataPacketReader, ReadsHandedOverBytesAfterAByteOrderMark) {
    const RegisterImage image{{Full(1, "Grüße"), Full(2, "Satzung")}, 3};
    const std::string file = "\xEF\xBB\xBF" + reg::WriteDataPacket(image);
    ExpectSameRegister(reg::ReadDataPacket(platform::ByteBuffer(file), "bom.xml"), image);
}

std::string ReplaceAll(std::string text, const std::string& from, const std::string& to) {
    // The search goes on behind the inserted text, so the loop ends even if `to` contains `from`.
    // `from` must not be empty: an empty text is found at every place and the loop would not end.
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
    return text;
}

// Far more than one piece of the conversion, with characters of two and three bytes in UTF-8
// on every boundary between pieces somewhere.
std::string LargeWindows1252File(int records) {
    RegisterImage image{{}, records + 1};
    for (int id = 1; id <= records; ++id) {
        // Zero to six extra letters give rows of different lengths, which shifts the special
        // characters against the boundaries between pieces.
        image.records.push_back(Full(id, "TITEL" + std::string(static_cast<std::size_t>(id % 7), 'x')));
    }
    std::string file = reg::WriteDataPacket(image);
    ReplaceOnce(file, R"( encoding="UTF-8")", "");
    // The bytes are "Grüß€„“ä" in Windows-1252. DF 80 would also pass for a UTF-8 sequence, but
    // FC, 84, 93 and E4 in the same title would not, so the file must be read as Windows-1252
    // throughout.
    return ReplaceAll(file, "TITEL", "Gr\xFC\xDF\x80\x84\x93\xE4");
}

TEST(DataPacketReader, ReadsALargeWindows1252File) {
    const RegisterImage image = reg::ReadDataPacket(platform::ByteBuffer(LargeWindows1252File(5000)), "alt.xml");
    ASSERT_EQ(image.records.size(), 5000u);
    for (const Record& record : image.records) {
        // ASSERT ends the test at the first wrong record, which its ID names, instead of reporting
        // thousands.
        ASSERT_EQ(record.Titel, "Grüß€„“ä" + std::string(static_cast<std::size_t>(record.ID % 7), 'x')) << record.ID;
        ASSERT_EQ(record.Beschreibung, "Zeile 1\r\nZeile 2") << record.ID;
    }
}

TEST(DataPacketReader, NamesTheLineOfAFaultInALargeWindows1252File) {
    std::string file = LargeWindows1252File(5000);
    // Searched from the end, so the fault lies in the last record and the reader has to count
    // lines through the whole converted text.
    const std::size_t last = file.rfind(R"(Datum="20050201")");
    // 16 is the length of Datum="20050201"; the new value is one digit short of a date.
    file.replace(last, 16, R"(Datum="2005020")");
    try {
        reg::ReadDataPacket(file, "alt.xml");
        // Reached only if nothing was thrown; without it, a file that loads despite its fault
        // would pass the test.
        ADD_FAILURE() << "loaded";
    } catch (const reg::RegisterError& error) {
        EXPECT_NE(std::string(error.what()).find("line 5002: Datum '2005020'"), std::string::npos) << error.what();
    }
}

// --- field definitions --------------------------------------------------------------------

const char* const kIdField = R"(<FIELD attrname="ID" fieldtype="i4" readonly="true" SUBTYPE="Autoinc"/>)";
// These elements are searched for in the writer's output, so they must equal it to the character,
// attribute order included. A change in how the writer puts out a field has to be made here too.
const char* const kSpeziellField = R"(<FIELD attrname="Speziell" fieldtype="string" WIDTH="50"/>)";
const char* const kDatumField = R"(<FIELD attrname="Datum" fieldtype="date"/>)";
const char* const kTitelField = R"(<FIELD attrname="Titel" fieldtype="string" WIDTH="50"/>)";
const char* const kStichworteField = R"(<FIELD attrname="Stichworte" fieldtype="string" WIDTH="99"/>)";
const char* const kBeschreibungField = R"(<FIELD attrname="Beschreibung" fieldtype="bin.hex" SUBTYPE="Text"/>)";

struct FieldCase {
    const char* name;
    // Applied in this order, each to the result of the one before; an empty second text removes
    // the element.
    std::vector<std::pair<std::string, std::string>> edits;  // FIELD elements replaced
    std::string error;                                       // empty: the file loads
};

void PrintTo(const FieldCase& row, std::ostream* os) {
    *os << row.name;
}

class DataPacketFieldChecks : public testing::TestWithParam<FieldCase> {};

// Built once and used both to write the file and as what is expected. The title has 60 letters
// where the field's WIDTH is 50, so the cases that load also show that the width does not cut a
// text.
const RegisterImage& FieldCheckImage() {
    static const RegisterImage image{{Full(1, std::string(60, 'T'))}, 2};
    return image;
}

TEST_P(DataPacketFieldChecks, ChecksTheFields) {
    std::string file = reg::WriteDataPacket(FieldCheckImage());
    for (const auto& [from, to] : GetParam().edits) {
        ReplaceOnce(file, from, to);
    }
    if (GetParam().error.empty()) {
        ExpectSameRegister(reg::ReadDataPacket(file, "felder.xml"), FieldCheckImage());
        return;
    }
    try {
        reg::ReadDataPacket(file, "felder.xml");
        ADD_FAILURE() << "loaded";
    } catch (const reg::RegisterError& error) {
        // The whole message is compared, not a part of it: register name, field, expected and
        // actual kind are all fixed by these cases.
        EXPECT_EQ(std::string(error.what()), GetParam().error);
    }
}

// Gives the edit that changes a field's kind: the element is kept up to its name, and everything
// from fieldtype on is replaced. For kDatumField and fieldtype="time" the new element is <FIELD
// attrname="Datum" fieldtype="time"/>. WIDTH, SUBTYPE and readonly are lost unless given again.
std::pair<std::string, std::string> Kind(const char* field, const std::string& attributes) {
    return {field, std::string(field).substr(0, std::string(field).find(" fieldtype")) + " " + attributes + "/>"};
}

// With two faults in a file, the one reported is Datum's, although Beschreibung is missing as
// well. A kind without a name of its own is reported by the file's word, here "fixed". Integer
// kinds up to 32 bits load as ID, while i8 does not. The last case moves the ID field behind
// Beschreibung and adds an unknown one, so fields must be matched by name and not by position.
INSTANTIATE_TEST_SUITE_P(
    , DataPacketFieldChecks,
    testing::Values(FieldCase{"IdMissing", {{kIdField, ""}}, "cds1: Field 'ID' not found"},
                    FieldCase{"TitelMissing", {{kTitelField, ""}}, "cds1: Field 'Titel' not found"},
                    FieldCase{"FirstFaultInFieldOrderReported",
                              {{kBeschreibungField, ""}, Kind(kDatumField, R"(fieldtype="string" WIDTH="10")")},
                              "cds1: Type mismatch for field 'Datum', expecting: Date actual: String"},
                    FieldCase{"DatumAsDateTime",
                              {Kind(kDatumField, R"(fieldtype="dateTime")")},
                              "cds1: Type mismatch for field 'Datum', expecting: Date actual: DateTime"},
                    FieldCase{"DatumAsTime",
                              {Kind(kDatumField, R"(fieldtype="time")")},
                              "cds1: Type mismatch for field 'Datum', expecting: Date actual: Time"},
                    FieldCase{"IdAsLargeInt",
                              {Kind(kIdField, R"(fieldtype="i8")")},
                              "cds1: Type mismatch for field 'ID', expecting: AutoInc actual: LargeInt"},
                    FieldCase{"IdAsFloat",
                              {Kind(kIdField, R"(fieldtype="r8")")},
                              "cds1: Type mismatch for field 'ID', expecting: AutoInc actual: Float"},
                    FieldCase{"SpeziellAsInteger",
                              {Kind(kSpeziellField, R"(fieldtype="i4")")},
                              "cds1: Type mismatch for field 'Speziell', expecting: String actual: Integer"},
                    FieldCase{"TitelAsAutoInc",
                              {Kind(kTitelField, R"(fieldtype="i4" SUBTYPE="Autoinc")")},
                              "cds1: Type mismatch for field 'Titel', expecting: String actual: AutoInc"},
                    FieldCase{"DatumAsSmallInt",
                              {Kind(kDatumField, R"(fieldtype="i2")")},
                              "cds1: Type mismatch for field 'Datum', expecting: Date actual: SmallInt"},
                    FieldCase{"DatumAsWideString",
                              {Kind(kDatumField, R"(fieldtype="string.uni" WIDTH="20")")},
                              "cds1: Type mismatch for field 'Datum', expecting: Date actual: String"},
                    FieldCase{"SpeziellAsBoolean",
                              {Kind(kSpeziellField, R"(fieldtype="boolean")")},
                              "cds1: Type mismatch for field 'Speziell', expecting: String actual: Boolean"},
                    FieldCase{"TitelAsMemo",
                              {Kind(kTitelField, R"(fieldtype="bin.hex" SUBTYPE="Text")")},
                              "cds1: Type mismatch for field 'Titel', expecting: String actual: Memo"},
                    FieldCase{"StichworteOfUnknownKindNamedByItsWord",
                              {Kind(kStichworteField, R"(fieldtype="fixed")")},
                              "cds1: Type mismatch for field 'Stichworte', expecting: String actual: fixed"},
                    FieldCase{"BeschreibungAsBlob",
                              {Kind(kBeschreibungField, R"(fieldtype="bin.hex" SUBTYPE="Binary")")},
                              "cds1: Type mismatch for field 'Beschreibung', expecting: Memo actual: Blob"},
                    FieldCase{"BeschreibungAsString",
                              {Kind(kBeschreibungField, R"(fieldtype="string" WIDTH="255")")},
                              "cds1: Type mismatch for field 'Beschreibung', expecting: Memo actual: String"},
                    FieldCase{"IdAsPlainIntegerLoads", {Kind(kIdField, R"(fieldtype="i4")")}, ""},
                    FieldCase{"IdAsSmallIntLoads", {Kind(kIdField, R"(fieldtype="i2")")}, ""},
                    FieldCase{"IdAsUnsignedWordLoads", {Kind(kIdField, R"(fieldtype="ui2")")}, ""},
                    FieldCase{"TextsAsWideStringsLoad",
                              {Kind(kSpeziellField, R"(fieldtype="string.uni" WIDTH="100")"),
                               Kind(kStichworteField, R"(fieldtype="string.uni" WIDTH="198")")},
                              ""},
                    FieldCase{
                        "NarrowWidthKeepsLongerTextsWhole", {Kind(kTitelField, R"(fieldtype="string" WIDTH="5")")}, ""},
                    FieldCase{"BeschreibungAsWideTextMemoLoads",
                              {Kind(kBeschreibungField, R"(fieldtype="bin.hex" SUBTYPE="WideText")")},
                              ""},
                    FieldCase{"FieldsInAnotherOrderAndUnknownFieldsLoad",
                              {{kIdField, ""},
                               {kBeschreibungField, std::string(kBeschreibungField) + kIdField +
                                                        R"(<FIELD attrname="Extra" fieldtype="r8" required="true"/>)"}},
                              ""}),
    [](const testing::TestParamInfo<FieldCase>& info) { return info.param.name; });

TEST(DataPacketReader, NamesTheRegisterItReadsFor) {
    std::string file = reg::WriteDataPacket(FieldCheckImage());
    ReplaceOnce(file, kTitelField, "");
    try {
        // The third argument replaces the "cds1" that the messages above start with when it is
        // left out.
        reg::ReadDataPacket(file, "felder.xml", "cds2");
        ADD_FAILURE() << "loaded";
    } catch (const reg::RegisterError& error) {
        EXPECT_STREQ(error.what(), "cds2: Field 'Titel' not found");
    }
}

// --- room for adding ----------------------------------------------------------------------

// A register read from a file takes the records added next without moving the ones read: at a
// million records that move froze the window on the first "Übernehmen" of a new record.
TEST(DataPacketReader, LeavesRoomForTheRecordsAddedAfterOpening) {
    RegisterImage written;
    for (int i = 1; i <= 1000; ++i) {
        written.records.push_back(Full(i, "Titel " + std::to_string(i)));
    }
    // One above the last ID, as the records were put in directly and nothing else has moved the
    // counter.
    written.autoIncValue = 1001;
    const std::pair<const char*, std::string> files[] = {
        {"as written", reg::WriteDataPacket(written)},
        {"an older form", Fixture("older/change-log.xml")},
    };
    const platform::LocaleServices locale("de_DE");
    for (const auto& [name, bytes] : files) {
        SCOPED_TRACE(name);
        reg::Register cds1(locale);
        cds1.Open(reg::ReadDataPacket(bytes, "neu.xml"));
        // Kept only to compare addresses, not to read through: if the list had to grow into new
        // memory, data() would return another one.
        const Record* read = cds1.AllRecords().data();
        // Each round takes a new record the whole way, from Append through a field's value to
        // Post. The room left has to be enough for 64 of them, on top of the records that were
        // read.
        for (int added = 1; added <= 64; ++added) {
            cds1.Append();
            cds1.SetFieldValues("Titel", "Neu " + std::to_string(added));
            cds1.Post();
        }
        EXPECT_EQ(cds1.AllRecords().data(), read);
    }
}

}  // namespace
