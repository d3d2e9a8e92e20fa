// Arbitrary record texts through the export: the document is well-formed XML with nothing in its
// cells but the allowed markup, sanitising is idempotent, and a text with nothing to make safe
// goes out as it is.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "export/CellSanitiser.h"
#include "export/HtmlDocument.h"
#include "export/check/DocumentCheck.h"

namespace {

[[noreturn]] void Fail(const char* what, const std::string& detail = {}) {
    std::fprintf(stderr, "export: %s %s\n", what, detail.c_str());
    std::abort();
}

// Neither markup characters nor control characters (C0 but tab, line feed and carriage return;
// DEL; C1) nor U+FFFE and U+FFFF.
bool IsPlain(std::string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        const auto next = [&](std::size_t k) {
            return i + k < text.size() ? static_cast<unsigned char>(text[i + k]) : 0;
        };
        if (c == '<' || c == '>' || c == '&' || (c < 0x20 && c != '\t' && c != '\n' && c != '\r') || c == 0x7F ||
            (c == 0xC2 && next(1) >= 0x80 && next(1) <= 0x9F) ||
            (c == 0xEF && next(1) == 0xBF && (next(2) == 0xBE || next(2) == 0xBF))) {
            return false;
        }
    }
    return true;
}

// Byte 0xFF, which no UTF-8 text holds, parts the input into cell texts, four to a row; the rows
// point into the input, as they point into the register's records in the program.
std::vector<exporter::ExportRow> RowsOf(std::string_view input) {
    std::vector<std::string_view> texts;
    std::size_t start = 0;
    for (std::size_t cut = input.find('\xFF'); cut != std::string_view::npos; cut = input.find('\xFF', start)) {
        texts.push_back(input.substr(start, cut - start));
        start = cut + 1;
    }
    texts.push_back(input.substr(start));
    texts.resize((texts.size() + 3) / 4 * 4);
    std::vector<exporter::ExportRow> rows;
    for (std::size_t i = 0; i < texts.size(); i += 4) {
        rows.push_back({texts[i], texts[i + 1], texts[i + 2], texts[i + 3]});
    }
    return rows;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::vector<exporter::ExportRow> rows = RowsOf(input);

    std::string scratch, again;
    for (const exporter::ExportRow& row : rows) {
        for (const std::string_view text : {row.datum, row.speziell, row.titel, row.beschreibung}) {
            const std::string_view safe = exporter::SanitiseCellText(text, scratch);
            if (exporter::SanitiseCellText(safe, again) != safe) {
                Fail("sanitising twice changes", std::string(safe));
            }
            if (IsPlain(text) && safe.data() != text.data()) {
                Fail("a text with nothing to make safe changes:", std::string(text));
            }
        }
    }

    const std::string document = exporter::BuildHtmlDocument(rows);
    const std::string fault = exportcheck::FindFault(document, rows.size());
    if (!fault.empty()) {
        Fail("the document", fault);
    }
    return 0;
}
