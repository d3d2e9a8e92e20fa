#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "register/DataPacket.h"
#include "register/DataPacketForm.h"

namespace reg {
namespace {

using namespace datapacket;

constexpr std::string_view kHead =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<DATAPACKET Version=\"2.0\"><METADATA><FIELDS>"
    "<FIELD attrname=\"ID\" fieldtype=\"i4\" readonly=\"true\" SUBTYPE=\"Autoinc\"/>"
    "<FIELD attrname=\"Speziell\" fieldtype=\"string\" WIDTH=\"50\"/>"
    "<FIELD attrname=\"Datum\" fieldtype=\"date\"/>"
    "<FIELD attrname=\"Titel\" fieldtype=\"string\" WIDTH=\"50\"/>"
    "<FIELD attrname=\"Stichworte\" fieldtype=\"string\" WIDTH=\"99\"/>"
    "<FIELD attrname=\"Beschreibung\" fieldtype=\"bin.hex\" SUBTYPE=\"Text\"/>"
    "</FIELDS><PARAMS AUTOINCVALUE=\"";
constexpr std::string_view kRowDataStart = "\"/></METADATA><ROWDATA>\n";
constexpr std::string_view kTail = "</ROWDATA></DATAPACKET>\n";

// Bytes that end a run of bytes copied as they are.
enum ByteClass : unsigned char { kCopied, kMarkup, kControl, kMultiByte };

constexpr std::array<ByteClass, 256> kByteClasses = [] {
    std::array<ByteClass, 256> classes{};
    for (std::size_t c = 0; c < 256; ++c) {
        if (c >= 0x80) {
            classes[c] = kMultiByte;
        } else if (IsEscapedControl(static_cast<unsigned char>(c))) {
            classes[c] = kControl;
        }
    }
    for (const char c : {'&', '<', '>', '"', '\t', '\n', '\r'}) {
        classes[static_cast<unsigned char>(c)] = kMarkup;
    }
    return classes;
}();

// A high bit for each of eight bytes (in memory order from the lowest bit) that is no plain
// printable ASCII or is markup. Only the lowest bit is sure to be exact (a borrow runs upwards),
// which is all that is asked: it is the first byte that needs care.
constexpr std::uint64_t CareBits(std::uint64_t word) {
    const std::uint64_t below20 = (word - kEveryByte * 0x20) & ~word & kHighBits;
    return (word & kHighBits) | below20 | ZeroByteBits(word ^ (kEveryByte * '&')) |
           ZeroByteBits(word ^ (kEveryByte * '<')) | ZeroByteBits(word ^ (kEveryByte * '>')) |
           ZeroByteBits(word ^ (kEveryByte * '"'));
}

// What stands in the file for a byte that is not copied: markup as references, controls as
// the escape and their caret letter. Empty for bytes copied or handled as UTF-8.
constexpr std::array<std::string_view, 128> kReplacements = [] {
    std::array<std::string_view, 128> replacements{};
    constexpr std::string_view kCaretEscapes =
        "\xF4\x8F\xBF\xBD@\xF4\x8F\xBF\xBD" "A\xF4\x8F\xBF\xBD" "B\xF4\x8F\xBF\xBD" "C\xF4\x8F\xBF\xBD"
        "D\xF4\x8F\xBF\xBD" "E\xF4\x8F\xBF\xBD" "F\xF4\x8F\xBF\xBDG\xF4\x8F\xBF\xBDH\xF4\x8F\xBF\xBDI"
        "\xF4\x8F\xBF\xBDJ\xF4\x8F\xBF\xBDK\xF4\x8F\xBF\xBDL\xF4\x8F\xBF\xBDM\xF4\x8F\xBF\xBDN"
        "\xF4\x8F\xBF\xBDO\xF4\x8F\xBF\xBDP\xF4\x8F\xBF\xBDQ\xF4\x8F\xBF\xBDR\xF4\x8F\xBF\xBDS"
        "\xF4\x8F\xBF\xBDT\xF4\x8F\xBF\xBDU\xF4\x8F\xBF\xBDV\xF4\x8F\xBF\xBDW\xF4\x8F\xBF\xBDX"
        "\xF4\x8F\xBF\xBDY\xF4\x8F\xBF\xBDZ\xF4\x8F\xBF\xBD[\xF4\x8F\xBF\xBD\\\xF4\x8F\xBF\xBD]"
        "\xF4\x8F\xBF\xBD^\xF4\x8F\xBF\xBD_";
    for (std::size_t c = 0; c < 0x20; ++c) {
        if (IsEscapedControl(static_cast<unsigned char>(c))) {
            replacements[c] = kCaretEscapes.substr(c * 5, 5);
        }
    }
    replacements['&'] = "&amp;";
    replacements['<'] = "&lt;";
    replacements['>'] = "&gt;";
    replacements['"'] = "&quot;";
    replacements['\t'] = "&#9;";
    replacements['\n'] = "&#10;";
    replacements['\r'] = "&#13;";
    return replacements;
}();

constexpr std::string_view kDoubledEscape = "\xF4\x8F\xBF\xBD\xF4\x8F\xBF\xBD";

// The file under construction: one std::string, sized ahead and written through a cursor, so
// that a text costs no bookkeeping per byte. It doubles if an estimate falls short.
class Output {
public:
    explicit Output(std::size_t estimate) {
        FText.resize(estimate);
        FCursor = FText.data();
    }

