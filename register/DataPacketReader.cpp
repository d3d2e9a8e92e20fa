#include <pugixml.hpp>

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/ByteBuffer.h"
#include "platform/SingleByteText.h"
#include "register/DataPacket.h"
#include "register/DataPacketForm.h"

namespace reg {
namespace {

using namespace datapacket;

enum FieldIndex : std::size_t { kId, kSpeziell, kDatum, kTitel, kStichworte, kBeschreibung };

// The highest ID a file may hold: the counter must still be able to go one beyond it.
constexpr long long kMaxId = std::numeric_limits<std::int32_t>::max() - 1;

// RowState bits of rows that are no record: the original of a changed record, a deleted row and
// an unused one.
constexpr unsigned long long kNoRecordStates = 1 | 2 | 32;
constexpr long long kChangedVersion = 8;

// ---------------------------------------------------------------------------------------------
// Encodings

enum class Encoding { Utf8, Utf16LittleEndian, Utf16BigEndian, Windows1252 };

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

// The encoding named by an XML declaration at the very start, read as ASCII.
std::string_view DeclaredEncoding(std::string_view bytes) {
    if (!bytes.starts_with("<?xml")) {
        return {};
    }
    const std::string_view declaration = bytes.substr(0, bytes.find("?>"));
    std::size_t at = declaration.find("encoding");
    if (at == std::string_view::npos) {
        return {};
    }
    at = declaration.find_first_not_of(" \t\r\n", at + 8);
    if (at == std::string_view::npos || declaration[at] != '=') {
        return {};
    }
    at = declaration.find_first_not_of(" \t\r\n", at + 1);
    if (at == std::string_view::npos || (declaration[at] != '"' && declaration[at] != '\'')) {
        return {};
    }
    const std::size_t close = declaration.find(declaration[at], at + 1);
    if (close == std::string_view::npos) {
        return {};
    }
    return declaration.substr(at + 1, close - at - 1);
}

bool NamesSingleByteEncoding(std::string_view name) {
    const std::string lower = AsciiLower(name);
    for (const std::string_view known :
         {"iso-8859-1", "iso8859-1", "iso_8859-1", "latin1", "latin-1", "l1", "windows-1252", "cp1252"}) {
        if (lower == known) {
            return true;
        }
    }
    return false;
}

// A byte-order mark or UTF-16's telltale zero bytes decide; a declared single-byte encoding is
// taken at its word; otherwise only valid UTF-8 is UTF-8, as the older engine read it, and any
// other file is Windows-1252 (also when it claims to be UTF-8). Other declared encodings are
// treated like no declaration.
DetectedEncoding DetectEncoding(std::string_view bytes) {
    if (bytes.starts_with("\xEF\xBB\xBF")) {
        return {Encoding::Utf8, 3};
    }
    if (bytes.starts_with("\xFF\xFE")) {
        return {Encoding::Utf16LittleEndian, 2};
    }
    if (bytes.starts_with("\xFE\xFF")) {
        return {Encoding::Utf16BigEndian, 2};
    }
    if (bytes.size() >= 2 && bytes[0] == '<' && bytes[1] == '\0') {
        return {Encoding::Utf16LittleEndian, 0};
    }
    if (bytes.size() >= 2 && bytes[0] == '\0' && bytes[1] == '<') {
        return {Encoding::Utf16BigEndian, 0};
    }
    if (NamesSingleByteEncoding(DeclaredEncoding(bytes))) {
        return {Encoding::Windows1252, 0};
    }
    return {IsUtf8(bytes) ? Encoding::Utf8 : Encoding::Windows1252, 0};
}

void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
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
                AppendUtf8(out, 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
                i += 2;
                continue;
            }
        }
        AppendUtf8(out, unit >= 0xD800 && unit <= 0xDFFF ? 0xFFFD : unit);
    }
    if (i < bytes.size()) {
        out += kReplacementCharacter;
    }
    return out;
}

// ---------------------------------------------------------------------------------------------
// Texts

