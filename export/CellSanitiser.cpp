#include "export/CellSanitiser.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "export/HtmlNamedReferences.h"
#include "platform/TextScan.h"
#include "platform/XmlCharacters.h"
#include "register/DataPacketForm.h"

namespace exporter {

namespace {

// The elements a cell may hold; all but kBr come in pairs of start and end tag.
enum class Element : unsigned char { kB, kI, kEm, kStrong, kSmall, kSub, kSup, kA, kBr };
constexpr std::size_t kPairedElements = 8;

struct ElementName {
    std::string_view name;
    Element element;
};
constexpr ElementName kElementNames[] = {
    {"b", Element::kB},           {"i", Element::kI},         {"em", Element::kEm},
    {"strong", Element::kStrong}, {"small", Element::kSmall}, {"sub", Element::kSub},
    {"sup", Element::kSup},       {"a", Element::kA},         {"br", Element::kBr},
};

constexpr std::string_view kReplacement = "&#65533;";
constexpr std::string_view kLinkSchemes[] = {"http://", "https://", "mailto:"};
constexpr std::string_view kXmlNamedReferences[] = {"amp", "lt", "gt", "quot", "apos"};

unsigned char Byte(std::string_view text, std::size_t pos) {
    return static_cast<unsigned char>(text[pos]);
}

// Number of bytes of the character at `pos` when it is one that is written as "&#65533;": a
// control character other than tab, line feed and carriage return, or one XML cannot hold;
// 0 for any other.
std::size_t UnsafeCharacterLength(std::string_view text, std::size_t pos) {
    const unsigned byte = Byte(text, pos);
    if (byte < 0x20) {
        return byte == '\t' || byte == '\n' || byte == '\r' ? 0 : 1;
    }
    if (byte == 0x7F) {
        return 1;
    }
    if (byte == 0xC2 && pos + 1 < text.size() && Byte(text, pos + 1) >= 0x80 && Byte(text, pos + 1) <= 0x9F) {
        return 2;
    }
    if (byte == 0xEF && pos + 2 < text.size() && Byte(text, pos + 1) == 0xBF &&
        (Byte(text, pos + 2) == 0xBE || Byte(text, pos + 2) == 0xBF)) {
        return 3;
    }
    return 0;
}

bool NeedsAttention(std::string_view text, std::size_t pos) {
    const unsigned byte = Byte(text, pos);
    return platform::AttentionStops::At(static_cast<unsigned char>(byte)) &&
           (byte != 0xC2 && byte != 0xEF ? true : UnsafeCharacterLength(text, pos) > 0);
}

// The first position at or after `pos` that holds "<", ">", "&" or an unsafe character, or the
// size.
std::size_t NextAttention(std::string_view text, std::size_t pos) {
    const char* const begin = text.data();
    const char* const end = begin + text.size();
    for (const char* p = begin + pos; (p = platform::FindStop<platform::AttentionStops>(p, end)) != end; ++p) {
        // C2 and EF also lead characters that are written as they are.
        if (NeedsAttention(text, static_cast<std::size_t>(p - begin))) {
            return static_cast<std::size_t>(p - begin);
        }
    }
    return text.size();
}

bool IsAsciiLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool IsAsciiDigit(char c) {
    return c >= '0' && c <= '9';
}

// Writes the reference that begins at `pos` (an "&") as it may stand in the document, or
// "&amp;" when none does; returns the number of bytes taken from the text.
std::size_t AppendReference(std::string& out, std::string_view text, std::size_t pos) {
    const std::size_t size = text.size();
    std::size_t end = pos + 1;
    if (end < size && text[end] == '#') {
        const std::optional<platform::CharacterReference> reference =
            platform::ReadCharacterReference(text.substr(pos));
        if (reference && platform::IsXmlCharacter(reference->value)) {
            out.append(text.substr(pos, reference->length));
            return reference->length;
        }
    } else if (end < size && IsAsciiLetter(text[end])) {
        while (end < size && (IsAsciiLetter(text[end]) || IsAsciiDigit(text[end]))) {
            ++end;
        }
        if (end < size && text[end] == ';') {
            const std::string_view name = text.substr(pos + 1, end - pos - 1);
            for (std::string_view xmlName : kXmlNamedReferences) {
                if (name == xmlName) {
                    out.append(text.substr(pos, end + 1 - pos));
                    return end + 1 - pos;
                }
            }
            if (const std::optional<char32_t> character = HtmlNamedReference(name)) {
                out += "&#";
                out += std::to_string(static_cast<std::uint32_t>(*character));
                out += ';';
                return end + 1 - pos;
            }
        }
    }
    out += "&amp;";
    return 1;
}

enum class TagKind : unsigned char { kStart, kEnd, kBreak };

// A tag of an allowed element, as written: text[begin, end). For a link, its address is
// text[valueBegin, valueEnd).
struct Tag {
    std::size_t begin = 0, end = 0;
    std::size_t valueBegin = 0, valueEnd = 0;
    Element element = Element::kB;
    TagKind kind = TagKind::kStart;
    bool kept = false;
};

bool IsTagSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n';
}

bool StartsWithIgnoringCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) {
        return false;
    }
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        const char c = text[i] >= 'A' && text[i] <= 'Z' ? static_cast<char>(text[i] - 'A' + 'a') : text[i];
        if (c != prefix[i]) {
            return false;
        }
    }
    return true;
}

