#include "register/DataPacketValues.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <utility>

#include "platform/TextScan.h"
#include "platform/Utf8.h"
#include "platform/XmlCharacters.h"
#include "register/DataPacketForm.h"

namespace reg::datapacket {

namespace {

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
    while ((p = platform::SkipCommonText(p, end)) < end) {
        const std::size_t length = platform::Utf8SequenceLength(p, end);
        if (IsIrregular(p, end, length)) {
            break;
        }
        p += length;
    }
    return p;
}

// The length of the character reference at `at` when it names no character that XML can hold,
// else 0. What is no reference is text to the parser as well.
std::size_t UnholdableReferenceLength(std::string_view text, std::size_t at) {
    const std::optional<platform::CharacterReference> reference = platform::ReadCharacterReference(text.substr(at));
    return reference && !platform::IsXmlCharacter(reference->value) ? reference->length : 0;
}

}  // namespace

// Almost every value is regular: one scan finds its end and checks it, and it is taken as it
// stands.
std::string_view ReadText(const char* value, const char* limit, std::string& scratch) {
    const char* p = value;
    for (;;) {
        p = platform::SkipCommonText<platform::ZeroStops>(p, limit);
        if (p == limit || *p == '\0') {
            return {value, static_cast<std::size_t>(p - value)};
        }
        const std::size_t length = platform::Utf8SequenceLength(p, limit);
        if (IsIrregular(p, limit, length)) {
            break;
        }
        p += length;
    }

    const std::size_t size = static_cast<std::size_t>(p - value) + std::strlen(p);
    const char* const end = value + size;
    std::string& text = scratch;
    text.clear();
    text.reserve(size);
    text.append(value, static_cast<std::size_t>(p - value));
    while (p < end) {
        const std::size_t length = platform::Utf8SequenceLength(p, end);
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
    return text;
}

NumberFault ParseInteger(std::string_view text, long long& value) {
    const char* const end = text.data() + text.size();
    const auto result = std::from_chars(text.data(), end, value);
    if (result.ec == std::errc::result_out_of_range && result.ptr == end) {
        return NumberFault::OutOfRange;
    }
    return result.ec == std::errc() && result.ptr == end ? NumberFault::None : NumberFault::NotANumber;
}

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

std::optional<std::string_view> FirstUnholdableReference(std::string_view text) {
    // Markup is looked at only around a bad reference, from where the last look ended.
    std::size_t markup = 0;
    const auto insideTextMarkup = [&](std::size_t at) -> std::size_t {
        static constexpr std::pair<std::string_view, std::string_view> kTextMarkups[] = {
            {"<!--", "-->"}, {"<![CDATA[", "]]>"}, {"<?", "?>"}};
        while ((markup = text.find('<', markup)) < at) {
            std::size_t close = markup + 1;
            for (const auto& [open, end] : kTextMarkups) {
                if (text.substr(markup).starts_with(open)) {
                    close = std::min(text.find(end, markup + open.size()), text.size());
                    close += close < text.size() ? end.size() : 0;
                    break;
                }
            }
            if (close > at) {
                return close;
            }
            markup = close;
        }
        return 0;
    };
    for (std::size_t at = text.find("&#"); at != std::string_view::npos; at = text.find("&#", at + 2)) {
        if (const std::size_t length = UnholdableReferenceLength(text, at)) {
            if (const std::size_t past = insideTextMarkup(at)) {
                at = past - 2;
                continue;
            }
            return text.substr(at, length);
        }
    }
    return std::nullopt;
}
}  // namespace reg::datapacket