bool IsControlEscapeAt(const char* p, const char* end) {
    return end - p >= 4 && std::string_view(p, 4) == kControlEscape;
}

// Whether the sequence at `p` needs more than copying: not UTF-8, a noncharacter or the
// control escape.
bool IsIrregular(const char* p, const char* end, std::size_t length) {
    return length == 0 || IsNoncharacter(p, length) || (length == 4 && IsControlEscapeAt(p, end));
}

// The end of the run from `p` on that a text copies as it stands: ASCII and regular UTF-8.
const char* RegularRunEnd(const char* p, const char* end) {
    while ((p = SkipCommonText(p, end)) < end) {
        const std::size_t length = Utf8SequenceLength(p, end);
        if (IsIrregular(p, end, length)) {
            break;
        }
        p += length;
    }
    return p;
}

// Sets a text attribute's value as the record keeps it: valid UTF-8 (character references can
// make surrogates or worse) with escaped controls restored. `value` ends with a zero byte before
// `limit`, the end of the parsed text. Almost every value is regular: one scan finds its end and
// checks it, and it becomes its string in one allocation and one copy.
void AssignText(std::optional<std::string>& target, const char* value, const char* limit) {
    const char* p = value;
    for (;;) {
        p = SkipCommonText<true>(p, limit);
        if (p == limit || *p == '\0') {
            target.emplace(value, static_cast<std::size_t>(p - value));
            return;
        }
        const std::size_t length = Utf8SequenceLength(p, limit);
        if (IsIrregular(p, limit, length)) {
            break;
        }
        p += length;
    }

    const std::size_t size = static_cast<std::size_t>(p - value) + std::strlen(p);
    const char* const end = value + size;
    std::string& text = target.emplace();
    text.reserve(size);
    text.append(value, static_cast<std::size_t>(p - value));
    while (p < end) {
        const std::size_t length = Utf8SequenceLength(p, end);
        if (length == 0 || IsNoncharacter(p, length)) {
            text += kReplacementCharacter;
            p += length == 0 ? 1 : length;
        } else {
            // The control escape, then the escape doubled, a caret letter or anything else.
            const char* const next = p + 4;
            if (IsControlEscapeAt(next, end)) {
                text += kControlEscape;
                p = next + 4;
            } else if (next < end && *next >= kFirstCaretLetter && *next < kFirstCaretLetter + 0x20 &&
                       IsEscapedControl(static_cast<unsigned char>(*next - kFirstCaretLetter))) {
                text += static_cast<char>(*next - kFirstCaretLetter);
                p = next + 1;
            } else {
                text += kControlEscape;
                p = next;
            }
        }
        const char* const run = p;
        p = RegularRunEnd(p, end);
        text.append(run, static_cast<std::size_t>(p - run));
    }
}

// At most 40 bytes of a value for an error text, cut before a character boundary.
std::string Quoted(std::string_view value) {
    constexpr std::size_t kShown = 40;
    std::size_t cut = value.size();
    if (cut > kShown) {
        cut = kShown;
        while (cut > 0 && (static_cast<unsigned char>(value[cut]) & 0xC0) == 0x80) {
            --cut;
        }
    }
    std::string quoted;
    quoted.reserve(cut + 5);
    quoted += '\'';
    quoted.append(value.data(), cut);
    quoted.append(cut < value.size() ? std::string_view("...'") : std::string_view("'"));
    return quoted;
}

enum class NumberFault { None, NotANumber, OutOfRange };

// A decimal integer, an optional minus sign and digits only, as the file's numbers stand.
NumberFault ParseInteger(std::string_view text, long long& value) {
    const char* const end = text.data() + text.size();
    const auto result = std::from_chars(text.data(), end, value);
    if (result.ec == std::errc::result_out_of_range && result.ptr == end) {
        return NumberFault::OutOfRange;
    }
    return result.ec == std::errc() && result.ptr == end ? NumberFault::None : NumberFault::NotANumber;
}

