#include "register/DataPacketEncoding.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

#include "platform/ParallelChunks.h"
#include "platform/SingleByteText.h"
#include "platform/TextEncodings.h"
#include "platform/TextScan.h"
#include "platform/Utf8.h"
#include "register/RegisterError.h"

namespace reg::datapacket {

namespace {

// Utf8: valid UTF-8, parsed as it stands; Utf8WithWindows1252Bytes: UTF-8 with bytes that
// start no sequence, each read as the Windows-1252 character of that byte; Declared: another
// encoding that the declaration names, read by ICU's converter.
enum class Encoding { Utf8, Utf8WithWindows1252Bytes, Utf16LittleEndian, Utf16BigEndian, Windows1252, Declared };

struct DetectedEncoding {
    Encoding encoding = Encoding::Utf8;
    std::size_t bomLength = 0;
};

std::string AsciiLower(std::string_view text) {
    std::string lower(text);
    for (char& c : lower) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return lower;
}

// The encoding named by an XML declaration at the very start, read as ASCII; nullopt for none.
std::optional<std::string_view> DeclaredEncoding(std::string_view bytes) {
    if (!bytes.starts_with("<?xml")) {
        return std::nullopt;
    }
    const std::string_view declaration = bytes.substr(0, bytes.find("?>"));
    std::size_t at = declaration.find("encoding");
    if (at == std::string_view::npos) {
        return std::nullopt;
    }
    at = declaration.find_first_not_of(" \t\r\n", at + 8);
    if (at == std::string_view::npos || declaration[at] != '=') {
        return std::nullopt;
    }
    at = declaration.find_first_not_of(" \t\r\n", at + 1);
    if (at == std::string_view::npos || (declaration[at] != '"' && declaration[at] != '\'')) {
        return std::nullopt;
    }
    const std::size_t close = declaration.find(declaration[at], at + 1);
    if (close == std::string_view::npos) {
        return std::nullopt;
    }
    return declaration.substr(at + 1, close - at - 1);
}

bool NamesEncoding(std::string_view name, std::initializer_list<std::string_view> known) {
    const std::string lower = AsciiLower(name);
    return std::find(known.begin(), known.end(), lower) != known.end();
}

// What the declared encoding asks of the bytes, the encoding itself in `converter` when no rule
// of ours reads it.
enum class Declared { Nothing, Utf8, Windows1252, Other };

Declared ReadDeclaredEncoding(std::string_view name, std::string& converter, const std::string& fileName) {
    // The common names are known without asking ICU.
    if (NamesEncoding(name,
                      {"iso-8859-1", "iso8859-1", "iso_8859-1", "latin1", "latin-1", "l1", "windows-1252", "cp1252"})) {
        return Declared::Windows1252;
    }
    if (NamesEncoding(name, {"utf-8", "utf8"})) {
        return Declared::Utf8;
    }
    const std::string canonical = platform::CanonicalEncodingName(name);
    if (canonical.empty()) {
        throw NotARegisterError(fileName, "line 1: the declared encoding " + Quoted(name) + " is unknown");
    }
    // Other names of the same: Latin-1 is read as the code page that contains it, as the names
    // above are; ASCII as UTF-8, of which it is a part.
    if (canonical == platform::CanonicalEncodingName("ISO-8859-1") ||
        canonical == platform::CanonicalEncodingName("windows-1252")) {
        return Declared::Windows1252;
    }
    if (canonical == platform::CanonicalEncodingName("UTF-8") ||
        canonical == platform::CanonicalEncodingName("US-ASCII")) {
        return Declared::Utf8;
    }
    // A declaration read as ASCII that names UTF-16 or UTF-32 is wrong about the bytes it stands
    // in, which tell their encoding themselves.
    for (const std::string_view wide : {"UTF-16", "UTF16", "UTF-32", "UTF32"}) {
        if (canonical.starts_with(wide)) {
            return Declared::Nothing;
        }
    }
    converter = canonical;
    return Declared::Other;
}

bool IsXmlBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

enum class Start { Markup, Other, Undecided };

// Blanks and then '<', read in units of `unit` bytes; in a unit of two, the byte that is not
// at `low` must be zero (UTF-16). Undecided when the bytes end among blanks.
Start ReadStart(std::string_view bytes, std::size_t unit, std::size_t low) {
    for (std::size_t i = 0; i + unit <= bytes.size(); i += unit) {
        if (unit == 2 && bytes[i + 1 - low] != '\0') {
            return Start::Other;
        }
        if (bytes[i + low] == '<') {
            return Start::Markup;
        }
        if (!IsXmlBlank(bytes[i + low])) {
            return Start::Other;
        }
    }
    return Start::Undecided;
}

// UTF-16 without byte-order mark.
bool BeginsAsUtf16(std::string_view bytes, bool bigEndian) {
    return ReadStart(bytes, 2, bigEndian ? 1 : 0) == Start::Markup;
}

// Runs `work` over pieces of a large text on several cores. Each piece begins at a character,
// found past at most three continuation bytes: so no well-formed sequence is cut, and a byte
// that starts none falls in one piece and is seen there as the whole text's scan would see it.
void ForEachPieceAtCharacters(std::string_view text, const std::function<void(std::string_view piece)>& work) {
    constexpr std::size_t kSmallestPiece = 1 << 20;
    const auto characterAt = [text](std::size_t at) {
        for (int moved = 0; moved < 3 && at < text.size() && platform::IsContinuationByte(text[at]); ++moved) {
            ++at;
        }
        return at;
    };
    platform::ForEachChunk(text.size(), kSmallestPiece, [&](std::size_t begin, std::size_t end) {
        const std::size_t from = begin == 0 ? 0 : characterAt(begin);
        const std::size_t to = end == text.size() ? end : characterAt(end);
        if (from < to) {
            work(text.substr(from, to - from));
        }
    });
}

// The pieces are valid exactly when the whole text is: a text with more continuation bytes in a
// row than a sequence has is no UTF-8, and its piece says so.
bool IsValidUtf8OnCores(std::string_view text) {
    std::atomic<bool> valid = true;
    ForEachPieceAtCharacters(text, [&valid](std::string_view piece) {
        if (!platform::IsValidUtf8(piece)) {
            valid = false;
        }
    });
    return valid;
}

// Whether a text that is no valid UTF-8 holds more well-formed sequences of two bytes or more
// than bytes that start none: a UTF-8 file with a few foreign bytes, not a Windows-1252 file in
// which a letter and the mark after it happen to form a sequence ("ß“" is DF 93). A tie is
// Windows-1252, as the older engine read every file that was not UTF-8 throughout.
bool IsMostlyUtf8(std::string_view text) {
    std::atomic<std::size_t> sequences = 0;
    std::atomic<std::size_t> foreign = 0;
    ForEachPieceAtCharacters(text, [&](std::string_view piece) {
        std::size_t pieceSequences = 0;
        std::size_t pieceForeign = 0;
        const char* p = piece.data();
        const char* const end = p + piece.size();
        while ((p = platform::AsciiRunEnd(p, end)) < end) {
            const std::size_t length = platform::Utf8SequenceLength(p, end);
            pieceSequences += length != 0 ? 1 : 0;
            pieceForeign += length == 0 ? 1 : 0;
            p += std::max<std::size_t>(length, 1);
        }
        sequences += pieceSequences;
        foreign += pieceForeign;
    });
    return sequences > foreign;
}

// ICU's name of a Declared encoding goes to `converter`.
DetectedEncoding DetectEncoding(std::string_view bytes, const std::string& fileName, std::string& converter) {
    if (bytes.starts_with("\xFF\xFE")) {
        return {Encoding::Utf16LittleEndian, 2};
    }
    if (bytes.starts_with("\xFE\xFF")) {
        return {Encoding::Utf16BigEndian, 2};
    }
    if (BeginsAsUtf16(bytes, false)) {
        return {Encoding::Utf16LittleEndian, 0};
    }
    if (BeginsAsUtf16(bytes, true)) {
        return {Encoding::Utf16BigEndian, 0};
    }
    // A UTF-8 byte-order mark decides over any declaration.
    const std::size_t bomLength = bytes.starts_with("\xEF\xBB\xBF") ? 3 : 0;
    Declared declared = bomLength != 0 ? Declared::Utf8 : Declared::Nothing;
    if (const std::optional<std::string_view> name = DeclaredEncoding(bytes); name && bomLength == 0) {
        declared = ReadDeclaredEncoding(*name, converter, fileName);
    }
    if (declared == Declared::Windows1252) {
        return {Encoding::Windows1252, 0};
    }
    if (declared == Declared::Other) {
        return {Encoding::Declared, 0};
    }
    const std::string_view body = bytes.substr(bomLength);
    if (IsValidUtf8OnCores(body)) {
        return {Encoding::Utf8, bomLength};
    }
    const bool utf8 = declared == Declared::Utf8 || IsMostlyUtf8(body);
    return {utf8 ? Encoding::Utf8WithWindows1252Bytes : Encoding::Windows1252, bomLength};
}

// Unpaired surrogates and an odd last byte become U+FFFD.
std::string Utf16ToUtf8(std::string_view bytes, bool bigEndian) {
    const auto unitAt = [&](std::size_t i) -> char32_t {
        const auto first = static_cast<unsigned char>(bytes[i]);
        const auto second = static_cast<unsigned char>(bytes[i + 1]);
        return bigEndian ? (first << 8 | second) : (second << 8 | first);
    };
    std::string out;
    out.reserve(bytes.size() / 2 + bytes.size() / 8);
    std::size_t i = 0;
    for (; i + 1 < bytes.size(); i += 2) {
        const char32_t unit = unitAt(i);
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 3 < bytes.size()) {
            const char32_t low = unitAt(i + 2);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                platform::AppendUtf8(out, 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
                i += 2;
                continue;
            }
        }
        platform::AppendUtf8(out, unit >= 0xD800 && unit <= 0xDFFF ? 0xFFFD : unit);
    }
    if (i < bytes.size()) {
        platform::AppendUtf8(out, 0xFFFD);
    }
    return out;
}

// UTF-8 as it stands, but each byte that starts no well-formed sequence as the Windows-1252
// character of that byte.
std::string Utf8WithWindows1252BytesToUtf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size() + bytes.size() / 8);
    const char* p = bytes.data();
    const char* const end = p + bytes.size();
    while (p < end) {
        const char* const run = p;
        std::size_t length = 0;
        while ((p = platform::SkipCommonText(p, end)) < end && (length = platform::Utf8SequenceLength(p, end)) != 0) {
            p += length;
        }
        out.append(run, static_cast<std::size_t>(p - run));
        const char* const foreign = p;
        while (p < end && platform::Utf8SequenceLength(p, end) == 0) {
            ++p;
        }
        out += platform::Windows1252ToUtf8(std::string_view(foreign, static_cast<std::size_t>(p - foreign)));
    }
    return out;
}