// The link address from `pos`, an opening quote, to its closing quote: its end, or nothing when
// it holds a character that has no place in it or does not begin with a safe scheme.
std::optional<std::size_t> ReadLinkAddress(std::string_view text, std::size_t pos) {
    const char quote = text[pos];
    std::size_t end = pos + 1;
    for (; end < text.size() && text[end] != quote; ++end) {
        const char c = text[end];
        if (c == '<' || c == '>' || Byte(text, end) < 0x20 || UnsafeCharacterLength(text, end) > 0) {
            return std::nullopt;
        }
    }
    if (end == text.size()) {
        return std::nullopt;
    }
    const std::string_view address = text.substr(pos + 1, end - pos - 1);
    for (std::string_view scheme : kLinkSchemes) {
        if (StartsWithIgnoringCase(address, scheme)) {
            return end;
        }
    }
    return std::nullopt;
}

// The allowed tag that begins at `begin` (a "<"), if one does.
std::optional<Tag> ReadTag(std::string_view text, std::size_t begin) {
    const std::size_t size = text.size();
    std::size_t pos = begin + 1;
    const bool closing = pos < size && text[pos] == '/';
    if (closing) {
        ++pos;
    }
    const std::size_t nameBegin = pos;
    while (pos < size && text[pos] >= 'a' && text[pos] <= 'z') {
        ++pos;
    }
    const std::string_view name = text.substr(nameBegin, pos - nameBegin);
    Tag tag;
    tag.begin = begin;
    bool known = false;
    for (const ElementName& entry : kElementNames) {
        if (entry.name == name) {
            tag.element = entry.element;
            known = true;
        }
    }
    if (!known || (closing && tag.element == Element::kBr)) {
        return std::nullopt;
    }
    const auto skipSpaces = [&] {
        while (pos < size && IsTagSpace(text[pos])) {
            ++pos;
        }
    };
    const bool spaceBefore = pos < size && IsTagSpace(text[pos]);
    skipSpaces();
    if (closing) {
        tag.kind = TagKind::kEnd;
    } else if (tag.element == Element::kBr) {
        tag.kind = TagKind::kBreak;
        if (pos < size && text[pos] == '/') {
            ++pos;
        }
    } else if (tag.element == Element::kA) {
        constexpr std::string_view kHref = "href";
        if (!spaceBefore || text.substr(pos, kHref.size()) != kHref) {
            return std::nullopt;
        }
        pos += kHref.size();
        skipSpaces();
        if (pos >= size || text[pos] != '=') {
            return std::nullopt;
        }
        ++pos;
        skipSpaces();
        if (pos >= size || (text[pos] != '"' && text[pos] != '\'')) {
            return std::nullopt;
        }
        const std::optional<std::size_t> closingQuote = ReadLinkAddress(text, pos);
        if (!closingQuote) {
            return std::nullopt;
        }
        tag.valueBegin = pos + 1;
        tag.valueEnd = *closingQuote;
        pos = *closingQuote + 1;
        skipSpaces();
    }
    if (pos >= size || text[pos] != '>') {
        return std::nullopt;
    }
    tag.end = pos + 1;
    return tag;
}