// yyyymmdd, eight digits.
std::optional<platform::Date> ParseDate(std::string_view text) {
    if (text.size() != 8 || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return std::nullopt;
    }
    const auto number = [&](std::size_t from, std::size_t count) {
        int value = 0;
        for (std::size_t i = from; i < from + count; ++i) {
            value = value * 10 + (text[i] - '0');
        }
        return value;
    };
    return platform::Date::FromYmd(number(0, 4), number(4, 2), number(6, 2));
}

// ---------------------------------------------------------------------------------------------
// Field definitions

// The kind of a FIELD as the original platform names it.
std::string_view KindName(std::string_view type, std::string_view subtype) {
    if (type == "i4") {
        return subtype == "Autoinc" ? "AutoInc" : "Integer";
    }
    if (type == "bin.hex") {
        return subtype == "Text" || subtype == "WideText" ? "Memo" : "Blob";
    }
    static constexpr std::pair<std::string_view, std::string_view> kKinds[] = {
        {"i2", "SmallInt"},       {"i8", "LargeInt"},     {"string", "String"},
        {"string.uni", "String"}, {"date", "Date"},       {"time", "Time"},
        {"dateTime", "DateTime"}, {"boolean", "Boolean"}, {"r8", "Float"},
    };
    for (const auto& [word, kind] : kKinds) {
        if (type == word) {
            return kind;
        }
    }
    return type;
}

constexpr std::array<std::string_view, kFieldCount> kExpectedKinds = {"AutoInc", "String", "Date",
                                                                      "String",  "String", "Memo"};

bool IsCompatible(std::size_t field, std::string_view type, std::string_view kind) {
    if (field == kId) {
        // Every integer kind of 32 bits or less holds an ID.
        for (const std::string_view word : {"i1", "ui1", "i2", "ui2", "i4", "ui4"}) {
            if (type == word) {
                return true;
            }
        }
        return false;
    }
    return kind == kExpectedKinds[field];
}

std::optional<std::size_t> FieldByAttributeName(std::string_view name) {
    for (std::size_t i = 0; i < kFieldCount; ++i) {
        if (name == kFieldNames[i]) {
            return i;
        }
    }
    return std::nullopt;
}

// Where each record's ID stands, to name both places of a doubled one. Open addressing in one
// block: a node per ID would cost as many allocations as there are records.
class IdPlaces {
public:
    // Room for `count` IDs with more than half of the slots free.
    explicit IdPlaces(std::size_t count)
        : FBits(static_cast<unsigned>(std::bit_width(std::max<std::size_t>(count, 8))) + 1),
          FSlots(std::size_t{1} << FBits) {}

    // Keeps the place of `id` unless it has one already; returns that earlier place, or nullptr.
    const char* Insert(std::int32_t id, const char* place) {
        const std::size_t mask = FSlots.size() - 1;
        // Fibonacci hashing: the top bits of the product spread neighbouring IDs.
        const std::uint64_t hash = static_cast<std::uint64_t>(static_cast<std::uint32_t>(id)) * kGoldenRatio;
        for (std::size_t i = hash >> (64 - FBits);; i = (i + 1) & mask) {
            Slot& slot = FSlots[i];
            if (slot.place == nullptr) {
                slot = {id, place};
                return nullptr;
            }
            if (slot.id == id) {
                return slot.place;
            }
        }
    }

private:
    static constexpr std::uint64_t kGoldenRatio = 0x9E3779B97F4A7C15u;
    struct Slot {
        std::int32_t id = 0;
        const char* place = nullptr;  // never null for a kept ID
    };
    unsigned FBits;
    std::vector<Slot> FSlots;
};

// ---------------------------------------------------------------------------------------------

// One ROW as it stands: its attribute values (nullptr where it lacks one), which point into
// the parsed buffer, and its RowState.
struct Row {
    std::array<const char*, kFieldCount> values{};
    const char* element = nullptr;
    unsigned long long state = 0;
};

class Reader {
public:
    Reader(platform::ByteBuffer bytes, const std::string& fileName, const std::string& registerName)
        : FBytes(std::move(bytes)), FFileName(fileName), FRegisterName(registerName) {}

