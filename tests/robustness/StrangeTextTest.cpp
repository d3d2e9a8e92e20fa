// Long and unusual texts typed into a record: stored cut to the field's width without splitting
// a character, then saved and loaded without further loss and exported as text, one line per
// cell.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "export/ExportRows.h"
#include "export/HtmlDocument.h"
#include "platform/LocaleServices.h"
#include "register/Register.h"
#include "tests/robustness/ScratchFolder.h"

namespace {

// Counts units, not bytes or characters: 3334 times "aß😀" is 10002 characters in 23338 bytes,
// since the unit takes 1 + 2 + 4 bytes.
std::string Repeat(std::string_view unit, std::size_t times) {
    std::string text;
    text.reserve(unit.size() * times);
    for (std::size_t i = 0; i < times; ++i) {
        text += unit;
    }
    return text;
}

// `stored` is what the field must hold after Post; it equals `typed` where the text fits the
// field.
struct TextCase {
    std::string name;
    std::string field;
    std::string typed;
    std::string stored;
};

// GoogleTest finds this by the argument's type and shows the case name in its messages instead of
// the struct's raw bytes.
void PrintTo(const TextCase& row, std::ostream* os) {
    *os << row.name;
}

// Undoes the export's single-byte form: ISO-8859-1 bytes and decimal character references
// become UTF-8 again.
std::string DecodeLatin1(std::string_view line) {
    // Writes one code point as one to four UTF-8 bytes: the lead byte takes the top bits, each
    // further byte six more. 0xDF (ß) becomes 0xC3 0x9F.
    const auto append = [](std::string& out, std::uint32_t code) {
        if (code < 0x80) {
            out += static_cast<char>(code);
        } else if (code < 0x800) {
            out += static_cast<char>(0xC0 | (code >> 6));
            out += static_cast<char>(0x80 | (code & 0x3F));
        } else if (code < 0x10000) {
            out += static_cast<char>(0xE0 | (code >> 12));
            out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (code >> 18));
            out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
        }
    };
    std::string out;
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (line.substr(i, 2) == "&#") {
            const std::size_t end = line.find(';', i);
            // Takes one to seven characters between "&#" and ";", so std::stoul stays in range; it
            // would throw if they did not start with a number. In "&#128512;" `end - i` is 8 and
            // the six digits give 😀. Named references such as "&lt;" are copied through unchanged.
            if (end != std::string_view::npos && end > i + 2 && end - i < 10) {
                append(out, static_cast<std::uint32_t>(std::stoul(std::string(line.substr(i + 2, end - i - 2)))));
                // Leaves `i` on the semicolon; the loop's own step moves past it.
                i = end;
                continue;
            }
        }
        // Without the cast, a byte from 0x80 up would turn negative where char is signed and reach
        // `append` as a huge code.
        append(out, static_cast<unsigned char>(line[i]));
    }
    return out;
}

std::vector<std::string> DocumentLines(const std::string& document) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    // Splits at CR LF pairs only, so a lone line feed inside a cell's text stays within its line.
    for (std::size_t end; (end = document.find("\r\n", start)) != std::string::npos; start = end + 2) {
        lines.push_back(document.substr(start, end - start));
    }
    EXPECT_EQ(start, document.size()) << "the document does not end with a line break";
    return lines;
}

class StrangeTextTest : public testing::TestWithParam<TextCase> {
protected:
    platform::LocaleServices FLocale{"de_DE"};
    robustness::ScratchFolder FFolder;
};