    // Makes room for `count` more bytes behind the cursor.
    char* Room(std::size_t count) {
        const auto used = static_cast<std::size_t>(FCursor - FText.data());
        if (FText.size() - used < count) {
            FText.resize(std::max(FText.size() * 2, used + count));
            FCursor = FText.data() + used;
        }
        return FCursor;
    }
    void Advance(char* cursor) { FCursor = cursor; }

    void Append(std::string_view text) {
        char* cursor = Room(text.size());
        std::memcpy(cursor, text.data(), text.size());
        FCursor = cursor + text.size();
    }

    std::string Finish() && {
        FText.resize(static_cast<std::size_t>(FCursor - FText.data()));
        return std::move(FText);
    }

private:
    std::string FText;
    char* FCursor = nullptr;
};

char* Put(char* cursor, std::string_view text) {
    std::memcpy(cursor, text.data(), text.size());
    return cursor + text.size();
}

// Goes through a text as the content of a double-quoted attribute, in one pass: plain bytes and
// well-formed UTF-8 go to `sink.Copy` in runs, everything else to `sink.Replace` with what
// stands for it. The text goes in slices; `sink.Slice` learns the most a slice can produce
// (every byte a quote: six bytes).
template <class Sink>
void Escape(std::string_view text, Sink& sink) {
    constexpr std::size_t kSlice = 4096;
    constexpr std::size_t kWorstGrowth = 6;
    const char* p = text.data();
    const char* const end = p + text.size();
    while (p < end) {
        const char* const sliceEnd = p + std::min<std::size_t>(kSlice, static_cast<std::size_t>(end - p));
        // A UTF-8 sequence may reach three bytes past the slice.
        sink.Slice((static_cast<std::size_t>(sliceEnd - p) + 3) * kWorstGrowth);
        while (p < sliceEnd) {
            const char* const run = p;
            std::string_view replacement;
            std::size_t length = 0;
            while (p < sliceEnd) {
                if (std::endian::native == std::endian::little && sliceEnd - p >= 8) {
                    const std::uint64_t care = CareBits(LoadWord(p));
                    if (care == 0) {
                        p += 8;
                        continue;
                    }
                    p += std::countr_zero(care) / 8;
                }
                const ByteClass byteClass = kByteClasses[static_cast<unsigned char>(*p)];
                if (byteClass == kCopied) {
                    ++p;
                    continue;
                }
                if (byteClass != kMultiByte) {
                    replacement = kReplacements[static_cast<unsigned char>(*p)];
                    length = 1;
                    break;
                }
                // Two-byte characters (umlauts) are common and can be nothing to replace.
                if (static_cast<unsigned char>(*p) >= 0xC2 && static_cast<unsigned char>(*p) <= 0xDF && end - p >= 2 &&
                    (static_cast<unsigned char>(p[1]) & 0xC0) == 0x80) {
                    p += 2;
                    continue;
                }
                length = Utf8SequenceLength(p, end);
                if (length == 0) {
                    length = 1;
                    replacement = kReplacementCharacter;
                    break;
                }
                if (IsNoncharacter(p, length)) {
                    replacement = kReplacementCharacter;
                    break;
                }
                if (std::string_view(p, length) == kControlEscape) {
                    replacement = kDoubledEscape;
                    break;
                }
                p += length;
            }
            sink.Copy(run, static_cast<std::size_t>(p - run));
            if (!replacement.empty()) {
                sink.Replace(replacement);
                p += length;
            }
        }
        sink.EndSlice();
    }
}

// Counts what Escape produces, to size the file ahead.
struct SizeSink {
    std::size_t size = 0;
    void Slice(std::size_t) {}
    void Copy(const char*, std::size_t count) { size += count; }
    void Replace(std::string_view replacement) { size += replacement.size(); }
    void EndSlice() {}
};

// Writes what Escape produces through the output's cursor.
struct WriteSink {
    Output& out;
    char* cursor = nullptr;
    void Slice(std::size_t most) { cursor = out.Room(most); }
    void Copy(const char* from, std::size_t count) {
        std::memcpy(cursor, from, count);
        cursor += count;
    }
    void Replace(std::string_view replacement) { cursor = Put(cursor, replacement); }
    void EndSlice() { out.Advance(cursor); }
};

void AppendText(Output& out, std::string_view text) {
    WriteSink sink{out};
    Escape(text, sink);
}

std::size_t EscapedSize(const std::optional<std::string>& text) {
    SizeSink sink;
    if (text) {
        Escape(*text, sink);
    }
    return sink.size;
}

void AppendNumber(Output& out, long long value) {
    char* cursor = out.Room(24);
    out.Advance(std::to_chars(cursor, cursor + 24, value).ptr);
}

void AppendTextAttribute(Output& out, std::string_view name, const std::optional<std::string>& value) {
    if (!value) {
        return;
    }
    char* cursor = out.Room(name.size() + 3);
    *cursor++ = ' ';
    cursor = Put(cursor, name);
    *cursor++ = '=';
    *cursor++ = '"';
    out.Advance(cursor);
    AppendText(out, *value);
    out.Append("\"");
}

// yyyymmdd; years run from 1 to 9999, so four digits always suffice.
void AppendDateAttribute(Output& out, const std::optional<platform::Date>& date) {
    if (!date) {
        return;
    }
    char* cursor = Put(out.Room(32), " Datum=\"");
    const auto twoDigits = [&cursor](int value) {
        *cursor++ = static_cast<char>('0' + value / 10);
        *cursor++ = static_cast<char>('0' + value % 10);
    };
    const int year = date->Year();
    twoDigits(year / 100);
    twoDigits(year % 100);
    twoDigits(date->Month());
    twoDigits(date->Day());
    *cursor++ = '"';
    out.Advance(cursor);
}

}  // namespace

std::string WriteDataPacket(const RegisterImage& image) {
    // The texts as they will stand, the fixed part of each row, and room for the worst case of
    // one slice of a text: the string is sized once and never grows.
    std::size_t textBytes = 0;
    for (const Record& record : image.records) {
        textBytes += EscapedSize(record.Speziell) + EscapedSize(record.Titel) + EscapedSize(record.Stichworte) +
                     EscapedSize(record.Beschreibung);
    }
    constexpr std::size_t kRowOverhead = 120;
    constexpr std::size_t kSliceRoom = 32 * 1024;
    Output out(kHead.size() + kRowDataStart.size() + kTail.size() + textBytes +
               image.records.size() * kRowOverhead + kSliceRoom);

    out.Append(kHead);
    AppendNumber(out, image.autoIncValue);
    out.Append(kRowDataStart);
    for (const Record& record : image.records) {
        out.Append("<ROW ID=\"");
        AppendNumber(out, record.ID);
        out.Append("\"");
        AppendTextAttribute(out, kFieldNames[1], record.Speziell);
        AppendDateAttribute(out, record.Datum);
        AppendTextAttribute(out, kFieldNames[3], record.Titel);
        AppendTextAttribute(out, kFieldNames[4], record.Stichworte);
        AppendTextAttribute(out, kFieldNames[5], record.Beschreibung);
        out.Append("/>\n");
    }
    out.Append(kTail);
    return std::move(out).Finish();
}

}  // namespace reg
