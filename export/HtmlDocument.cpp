#include "export/HtmlDocument.h"

#include <algorithm>
#include <cerrno>
#include <iterator>
#include <system_error>

#include "export/CellSanitiser.h"
#include "export/OrderedPieces.h"
#include "platform/AtomicFile.h"
#include "platform/SingleByteText.h"

namespace exporter {

namespace {

constexpr std::string_view kHead[] = {
    // Without the declaration an XML reader takes the document for UTF-8 and stops at the first
    // umlaut.
    R"(<?xml version="1.0" encoding="iso-8859-1"?>)",
    R"(<!DOCTYPE html PUBLIC "-//W3C//DTD XHTML 1.1//EN" "http://www.w3.org/TR/xhtml11/DTD/xhtml11.dtd">)",
    R"(<html xml:lang="de" xmlns="http://www.w3.org/1999/xhtml">)",
    R"(<head>)",
    R"(  <title>Kolvaro - Daten-Export</title>)",
    R"(  <meta http-equiv="Content-Type" content="text/html; charset=iso-8859-1" />)",
    R"(  <meta http-equiv="content-language" content="de" />)",
    R"(  <meta name="author" content="Quirmo  by Tavrek" />)",
    R"(  <meta name="generator" content="Kolvaro - Das Beschluss-Verzeichnis" />)",
    R"(  <style type="text/css">)",
    R"(    <!--)",
    R"(    body { font-family: sans-serif; font-size: 1em; margin: 2em; })",
    R"(    p { margin: 0px; })",
    R"(    h2 { font-size: 1.2em; font-weight: bold; color: #89290a; margin-bottom: 2em; })",
    R"(    a:link { color: #000; text-decoration: underline; })",
    R"(    table { border: #ccc 1px solid; })",
    R"(    td { padding: 0.3em 1em; vertical-align: top; })",
    R"(    th { padding: 0.3em 1em; text-align: left; })",
    R"(    .tr1 { background-color: #eee; })",
    R"(    .tr2 { background-color: #ddd; })",
    R"(    #footer { font-size: 0.8em; margin-top: 2em; })",
    R"(    //-->)",
    R"(  </style>)",
    R"(</head>)",
    R"()",
    R"(<body style="background-color: #fffbf0;">)",
    R"(  <h2>Kolvaro - Daten-Export</h2>)",
    R"(  <table>)",
    R"(    <tr style="background-color: #666; color: #fffbf0">)",
    R"(      <th>Datum:</th>)",
    R"(      <th>Kategorie:</th>)",
    R"(      <th>Titel:</th>)",
    R"(      <th>Beschreibung:</th>)",
    R"(    </tr>)",
    R"()",
};

constexpr std::string_view kLineEnd = "\r\n";
constexpr std::string_view kBreak = "<br />";

// The document's own lines go out as they are, which is its encoding only while they are ASCII.
constexpr bool IsAsciiLiteral(std::string_view text) {
    for (char c : text) {
        if (static_cast<unsigned char>(c) >= 0x80) {
            return false;
        }
    }
    return true;
}
static_assert(std::all_of(std::begin(kHead), std::end(kHead), IsAsciiLiteral));

void AppendLine(std::string& out, std::string_view line) {
    out += line;
    out += kLineEnd;
}

// `scratch` holds the sanitised text of a cell that needs it, reused from cell to cell.
void AppendCell(std::string& out, std::string_view stored, std::string& scratch) {
    out += "      <td>\r\n        ";
    if (stored.empty()) {
        out += "&nbsp;";
    } else {
        std::string_view text = SanitiseCellText(stored, scratch);
        // Only the carriage return of a line break is marked up; its line feed stays in the line.
        // Cutting the text at a CR cuts no character, so each piece converts on its own.
        for (std::size_t cr = text.find('\r'); cr != std::string_view::npos; cr = text.find('\r')) {
            platform::AppendLatin1WithReferences(out, text.substr(0, cr));
            out += kBreak;
            text.remove_prefix(cr + 1);
        }
        platform::AppendLatin1WithReferences(out, text);
    }
    out += "\r\n      </td>\r\n";
}

// The rows' texts lie apart on the heap, each a fresh miss of the cache when its row is written:
// they are asked for a few rows ahead, their first bytes, which starts the processor's own
// prefetching on the rest. Rows read from a register ask for their records further ahead still.
constexpr std::size_t kPrefetchDistance = 4;
constexpr std::size_t kRecordPrefetchDistance = 8;

// Rows given as texts, read as the rows of a register are.
class RowTexts {
public:
    explicit RowTexts(std::span<const ExportRow> rows) : FRows(rows) {}
    std::size_t size() const { return FRows.size(); }
    const ExportRow& Row(std::size_t row) const { return FRows[row]; }
    void PrefetchRecord(std::size_t) const {}
    void PrefetchTexts(std::size_t row) const {
        for (std::string_view text : {FRows[row].speziell, FRows[row].titel, FRows[row].beschreibung}) {
            __builtin_prefetch(text.data());
        }
    }

private:
    std::span<const ExportRow> FRows;
};

void AppendHead(std::string& out) {
    for (std::string_view line : kHead) {
        AppendLine(out, line);
    }
}

// The rows k = high-1 down to low: earliest date first; the class goes by the row's number, not
// by its place in the document. `scratch` is reused from cell to cell.
template <class Rows>
void AppendRows(const Rows& rows, std::size_t high, std::size_t low, std::string& out, std::string& scratch) {
    for (std::size_t k = high; k-- > low;) {
        if (k >= kRecordPrefetchDistance) {
            rows.PrefetchRecord(k - kRecordPrefetchDistance);
        }
        if (k >= kPrefetchDistance) {
            rows.PrefetchTexts(k - kPrefetchDistance);
        }
        const ExportRow row = rows.Row(k);
        AppendLine(out, k % 2 == 1 ? R"(    <tr class="tr1">)" : R"(    <tr class="tr2">)");
        AppendCell(out, row.datum, scratch);
        AppendCell(out, row.speziell, scratch);
        AppendCell(out, row.titel, scratch);
        AppendCell(out, row.beschreibung, scratch);
        AppendLine(out, "    </tr>");
    }
}

void AppendFoot(std::string& out, std::string_view productUrl) {
    AppendLine(out, "  </table>");
    out += R"(  <p id="footer">Dieses Dokument wurde mit <a href=")";
    platform::AppendLatin1WithReferences(out, productUrl);
    AppendLine(out, R"(">Kolvaro</a> erstellt.</p>)");
    AppendLine(out, "</body>");
    AppendLine(out, "</html>");
    AppendLine(out, "");
    AppendLine(out, R"(<!--  ##  ##   Code-Design by Quirmo | "Tavrek"   ##  ##  //-->)");
}

std::size_t TextBytes(const ExportRow& row) {
    return row.datum.size() + row.speziell.size() + row.titel.size() + row.beschreibung.size();
}

// The rows' mean text size, from at most about a thousand rows spread over them: a count of all
// of them would read every record once more.
template <class Rows>
std::size_t MeanTextBytes(const Rows& rows) {
    const std::size_t n = rows.size();
    if (n == 0) {
        return 0;
    }
    const std::size_t step = std::max<std::size_t>(1, n / 1024);
    std::size_t text = 0, counted = 0;
    for (std::size_t k = 0; k < n; k += step, ++counted) {
        text += TextBytes(rows.Row(k));
    }
    return text / counted;
}

// A row's markup and references beside its texts, generously.
constexpr std::size_t kRowMarkup = 256;

template <class Rows>
std::string BuildDocument(const Rows& rows, std::string_view productUrl) {
    // Reserved once up front: the document of a large register runs to a hundred megabytes and
    // must not be copied while it grows. Latin-1 takes no more bytes than UTF-8 except for
    // references and the marked-up line breaks; the slack covers those without a counting pass
    // (and costs nothing where it is not written to).
    std::size_t text = 0;
    for (std::size_t k = 0; k < rows.size(); ++k) {
        text += TextBytes(rows.Row(k));
    }
    std::string out;
    out.reserve(2048 + 4 * productUrl.size() + kRowMarkup * rows.size() + text + text / 4);
    std::string scratch;
    AppendHead(out);
    AppendRows(rows, rows.size(), 0, out, scratch);
    AppendFoot(out, productUrl);
    return out;
}

}  // namespace