    RegisterImage Read();

private:
    void TakeText();
    void TakeWindows1252Text();
    void IndexLines();
    void Parse();
    pugi::xml_node Root() const;
    pugi::xml_node RequiredChild(pugi::xml_node parent, const char* name) const;
    void CheckFields(pugi::xml_node fields) const;
    std::vector<Row> CollectRows(pugi::xml_node rowData) const;
    void ApplyChangeLog(const char* changeLog, std::vector<Row>& rows) const;
    RegisterImage BuildImage(const char* autoIncValue, const std::vector<Row>& rows) const;
    std::int32_t ReadId(const char* value) const;

    [[noreturn]] void Fail(const std::string& fault) const;
    // `where` points into the parsed buffer; the fault is told with its line.
    [[noreturn]] void FailAt(const char* where, const std::string& fault) const;
    std::size_t LineAt(std::size_t offset) const;
    std::size_t LineOf(const char* where) const;

    std::string_view Text() const { return {FText.data(), FText.size()}; }

    platform::ByteBuffer FBytes;  // the file; for UTF-8 also the text that is parsed
    const std::string& FFileName;
    const std::string& FRegisterName;
    std::string FConverted;  // the text of a UTF-16 file
    // The UTF-8 text without byte-order mark, parsed in place: pugixml ends every name and value
    // with a zero byte there and shortens values where it resolves references, so the strings
    // stay where they stood in the file.
    std::span<char> FText;
    pugi::xml_document FDocument;
    // Where the text's line breaks stood before the parse overwrote some of them, for the line
    // numbers of errors; a text that is mostly line breaks is kept whole instead.
    std::vector<std::size_t> FLineBreaks;
    std::optional<std::string> FPristine;
};

void Reader::Fail(const std::string& fault) const {
    throw RegisterError("File '" + FFileName + "' is not a register file: " + fault);
}

void Reader::FailAt(const char* where, const std::string& fault) const {
    Fail("line " + std::to_string(LineOf(where)) + ": " + fault);
}

std::size_t Reader::LineAt(std::size_t offset) const {
    if (FPristine) {
        const std::size_t end = std::min(offset, FPristine->size());
        return 1 + static_cast<std::size_t>(std::count(FPristine->begin(), FPristine->begin() + end, '\n'));
    }
    return 1 + static_cast<std::size_t>(std::lower_bound(FLineBreaks.begin(), FLineBreaks.end(), offset) -
                                        FLineBreaks.begin());
}

std::size_t Reader::LineOf(const char* where) const {
    const char* const begin = FText.data();
    const std::less<const char*> before;
    if (before(where, begin) || before(begin + FText.size(), where)) {
        return LineAt(0);
    }
    return LineAt(static_cast<std::size_t>(where - begin));
}

// The text to parse: a UTF-8 file's own bytes after a byte-order mark, a Windows-1252 file
// converted where it stands, or a UTF-16 file's conversion, after which its bytes are let go.
void Reader::TakeText() {
    const DetectedEncoding detected = DetectEncoding(FBytes.View());
    const std::string_view body = FBytes.View().substr(detected.bomLength);
    switch (detected.encoding) {
        case Encoding::Utf8:
            FText = std::span<char>(FBytes.Data() + detected.bomLength, body.size());
            return;
        case Encoding::Utf16LittleEndian:
            FConverted = Utf16ToUtf8(body, false);
            break;
        case Encoding::Utf16BigEndian:
            FConverted = Utf16ToUtf8(body, true);
            break;
        case Encoding::Windows1252:
            TakeWindows1252Text();
            return;
    }
    FBytes = platform::ByteBuffer();
    FText = std::span<char>(FConverted.data(), FConverted.size());
}