TEST_P(StrangeTextTest, SurvivesStoringSavingLoadingAndExport) {
    const TextCase& row = GetParam();
    reg::Register typed(FLocale);
    typed.Open({});
    typed.Append();
    typed.SetFieldValues("Datum", "01.02.2005");
    typed.SetFieldValues("Titel", "Beschluss");
    // Set after "Titel", so that a case for that very field replaces the placeholder title.
    typed.SetFieldValues(row.field, row.typed);
    typed.Post();
    ASSERT_EQ(typed.FieldValues(row.field), row.stored);

    const std::string file = FFolder.File("Beschluesse.xml");
    typed.SaveToFile(file);
    reg::Register loaded(FLocale);
    loaded.LoadFromFile(file);
    ASSERT_EQ(loaded.RecordCount(), 1);
    EXPECT_EQ(loaded.AllRecords(), typed.AllRecords());

    const std::string exportFile = FFolder.File("Beschluesse.html");
    exporter::WriteHtmlExport(exportFile, exporter::CollectExportRows(loaded, FLocale));
    const std::vector<std::string> lines = DocumentLines(robustness::ReadFile(exportFile));
    // A row is its opening line and three lines per cell (<td>, the text, </td>); a carriage
    // return inside a text is marked up, so none may be left in a line.
    std::size_t rowStart = 0;
    // Index 0 stands for "no row yet", so the row's opening line must come later in the document,
    // which the check after the loop demands.
    for (std::size_t i = 0; i < lines.size(); ++i) {
        EXPECT_EQ(lines[i].find('\r'), std::string::npos) << "line " << i;
        if (lines[i].starts_with("    <tr class=")) {
            ASSERT_EQ(rowStart, 0u) << "a second row";
            rowStart = i;
        }
    }
    ASSERT_NE(rowStart, 0u);
    ASSERT_GT(lines.size(), rowStart + 13);
    const reg::Record& record = loaded.AllRecords().front();
    // In the order of the exported columns. The keywords are not among them, so their case is
    // checked by storing and reloading alone.
    const std::string cells[] = {"01.02.2005", record.Speziell.value_or(""), record.Titel.value_or(""),
                                 record.Beschreibung.value_or("")};
    for (std::size_t cell = 0; cell < 4; ++cell) {
        // Skips the row's opening line and three lines for each earlier cell: the title, cell 2,
        // starts at `rowStart + 7`.
        const std::size_t at = rowStart + 1 + 3 * cell;
        EXPECT_EQ(lines[at], "      <td>");
        // None of these texts holds allowed markup: "<", ">" and "&" are references, a C0 control
        // is U+10FFFD and its caret letter, as in the register file, and DEL the replacement
        // character.
        std::string shown;
        for (char c : cells[cell]) {
            const auto byte = static_cast<unsigned char>(c);
            // Only the carriage return becomes a break; a line feed is kept, so "drei\r\n" is
            // expected as "drei<br />" and a line feed.
            if (c == '\r') {
                shown += "<br />";
            } else if (c == '<' || c == '>' || c == '&') {
                shown += c == '<' ? "&lt;" : c == '>' ? "&gt;" : "&amp;";
            } else if (byte < 0x20 && c != '\t' && c != '\n') {
                shown += "\xF4\x8F\xBF\xBD";
                // Adding the byte to '@' gives the caret letter: 0x01 becomes 'A', 0x1B becomes
                // '['.
                shown += static_cast<char>('@' + byte);
            } else if (byte == 0x7F) {
                shown += "\xEF\xBF\xBD";
            } else {
                shown += c;
            }
        }
        EXPECT_EQ(DecodeLatin1(lines[at + 1]), "        " + (shown.empty() ? "&nbsp;" : shown)) << "cell " << cell;
        EXPECT_EQ(lines[at + 2], "      </td>");
    }
    EXPECT_EQ(lines[rowStart + 13], "    </tr>");
}

// The literal is split after \x7f because a hex escape takes every hex digit that follows, and the
// "b" would become part of it.
const std::string kControls =
    "a\x01\x02\x07\x08\x0b\x0c\x1b\x1f\x7f"
    "b\tc";
// Must stay below `kControls`, as globals of one file are initialised in the order of their
// definition.
const std::string kMixedLine = "Zeile 😀 𝄞 שלום مرحبا <&> \"'\t" + kControls + "\r\n";

// The cut texts all come to 50 characters: 16 * 3 + 2 for the first title, 10 * 5 for the Arabic
// and Hebrew ones. The division rounds down, so the long description ends on a whole line at or
// just under 1048576 bytes.
INSTANTIATE_TEST_SUITE_P(
    Texts, StrangeTextTest,
    testing::Values(
        TextCase{"TitleOfTenThousandCharactersIsCutToFifty", "Titel", Repeat("aß😀", 3334), Repeat("aß😀", 16) + "aß"},
        TextCase{"FourByteCharactersAreNeverSplit", "Titel", Repeat("😀", 10000), Repeat("😀", 50)},
        TextCase{"RightToLeftTitle", "Titel", Repeat("مرحبا", 2000), Repeat("مرحبا", 10)},
        TextCase{"ControlCharactersInKeywords", "Stichworte", kControls, kControls},
        TextCase{"SpeziellCutAtItsWidth", "Speziell", Repeat("שלום😀", 100), Repeat("שלום😀", 10)},
        TextCase{"DescriptionOfOneMegabyte", "Beschreibung", Repeat(kMixedLine, (1u << 20) / kMixedLine.size()),
                 Repeat(kMixedLine, (1u << 20) / kMixedLine.size())},
        TextCase{"BareLineBreaksInDescription", "Beschreibung", "eins\nzwei\rdrei\r\n", "eins\nzwei\rdrei\r\n"}),
    [](const testing::TestParamInfo<TextCase>& info) { return info.param.name; });

}  // namespace
