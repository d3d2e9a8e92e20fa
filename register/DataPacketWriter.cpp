#include <array>
#include <charconv>
#include <cstddef>
#include <string>
#include <string_view>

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

std::string_view MarkupReference(char c) {
    switch (c) {
        case '&':
            return "&amp;";
        case '<':
            return "&lt;";
        case '>':
            return "&gt;";
        case '"':
            return "&quot;";
        case '\t':
            return "&#9;";
        case '\n':
            return "&#10;";
        default:
            return "&#13;";
    }
}

void AppendRun(std::string& out, const char* from, const char* to) {
    out.append(from, static_cast<std::size_t>(to - from));
}

// Appends a text as the content of a double-quoted attribute. One pass: plain bytes and
// well-formed UTF-8 are copied in runs, everything else is replaced where it stands.
void AppendText(std::string& out, std::string_view text) {
    const char* p = text.data();
    const char* const end = p + text.size();
    const char* run = p;
    while (p < end) {
        const ByteClass byteClass = kByteClasses[static_cast<unsigned char>(*p)];
        if (byteClass == kCopied) {
            ++p;
            continue;
        }
        std::size_t length = 1;
        std::string_view replacement;
        switch (byteClass) {
            case kMarkup:
                replacement = MarkupReference(*p);
                break;
            case kControl:
                AppendRun(out, run, p);
                out += kControlEscape;
                out += static_cast<char>(kFirstCaretLetter + *p);
                run = ++p;
                continue;
            default:
                length = Utf8SequenceLength(p, end);
                if (length == 0) {
                    length = 1;
                    replacement = kReplacementCharacter;
                } else if (IsNoncharacter(p, length)) {
                    replacement = kReplacementCharacter;
                } else if (std::string_view(p, length) == kControlEscape) {
                    replacement = "\xF4\x8F\xBF\xBD\xF4\x8F\xBF\xBD";
                } else {
                    p += length;
                    continue;
                }
                break;
        }
        AppendRun(out, run, p);
        out += replacement;
        p += length;
        run = p;
    }
    AppendRun(out, run, p);
}

void AppendNumber(std::string& out, long long value) {
    char digits[24];
    const auto result = std::to_chars(digits, digits + sizeof digits, value);
    out.append(digits, result.ptr);
}

void AppendTextAttribute(std::string& out, std::string_view name, const std::optional<std::string>& value) {
    if (!value) {
        return;
    }
    out += ' ';
    out += name;
    out += "=\"";
    AppendText(out, *value);
    out += '"';
}

// yyyymmdd; years run from 1 to 9999, so four digits always suffice.
void AppendDateAttribute(std::string& out, const std::optional<platform::Date>& date) {
    if (!date) {
        return;
    }
    const auto twoDigits = [&out](int value) {
        out += static_cast<char>('0' + value / 10);
        out += static_cast<char>('0' + value % 10);
    };
    out += " Datum=\"";
    const int year = date->Year();
    twoDigits(year / 100);
    twoDigits(year % 100);
    twoDigits(date->Month());
    twoDigits(date->Day());
    out += '"';
}

std::size_t TextSize(const std::optional<std::string>& text) { return text ? text->size() : 0; }

}  // namespace

std::string WriteDataPacket(const RegisterImage& image) {
    // Room for the texts, a little growth by references and the fixed part of each row; the
    // string still grows by doubling if a text is mostly markup.
    std::size_t textBytes = 0;
    for (const Record& record : image.records) {
        textBytes += TextSize(record.Speziell) + TextSize(record.Titel) + TextSize(record.Stichworte) +
                     TextSize(record.Beschreibung);
    }
    constexpr std::size_t kRowOverhead = 120;
    std::string out;
    out.reserve(kHead.size() + kRowDataStart.size() + kTail.size() + 16 + textBytes + textBytes / 16 +
                image.records.size() * kRowOverhead);

    out += kHead;
    AppendNumber(out, image.autoIncValue);
    out += kRowDataStart;
    for (const Record& record : image.records) {
        out += "<ROW ID=\"";
        AppendNumber(out, record.ID);
        out += '"';
        AppendTextAttribute(out, kFieldNames[1], record.Speziell);
        AppendDateAttribute(out, record.Datum);
        AppendTextAttribute(out, kFieldNames[3], record.Titel);
        AppendTextAttribute(out, kFieldNames[4], record.Stichworte);
        AppendTextAttribute(out, kFieldNames[5], record.Beschreibung);
        out += "/>\n";
    }
    out += kTail;
    return out;
}

}  // namespace reg