// Converts the file where it stands, which costs no second buffer of its size: the buffer grows
// by the most the conversion can add (each byte from 0x80 on becomes at most three bytes of UTF-8,
// as the code page holds only characters below U+10000), and pieces are converted from the end
// backwards, so no piece's output reaches bytes that are still to be converted. The text then
// begins where the last piece landed.
void Reader::TakeWindows1252Text() {
    constexpr std::size_t kPiece = 64 * 1024;
    const std::size_t size = FBytes.Size();
    std::size_t highBytes = 0;
    const char* const bytes = FBytes.Data();
    std::size_t i = 0;
    for (; size - i >= 8; i += 8) {
        // Each high bit moved to its byte's lowest place; the product adds the eight up in its top
        // byte (std::popcount would be a library call on processors without the instruction).
        highBytes += static_cast<std::size_t>((((LoadWord(bytes + i) & kHighBits) >> 7) * kEveryByte) >> 56);
    }
    for (; i < size; ++i) {
        highBytes += static_cast<unsigned char>(bytes[i]) >= 0x80 ? 1 : 0;
    }
    FBytes.Resize(size + 2 * highBytes);

    char* const data = FBytes.Data();
    std::size_t unconverted = size;
    std::size_t text = FBytes.Size();
    while (unconverted > 0) {
        const std::size_t count = std::min(kPiece, unconverted);
        const std::string piece = platform::Windows1252ToUtf8(std::string_view(data + unconverted - count, count));
        text -= piece.size();
        std::memcpy(data + text, piece.data(), piece.size());
        unconverted -= count;
    }
    FText = std::span<char>(data + text, FBytes.Size() - text);
}

void Reader::IndexLines() {
    // The offsets take at most a quarter of the text's size (one per 32 bytes); a text with more
    // line breaks is copied whole instead, so a file of blank lines costs no more than itself.
    const std::size_t limit = FText.size() / 32;
    const char* const begin = FText.data();
    const char* const end = begin + FText.size();
    for (const char* p = begin; (p = static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p))));
         ++p) {
        if (FLineBreaks.size() == limit) {
            FLineBreaks = {};
            FPristine.emplace(Text());
            return;
        }
        FLineBreaks.push_back(static_cast<std::size_t>(p - begin));
    }
}

std::string_view ParseFault(pugi::xml_parse_status status) {
    switch (status) {
        case pugi::status_unrecognized_tag:
            return "a tag of unknown form";
        case pugi::status_bad_pi:
            return "a broken declaration or processing instruction";
        case pugi::status_bad_comment:
            return "a broken comment";
        case pugi::status_bad_cdata:
            return "a broken CDATA section";
        case pugi::status_bad_doctype:
            return "a broken document type declaration";
        case pugi::status_bad_pcdata:
            return "broken text";
        case pugi::status_bad_start_element:
            return "a broken start tag";
        case pugi::status_bad_attribute:
            return "a broken attribute";
        case pugi::status_bad_end_element:
            return "a broken end tag";
        case pugi::status_end_element_mismatch:
            return "an end tag that does not match its start tag";
        case pugi::status_no_document_element:
            return "no element";
        default:
            return "something unreadable";
    }
}

void Reader::Parse() {
    const std::string_view text = Text();
    const std::size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) {
        Fail("the file is empty");
    }
    if (text[first] != '<') {
        Fail("it is not XML");
    }

    // No document type declaration is ever processed: its entities could expand without bound
    // or name other files. It can only stand in the prolog, before the first element.
    for (std::size_t at = first; at != std::string_view::npos; at = text.find_first_not_of(" \t\r\n", at)) {
        const std::string_view rest = text.substr(at);
        std::size_t close = std::string_view::npos;
        if (rest.starts_with("<!DOCTYPE")) {
            FailAt(text.data() + at, "a document type declaration (DOCTYPE), which register files never have");
        } else if (rest.starts_with("<?")) {
            close = text.find("?>", at + 2);
            at = close == std::string_view::npos ? close : close + 2;
        } else if (rest.starts_with("<!--")) {
            close = text.find("-->", at + 4);
            at = close == std::string_view::npos ? close : close + 3;
        } else {
            break;
        }
    }

    // In place, so the buffer is the only copy of the text; pugixml itself knows only XML's own
    // entities and character references and never opens a file.
    const pugi::xml_parse_result result = FDocument.load_buffer_inplace(
        FText.data(), FText.size(), pugi::parse_default | pugi::parse_doctype, pugi::encoding_utf8);
    if (result.status == pugi::status_out_of_memory) {
        throw NotEnoughMemoryError(FFileName);
    }
    if (!result) {
        const auto offset = static_cast<std::size_t>(result.offset);
        // Elements still open at the end: the file was cut off.
        if (result.status == pugi::status_end_element_mismatch && offset + 1 >= FText.size()) {
            Fail("the file breaks off at line " + std::to_string(LineAt(FText.size())));
        }
        Fail("line " + std::to_string(LineAt(offset)) + ": the XML holds " + std::string(ParseFault(result.status)));
    }
}