std::string IoErrorText(int errorCode) {
    switch (errorCode) {
        case EACCES:
        case EPERM:
        case EROFS:
        case EISDIR:
            return "File access denied";
        case ENOSPC:
        case EDQUOT:
            return "Disk full";
        default:
            return "I/O error " + std::to_string(errorCode);
    }
}

namespace {

template <class Rows>
void WriteExport(const std::string& path, const Rows& rows, std::string_view productUrl) {
    // Written while it is made, in pieces of half a megabyte made on several cores: the document
    // of a large register is never held whole, its memory never has to be fetched fresh from the
    // system, and the disk starts on it while the rest is made. A piece is some rows; their
    // number follows from the rows' mean size, which over hundreds of rows varies little.
    constexpr std::size_t kPiece = 1 << 19;
    const std::size_t n = rows.size();
    const std::size_t rowBytes = kRowMarkup + MeanTextBytes(rows);
    const std::size_t rowsPerPiece = std::max<std::size_t>(1, kPiece / rowBytes);
    const std::size_t pieces = std::max<std::size_t>(1, (n + rowsPerPiece - 1) / rowsPerPiece);
    // Piece p holds the rows from place p * rowsPerPiece of the document on, which are the rows
    // counted from the end.
    const auto make = [&](std::size_t piece, std::string& out) {
        out.reserve(rowsPerPiece * rowBytes + rowBytes / 4 + 4096);
        if (piece == 0) {
            AppendHead(out);
        }
        std::string scratch;
        const std::size_t first = piece * rowsPerPiece;
        const std::size_t last = std::min(n, first + rowsPerPiece);
        AppendRows(rows, n - first, n - last, out, scratch);
        if (piece + 1 == pieces) {
            AppendFoot(out, productUrl);
        }
    };
    const auto produce = [&](const platform::ByteSink& sink) { MakePiecesInOrder(pieces, make, sink); };
    try {
        platform::WriteFileAtomically(path, produce, {.keepBackup = false});
    } catch (const std::system_error& error) {
        // A folder that is not there: the file cannot be made, in the words a save uses for it.
        if (error.code().value() == ENOENT) {
            throw ExportError("Cannot create file " + path);
        }
        throw ExportError(IoErrorText(error.code().value()));
    }
}

}  // namespace

std::string BuildHtmlDocument(std::span<const ExportRow> rows, std::string_view productUrl) {
    return BuildDocument(RowTexts(rows), productUrl);
}

std::string BuildHtmlDocument(const ExportRows& rows, std::string_view productUrl) {
    return BuildDocument(rows, productUrl);
}

void WriteHtmlExport(const std::string& path, std::span<const ExportRow> rows, std::string_view productUrl) {
    WriteExport(path, RowTexts(rows), productUrl);
}

void WriteHtmlExport(const std::string& path, const ExportRows& rows, std::string_view productUrl) {
    WriteExport(path, rows, productUrl);
}

}  // namespace exporter
