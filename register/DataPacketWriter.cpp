#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "platform/TextScan.h"
#include "platform/Utf8.h"
#include "register/DataPacket.h"
#include "register/DataPacketForm.h"

namespace reg {
namespace {

using namespace datapacket;

constexpr std::string_view kHead =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<DATAPACKET Version=\"2.0\"><METADATA><FIELDS>";
constexpr std::string_view kParamsStart = "</FIELDS><PARAMS AUTOINCVALUE=\"";
constexpr std::string_view kRowDataStart = "\"/></METADATA><ROWDATA>\n";
constexpr std::string_view kTail = "</ROWDATA></DATAPACKET>\n";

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

// Every byte the scan stops at has its replacement, so the text always moves on.
static_assert([] {
    for (unsigned c = 0; c < 0x80; ++c) {
        if (platform::MarkupStops::At(static_cast<unsigned char>(c)) && kReplacements[c].empty()) {
            return false;
        }
    }
    return true;
}());

constexpr std::string_view kDoubledEscape = "\xF4\x8F\xBF\xBD\xF4\x8F\xBF\xBD";

// The longest stretch that Room is asked for: one slice of a text at its worst (see AppendText).
constexpr std::size_t kMaxRoom = 32 * 1024;

// The file under construction, written through a cursor into a buffer that goes to the sink
// whenever the next stretch might not fit, so that a text costs no bookkeeping per byte and the
// whole file is never held at once.
class Output {
public:
    explicit Output(const std::function<void(std::string_view)>& sink)
        : FSink(sink), FBuffer(new char[kCapacity]), FCursor(FBuffer.get()) {}

    // Makes room for `count` (at most kMaxRoom) more bytes behind the cursor.
    char* Room(std::size_t count) {
        if (static_cast<std::size_t>(FBuffer.get() + kCapacity - FCursor) < count) {
            Flush();
        }
        return FCursor;
    }
    void Advance(char* cursor) { FCursor = cursor; }

    void Append(std::string_view text) {
        char* cursor = Room(text.size());
        std::memcpy(cursor, text.data(), text.size());
        FCursor = cursor + text.size();
    }

    void Flush() {
        if (FCursor != FBuffer.get()) {
            FSink(std::string_view(FBuffer.get(), static_cast<std::size_t>(FCursor - FBuffer.get())));
            FCursor = FBuffer.get();
        }
    }

private:
    // Large enough that writing costs few system calls, small enough to stay in the cache.
    static constexpr std::size_t kCapacity = 1024 * 1024;
    static_assert(kCapacity >= kMaxRoom);

    const std::function<void(std::string_view)>& FSink;
    std::unique_ptr<char[]> FBuffer;  // not cleared: every byte is written before it is sent
    char* FCursor;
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
    static_assert((kSlice + 3) * kWorstGrowth <= kMaxRoom);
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
                // Writing spends its time here: texts are long and mostly plain.
                p = platform::SkipCommonText<platform::MarkupStops>(p, sliceEnd);
                if (p == sliceEnd) {
                    break;
                }
                // What stopped the scan: an ASCII byte to replace, or a sequence to check.
                if (static_cast<unsigned char>(*p) < 0x80) {
                    replacement = kReplacements[static_cast<unsigned char>(*p)];
                    length = 1;
                    break;
                }
                length = platform::Utf8SequenceLength(p, end);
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

void AppendNumber(Output& out, long long value) {
    char* cursor = out.Room(24);
    out.Advance(std::to_chars(cursor, cursor + 24, value).ptr);
}

// A FIELD element of the kind that the reader takes for the field's kind.
void AppendFieldDefinition(Output& out, const FieldRow& row) {
    out.Append("<FIELD attrname=\"");
    out.Append(row.name);
    switch (row.kind) {
        case FieldKind::AutoInc:
            out.Append("\" fieldtype=\"i4\" readonly=\"true\" SUBTYPE=\"Autoinc\"/>");
            break;
        case FieldKind::String:
            out.Append("\" fieldtype=\"string\" WIDTH=\"");
            AppendNumber(out, row.width);
            out.Append("\"/>");
            break;
        case FieldKind::Date:
            out.Append("\" fieldtype=\"date\"/>");
            break;
        case FieldKind::Memo:
            out.Append("\" fieldtype=\"bin.hex\" SUBTYPE=\"Text\"/>");
            break;
    }
}

// Puts ` name="`, name.size() + 3 bytes, at the cursor.
char* PutAttributeStart(char* cursor, std::string_view name) {
    *cursor++ = ' ';
    cursor = Put(cursor, name);
    *cursor++ = '=';
    *cursor++ = '"';
    return cursor;
}

void AppendAttribute(Output& out, std::string_view name, std::int32_t value) {
    constexpr std::size_t kDigits = 12;
    char* cursor = PutAttributeStart(out.Room(name.size() + 3 + kDigits + 1), name);
    cursor = std::to_chars(cursor, cursor + kDigits, value).ptr;
    *cursor++ = '"';
    out.Advance(cursor);
}

void AppendAttribute(Output& out, std::string_view name, const TextValue& value) {
    if (!value) {
        return;
    }
    out.Advance(PutAttributeStart(out.Room(name.size() + 3), name));
    AppendText(out, *value);
    out.Append("\"");
}

// yyyymmdd; years run from 1 to 9999, so four digits always suffice.
void AppendAttribute(Output& out, std::string_view name, const std::optional<platform::Date>& date) {
    if (!date) {
        return;
    }
    char* cursor = PutAttributeStart(out.Room(name.size() + 3 + 9), name);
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

void WriteDataPacket(const RegisterImage& image, const std::function<void(std::string_view)>& sink) {
    Output out(sink);
    out.Append(kHead);
    for (const FieldRow& row : kFieldRows) {
        AppendFieldDefinition(out, row);
    }
    out.Append(kParamsStart);
    AppendNumber(out, image.autoIncValue);
    out.Append(kRowDataStart);
    for (const Record& record : image.records) {
        out.Append("<ROW");
        ForEachField(record, [&out](Field field, const auto& value) { AppendAttribute(out, FieldName(field), value); });
        out.Append("/>\n");
    }
    out.Append(kTail);
    out.Flush();
}

std::string WriteDataPacket(const RegisterImage& image) {
    // Room for the texts, a tenth more for references, and the fixed part of each row; the
    // string grows only for texts that are mostly markup or line breaks.
    const auto size = [](const TextValue& text) { return text ? text->size() : 0; };
    std::size_t textBytes = 0;
    for (const Record& record : image.records) {
        textBytes += size(record.Speziell) + size(record.Titel) + size(record.Stichworte) + size(record.Beschreibung);
    }
    constexpr std::size_t kRowOverhead = 120;
    std::string text;
    constexpr std::size_t kFieldDefinition = 80;
    text.reserve(kHead.size() + kFieldCount * kFieldDefinition + kParamsStart.size() + kRowDataStart.size() +
                 kTail.size() + textBytes + textBytes / 10 + image.records.size() * kRowOverhead);
    WriteDataPacket(image, [&text](std::string_view piece) { text.append(piece); });
    return text;
}

}  // namespace reg