pugi::xml_node Reader::Root() const {
    pugi::xml_node root;
    for (const pugi::xml_node node : FDocument.children()) {
        if (node.type() == pugi::node_doctype) {
            FailAt(node.value(), "a document type declaration (DOCTYPE), which register files never have");
        }
        if (node.type() == pugi::node_element) {
            if (root) {
                FailAt(node.name(), std::string("a second root element '") + node.name() + "'");
            }
            root = node;
        }
    }
    if (std::strcmp(root.name(), "DATAPACKET") != 0) {
        FailAt(root.name(), std::string("the root element is '") + root.name() + "', not DATAPACKET");
    }
    return root;
}

pugi::xml_node Reader::RequiredChild(pugi::xml_node parent, const char* name) const {
    const pugi::xml_node child = parent.child(name);
    if (!child) {
        FailAt(parent.name(), std::string(parent.name()) + " has no " + name);
    }
    return child;
}

void Reader::CheckFields(pugi::xml_node fields) const {
    std::array<pugi::xml_node, kFieldCount> definitions;
    for (const pugi::xml_node field : fields.children("FIELD")) {
        const std::optional<std::size_t> index = FieldByAttributeName(field.attribute("attrname").value());
        if (index && !definitions[*index]) {
            definitions[*index] = field;
        }
    }
    for (std::size_t i = 0; i < kFieldCount; ++i) {
        const std::string name(kFieldNames[i]);
        if (!definitions[i]) {
            throw RegisterError(FRegisterName + ": Field '" + name + "' not found");
        }
        const std::string_view type = definitions[i].attribute("fieldtype").value();
        const std::string_view kind = KindName(type, definitions[i].attribute("SUBTYPE").value());
        if (!IsCompatible(i, type, kind)) {
            throw RegisterError(FRegisterName + ": Type mismatch for field '" + name +
                                "', expecting: " + std::string(kExpectedKinds[i]) + " actual: " + std::string(kind));
        }
    }
}

std::vector<Row> Reader::CollectRows(pugi::xml_node rowData) const {
    std::vector<Row> rows;
    for (const pugi::xml_node node : rowData.children("ROW")) {
        Row row;
        row.element = node.name();
        for (const pugi::xml_attribute attribute : node.attributes()) {
            const std::string_view name = attribute.name();
            if (name == "RowState") {
                long long state = 0;
                if (ParseInteger(attribute.value(), state) != NumberFault::None || state < 0) {
                    FailAt(attribute.value(), "RowState " + Quoted(attribute.value()) + " is not a row state");
                }
                row.state = static_cast<unsigned long long>(state);
            } else if (const std::optional<std::size_t> field = FieldByAttributeName(name)) {
                if (row.values[*field]) {
                    FailAt(attribute.name(), "the row has " + std::string(name) + " twice");
                }
                row.values[*field] = attribute.value();
            }
        }
        rows.push_back(row);
    }
    return rows;
}