// Converts the bytes from `from` on where they stand, which costs no second buffer of their size:
// the buffer grows by the most the conversion can add (each byte from 0x80 on becomes at most
// three bytes of UTF-8, as the code page holds only characters below U+10000; a UTF-8 sequence
// stays as it is), and pieces are converted from the end backwards, so no piece's output reaches
// bytes that are still to be converted. With `keepSequences` no piece begins inside a UTF-8
// sequence. The text then begins where the last piece landed.
std::span<char> ConvertInPlace(platform::ByteBuffer& bytes, std::size_t from, std::string (*convert)(std::string_view),
                               bool keepSequences) {
    constexpr std::size_t kPiece = 64 * 1024;
    const std::size_t size = bytes.Size();
    bytes.Resize(size + 2 * platform::HighByteCount(bytes.Data() + from, bytes.Data() + size));

    char* const data = bytes.Data();
    std::size_t unconverted = size;
    std::size_t text = bytes.Size();
    while (unconverted > from) {
        std::size_t start = unconverted - std::min(kPiece, unconverted - from);
        // A sequence has at most three continuation bytes: past them the piece begins with one.
        for (int moved = 0; keepSequences && start > from && moved < 3 && platform::IsContinuationByte(data[start]);
             ++moved) {
            ++start;
        }
        const std::string piece = convert(std::string_view(data + start, unconverted - start));
        text -= piece.size();
        std::memcpy(data + text, piece.data(), piece.size());
        unconverted = start;
    }
    return {data + text, bytes.Size() - text};
}

}  // namespace