// Marks the tags that pair up: an end tag closes the innermost open element of its name, and
// the elements opened inside that one and left open are text. End tags without an open element
// and elements never closed are text, as is a link opened inside a link.
void PairTags(std::vector<Tag>& tags) {
    std::vector<std::size_t> open;
    std::array<std::size_t, kPairedElements> openCount{};
    const auto countOf = [&](Element element) -> std::size_t& { return openCount[static_cast<std::size_t>(element)]; };
    for (std::size_t i = 0; i < tags.size(); ++i) {
        Tag& tag = tags[i];
        switch (tag.kind) {
            case TagKind::kBreak:
                tag.kept = true;
                break;
            case TagKind::kStart:
                if (tag.element != Element::kA || countOf(Element::kA) == 0) {
                    open.push_back(i);
                    ++countOf(tag.element);
                }
                break;
            case TagKind::kEnd:
                if (countOf(tag.element) == 0) {
                    break;
                }
                while (tags[open.back()].element != tag.element) {
                    --countOf(tags[open.back()].element);
                    open.pop_back();
                }
                --countOf(tag.element);
                tags[open.back()].kept = true;
                tag.kept = true;
                open.pop_back();
                break;
        }
    }
}

void AppendTag(std::string& out, std::string_view text, const Tag& tag) {
    if (tag.kind == TagKind::kBreak) {
        out += "<br />";
        return;
    }
    if (tag.element != Element::kA || tag.kind == TagKind::kEnd) {
        out.append(text.substr(tag.begin, tag.end - tag.begin));
        return;
    }
    // The address may hold an "&" of a query: it stands as a reference, like any other "&".
    out.append(text.substr(tag.begin, tag.valueBegin - tag.begin));
    for (std::size_t pos = tag.valueBegin; pos < tag.valueEnd;) {
        const std::size_t amp = text.substr(0, tag.valueEnd).find('&', pos);
        if (amp == std::string_view::npos) {
            out.append(text.substr(pos, tag.valueEnd - pos));
            break;
        }
        out.append(text.substr(pos, amp - pos));
        pos = amp + AppendReference(out, text.substr(0, tag.valueEnd), amp);
    }
    out.append(text.substr(tag.valueEnd, tag.end - tag.valueEnd));
}

// A C0 control stands in the register file as U+10FFFD and its caret letter, which is also how
// the reader takes a file's U+10FFFD before a capital letter. Written so, the page shows what the
// file holds; "&#65533;" in its place would drop the letter. What the file holds as itself (DEL,
// the C1 controls, U+FFFE, U+FFFF) becomes "&#65533;".
void AppendUnsafeCharacter(std::string& out, std::string_view text, std::size_t pos) {
    const unsigned char byte = Byte(text, pos);
    if (reg::datapacket::IsEscapedControl(byte)) {
        out += reg::datapacket::kControlEscape;
        out += static_cast<char>(reg::datapacket::kFirstCaretLetter + static_cast<char>(byte));
    } else {
        out += kReplacement;
    }
}

}  // namespace

std::string_view SanitiseCellText(std::string_view text, std::string& scratch) {
    std::size_t pos = NextAttention(text, 0);
    if (pos == text.size()) {
        return text;
    }

    std::vector<Tag> tags;
    for (std::size_t lt = text.find('<', pos); lt != std::string_view::npos; lt = text.find('<', lt + 1)) {
        if (std::optional<Tag> tag = ReadTag(text, lt)) {
            tags.push_back(*tag);
        }
    }
    PairTags(tags);

    scratch.clear();
    scratch.reserve(text.size() + text.size() / 8 + 16);
    scratch.append(text.substr(0, pos));
    std::size_t nextTag = 0;
    while (pos < text.size()) {
        switch (text[pos]) {
            case '<':
                // Tags hold no "<" but their first: the next tag never begins before this one.
                if (nextTag < tags.size() && tags[nextTag].begin == pos) {
                    const Tag& tag = tags[nextTag++];
                    if (tag.kept) {
                        AppendTag(scratch, text, tag);
                        pos = tag.end;
                        break;
                    }
                }
                scratch += "&lt;";
                ++pos;
                break;
            case '>':
                scratch += "&gt;";
                ++pos;
                break;
            case '&':
                pos += AppendReference(scratch, text, pos);
                break;
            default:
                AppendUnsafeCharacter(scratch, text, pos);
                pos += UnsafeCharacterLength(text, pos);
                break;
        }
        const std::size_t next = NextAttention(text, pos);
        scratch.append(text.substr(pos, next - pos));
        pos = next;
    }
    return scratch;
}

}  // namespace exporter