// A changed version holds only what changed; CHANGE_LOG links it to the row it replaces
// ("new old 8", rows numbered from 1), from which it takes each field it lacks, along the chain.
void Reader::ApplyChangeLog(const char* changeLog, std::vector<Row>& rows) const {
    if (!changeLog) {
        return;
    }
    const char* const where = changeLog;
    const std::string_view text = where;
    std::vector<long long> numbers;
    for (std::size_t at = text.find_first_not_of(" \t\r\n"); at != std::string_view::npos;) {
        const std::size_t end = std::min(text.find_first_of(" \t\r\n", at), text.size());
        long long number = 0;
        if (ParseInteger(text.substr(at, end - at), number) != NumberFault::None) {
            FailAt(where, "CHANGE_LOG holds " + Quoted(text.substr(at, end - at)) + ", which is not a number");
        }
        numbers.push_back(number);
        at = text.find_first_not_of(" \t\r\n", end);
    }
    if (numbers.size() % 3 != 0) {
        FailAt(where, "CHANGE_LOG holds " + std::to_string(numbers.size()) + " numbers, not a list of triples");
    }

    const auto rowCount = static_cast<long long>(rows.size());
    // older[r] is the row that row r replaces, both counted from 1; 0 for none.
    std::vector<std::size_t> older(rows.size() + 1, 0);
    for (std::size_t i = 0; i < numbers.size(); i += 3) {
        const long long newer = numbers[i];
        const long long old = numbers[i + 1];
        // The old row may be 0 (none), as for an inserted row.
        const long long outside = newer < 1 || newer > rowCount ? newer : old < 0 || old > rowCount ? old : 0;
        if (outside != 0 || newer == 0) {
            FailAt(where, "CHANGE_LOG names row " + std::to_string(outside) + ", but the file has " +
                              std::to_string(rowCount) + (rowCount == 1 ? " row" : " rows"));
        }
        if ((numbers[i + 2] & kChangedVersion) == 0 || old == 0) {
            continue;
        }
        const auto newerRow = static_cast<std::size_t>(newer);
        if (older[newerRow] != 0 && older[newerRow] != static_cast<std::size_t>(old)) {
            FailAt(where, "CHANGE_LOG gives row " + std::to_string(newer) + " two older versions");
        }
        older[newerRow] = static_cast<std::size_t>(old);
    }

    // Each chain is walked once: rows on it are resolved from its far end back.
    enum : unsigned char { kOpen, kOnPath, kResolved };
    std::vector<unsigned char> marks(rows.size() + 1, kOpen);
    std::vector<std::size_t> path;
    for (std::size_t start = 1; start <= rows.size(); ++start) {
        path.clear();
        std::size_t row = start;
        while (marks[row] == kOpen && older[row] != 0) {
            marks[row] = kOnPath;
            path.push_back(row);
            row = older[row];
        }
        if (marks[row] == kOnPath) {
            FailAt(where, "CHANGE_LOG links row " + std::to_string(row) + " back to itself in a circle");
        }
        marks[row] = kResolved;
        for (auto it = path.rbegin(); it != path.rend(); ++it) {
            Row& newer = rows[*it - 1];
            const Row& old = rows[older[*it] - 1];
            for (std::size_t field = 0; field < kFieldCount; ++field) {
                if (!newer.values[field]) {
                    newer.values[field] = old.values[field];
                }
            }
            marks[*it] = kResolved;
        }
    }
}

std::int32_t Reader::ReadId(const char* value) const {
    long long id = 0;
    switch (ParseInteger(value, id)) {
        case NumberFault::NotANumber:
            FailAt(value, "ID " + Quoted(value) + " is not a number");
        case NumberFault::OutOfRange:
            FailAt(value, "ID " + Quoted(value) + " is out of range");
        case NumberFault::None:
            break;
    }
    if (id < 0) {
        FailAt(value, "ID " + Quoted(value) + " is negative");
    }
    if (id > kMaxId) {
        FailAt(value, "ID " + Quoted(value) + " is out of range");
    }
    return static_cast<std::int32_t>(id);
}

