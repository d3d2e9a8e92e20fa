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

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

// A high bit for each of eight bytes (in memory order from the lowest bit) that is no plain
// printable ASCII or is markup. Only the lowest bit is sure to be exact (a borrow runs upwards),
// which is all that is asked: it is the first byte that needs care.
constexpr std::uint64_t CareBits(std::uint64_t word) {
    const std::uint64_t below20 = (word - kEveryByte * 0x20) & ~word & kHighBits;
    return (word & kHighBits) | below20 | ZeroByteBits(word ^ (kEveryByte * '&')) |
           ZeroByteBits(word ^ (kEveryByte * '<')) | ZeroByteBits(word ^ (kEveryByte * '>')) |
           ZeroByteBits(word ^ (kEveryByte * '"'));
}

// The first byte from `p` on that is markup or a control, and with `kHighBytes` also the first
// byte from 0x80 on; it may stop earlier within the last seven bytes, which the caller then
// looks at one by one. Texts are long and mostly plain, so this is where writing spends its time.
template <bool kHighBytes>
const char* SkipPlain(const char* p, const char* end) {
#if defined(__SSE2__)
    const __m128i ampersand = _mm_set1_epi8('&');
    const __m128i less = _mm_set1_epi8('<');
    const __m128i greater = _mm_set1_epi8('>');
    const __m128i quote = _mm_set1_epi8('"');
    while (end - p >= 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        // Signed, bytes from 0x80 on are negative and so below a blank as well.
        const __m128i controls = kHighBytes ? _mm_cmplt_epi8(bytes, _mm_set1_epi8(0x20))
                                            : _mm_cmpeq_epi8(_mm_min_epu8(bytes, _mm_set1_epi8(0x1F)), bytes);
        const __m128i care =
            _mm_or_si128(_mm_or_si128(controls, _mm_cmpeq_epi8(bytes, ampersand)),
                         _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(bytes, less), _mm_cmpeq_epi8(bytes, greater)),
                                      _mm_cmpeq_epi8(bytes, quote)));
        const auto mask = static_cast<unsigned>(_mm_movemask_epi8(care));
        if (mask != 0) {
            return p + std::countr_zero(mask);
        }
        p += 16;
    }
#endif
    if constexpr (kHighBytes && std::endian::native == std::endian::little) {
        while (end - p >= 8) {
            const std::uint64_t care = CareBits(LoadWord(p));
            if (care != 0) {
                return p + std::countr_zero(care) / 8;
            }
            p += 8;
        }
    }
    return p;
}

// A control as the escape and its caret letter.
constexpr std::array<std::array<char, 5>, 0x20> kCaretEscapes = [] {
    std::array<std::array<char, 5>, 0x20> escapes{};
    for (std::size_t c = 0; c < escapes.size(); ++c) {
        for (std::size_t i = 0; i < kControlEscape.size(); ++i) {
            escapes[c][i] = kControlEscape[i];
        }
        escapes[c][4] = static_cast<char>(kFirstCaretLetter + static_cast<char>(c));
    }
    return escapes;
}();

// What stands in the file for an ASCII byte that is not copied: markup and TAB, LF and CR as
// references, the other controls escaped. Empty for bytes copied as they are.
constexpr std::array<std::string_view, 128> kReplacements = [] {
    std::array<std::string_view, 128> replacements{};
    for (std::size_t c = 0; c < kCaretEscapes.size(); ++c) {
        if (IsEscapedControl(static_cast<unsigned char>(c))) {
            replacements[c] = std::string_view(kCaretEscapes[c].data(), kCaretEscapes[c].size());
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

// How the writer treats each byte: ASCII bytes with a replacement are replaced, bytes from 0x80
// on start a UTF-8 sequence that is checked.
enum ByteClass : unsigned char { kCopied, kReplaced, kMultiByte };

constexpr std::array<ByteClass, 256> kByteClasses = [] {
    std::array<ByteClass, 256> classes{};
    for (std::size_t c = 0; c < classes.size(); ++c) {
        classes[c] = c >= 0x80 ? kMultiByte : kReplacements[c].empty() ? kCopied : kReplaced;
    }
    return classes;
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

// Appends a text as the content of a double-quoted attribute, in one pass: plain bytes and
// well-formed UTF-8 are copied in runs, everything else is replaced where it stands. The text
// goes in slices, each with room for its worst case (every byte a quote: six bytes).
void AppendText(Output& out, std::string_view text) {
    constexpr std::size_t kSlice = 4096;
    constexpr std::size_t kWorstGrowth = 6;
    const char* p = text.data();
    const char* const end = p + text.size();
    while (p < end) {
        const char* const sliceEnd = p + std::min<std::size_t>(kSlice, static_cast<std::size_t>(end - p));
        // A UTF-8 sequence may reach three bytes past the slice.
        char* cursor = out.Room((static_cast<std::size_t>(sliceEnd - p) + 3) * kWorstGrowth);
        while (p < sliceEnd) {
            const char* const run = p;
            std::string_view replacement;
            std::size_t length = 0;
            while (p < sliceEnd) {
                p = SkipPlain<true>(p, sliceEnd);
                if (p == sliceEnd) {
                    break;
                }
                const ByteClass byteClass = kByteClasses[static_cast<unsigned char>(*p)];
                if (byteClass == kCopied) {
                    ++p;
                    continue;
                }
                if (byteClass == kReplaced) {
                    replacement = kReplacements[static_cast<unsigned char>(*p)];
                    length = 1;
                    break;
                }
                // Two-byte characters (umlauts) are common and never replaced.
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
            cursor = Put(cursor, std::string_view(run, static_cast<std::size_t>(p - run)));
            if (!replacement.empty()) {
                cursor = Put(cursor, replacement);
                p += length;
            }
        }
        out.Advance(cursor);
    }
}

// What a text takes in the file, counting the references of markup and controls. Exact for
// valid UTF-8 without the control escape; for anything else the file grows while it is written.
std::size_t EscapedSize(const std::optional<std::string>& text) {
    if (!text) {
        return 0;
    }
    std::size_t size = text->size();
    const char* p = text->data();
    const char* const end = p + text->size();
    while ((p = SkipPlain<false>(p, end)) < end) {
        const auto byte = static_cast<unsigned char>(*p++);
        if (byte < 0x80 && !kReplacements[byte].empty()) {
            size += kReplacements[byte].size() - 1;
        }
    }
    return size;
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
    // one slice of a text: the string is sized once, and grows only for a text that is no valid
    // UTF-8 or holds the control escape.
    std::size_t textBytes = 0;
    for (const Record& record : image.records) {
        textBytes += EscapedSize(record.Speziell) + EscapedSize(record.Titel) + EscapedSize(record.Stichworte) +
                     EscapedSize(record.Beschreibung);
    }
    constexpr std::size_t kRowOverhead = 120;
    constexpr std::size_t kSliceRoom = 32 * 1024;
    Output out(kHead.size() + kRowDataStart.size() + kTail.size() + textBytes + image.records.size() * kRowOverhead +
               kSliceRoom);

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