bool MayBeginWithMarkup(std::string_view start) {
    if (BeginsAsUtf16(start, false) || BeginsAsUtf16(start, true)) {
        return true;
    }
    std::size_t unit = 1;
    std::size_t low = 0;
    if (start.starts_with("\xFF\xFE") || start.starts_with("\xFE\xFF")) {
        unit = 2;
        low = start[0] == '\xFF' ? 0 : 1;
        start.remove_prefix(2);
    } else if (start.starts_with("\xEF\xBB\xBF")) {
        start.remove_prefix(3);
    }
    return ReadStart(start, unit, low) != Start::Other;
}

std::span<char> TakeUtf8Text(platform::ByteBuffer& bytes, std::string& converted, const std::string& fileName) {
    std::string converter;
    const DetectedEncoding detected = DetectEncoding(bytes.View(), fileName, converter);
    const std::string_view body = bytes.View().substr(detected.bomLength);
    switch (detected.encoding) {
        case Encoding::Utf8:
            return {bytes.Data() + detected.bomLength, body.size()};
        case Encoding::Utf8WithWindows1252Bytes:
            return ConvertInPlace(bytes, detected.bomLength, Utf8WithWindows1252BytesToUtf8, true);
        case Encoding::Windows1252:
            return ConvertInPlace(bytes, 0, platform::Windows1252ToUtf8, false);
        case Encoding::Utf16LittleEndian:
            converted = Utf16ToUtf8(body, false);
            break;
        case Encoding::Utf16BigEndian:
            converted = Utf16ToUtf8(body, true);
            break;
        case Encoding::Declared:
            converted = platform::ConvertToUtf8(body, converter);
            break;
    }
    bytes = platform::ByteBuffer();
    return {converted.data(), converted.size()};
}

}  // namespace reg::datapacket