RegisterImage Reader::BuildImage(const char* autoIncValue, const std::vector<Row>& rows) const {
    RegisterImage image;
    image.records.reserve(static_cast<std::size_t>(
        std::count_if(rows.begin(), rows.end(), [](const Row& row) { return (row.state & kNoRecordStates) == 0; })));
    IdPlaces idPlaces(image.records.capacity());
    long long highestId = 0;

    for (const Row& row : rows) {
        // Rows that are no record are checked all the same: a broken value breaks the file.
        std::optional<std::int32_t> id;
        if (row.values[kId]) {
            id = ReadId(row.values[kId]);
            highestId = std::max<long long>(highestId, *id);
        }
        std::optional<platform::Date> date;
        if (const char* value = row.values[kDatum]; value && *value != '\0') {
            date = ParseDate(value);
            if (!date) {
                FailAt(value, "Datum " + Quoted(value) + " is not a date of the form yyyymmdd");
            }
        }
        if ((row.state & kNoRecordStates) != 0) {
            continue;
        }
        if (!id) {
            FailAt(row.element, "a row without ID");
        }
        if (const char* const first = idPlaces.Insert(*id, row.values[kId])) {
            FailAt(row.values[kId], "ID " + std::to_string(*id) + " stands a second time (first in line " +
                                        std::to_string(LineOf(first)) + ")");
        }

        Record& record = image.records.emplace_back();
        record.ID = *id;
        record.Datum = date;
        const auto text = [this, &row](std::optional<std::string>& target, std::size_t field) {
            const char* const value = row.values[field];
            if (!value) {
                return;
            }
            // Parsed values stand in the text, so the scan may look ahead to its end; anything
            // else is scanned only as far as it reaches.
            const char* const limit = FText.data() + FText.size();
            const std::less<const char*> before;
            const bool inText = !before(value, FText.data()) && before(value, limit);
            AssignText(target, value, inText ? limit : value + std::strlen(value) + 1);
        };
        text(record.Speziell, kSpeziell);
        text(record.Titel, kTitel);
        text(record.Stichworte, kStichworte);
        text(record.Beschreibung, kBeschreibung);
    }

    // The counter never falls to or below an ID the file holds, so no ID is given twice.
    long long counter = highestId + 1;
    if (autoIncValue) {
        long long value = 0;
        const NumberFault fault = ParseInteger(autoIncValue, value);
        if (fault == NumberFault::NotANumber) {
            FailAt(autoIncValue, "AUTOINCVALUE " + Quoted(autoIncValue) + " is not a number");
        }
        if (fault == NumberFault::OutOfRange || value > std::numeric_limits<std::int32_t>::max()) {
            FailAt(autoIncValue, "AUTOINCVALUE " + Quoted(autoIncValue) + " is out of range");
        }
        counter = std::max(counter, value);
    }
    image.autoIncValue = static_cast<std::int32_t>(counter);
    return image;
}

RegisterImage Reader::Read() {
    if (FBytes.Size() == 0) {
        Fail("the file is empty");
    }
    TakeText();
    IndexLines();
    Parse();

    const pugi::xml_node root = Root();
    const pugi::xml_node metadata = RequiredChild(root, "METADATA");
    CheckFields(RequiredChild(metadata, "FIELDS"));
    std::vector<Row> rows = CollectRows(RequiredChild(root, "ROWDATA"));
    const pugi::xml_node params = metadata.child("PARAMS");
    const auto value = [&params](const char* name) {
        const pugi::xml_attribute attribute = params.attribute(name);
        return attribute ? attribute.value() : nullptr;
    };
    const char* const changeLog = value("CHANGE_LOG");
    const char* const autoIncValue = value("AUTOINCVALUE");
    // Every value read from here on stands in the buffer, not in the tree: the tree goes before
    // the records are made, so both are never held at once.
    FDocument.reset();
    ApplyChangeLog(changeLog, rows);
    return BuildImage(autoIncValue, rows);
}

}  // namespace

RegisterImage ReadDataPacket(std::string_view bytes, const std::string& fileName, const std::string& registerName) {
    return ReadDataPacket(platform::ByteBuffer(bytes), fileName, registerName);
}

RegisterImage ReadDataPacket(platform::ByteBuffer bytes, const std::string& fileName, const std::string& registerName) {
    return Reader(std::move(bytes), fileName, registerName).Read();
}

}  // namespace reg
