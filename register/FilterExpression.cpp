/*
 * Turns a filter text such as "Titel = 'Ab*' or ID = '7'" into groups of conditions and tests
 * records against them. Parser reads one token at a time, converts each constant by its field's
 * kind and throws RegisterError at the first token that does not fit. FilterExpression::Parse
 * keeps the groups and derives from them the text fields they read and, for a lone equality, a
 * short form for the caller. A record is then tested in one of two ways, on the stored texts or on
 * folded copies. Both share one template and must give the same answer, so a change to one way
 * needs its counterpart in the other.
 */
#include "register/FilterExpression.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "platform/CaseFolding.h"
#include "platform/TextSearch.h"
#include "platform/Utf8.h"

namespace reg {

namespace {

// Longest piece of the filter text that an error message quotes; a fuzzed text of megabytes
// must not turn into a message of megabytes.
constexpr std::size_t kQuotedTokenLength = 40;

enum class Operator { Equal, NotEqual, Like };

// A "like" pattern: "%" matches any run of characters. Kept as the pieces between the "%"s, so
// matching is a prefix check, a suffix check and an ordered search for each inner piece; taking
// the leftmost hit of each inner piece is always right when "%" is the only wildcard.
class LikePattern {
public:
    LikePattern() = default;
    // Expects a pattern that is already folded, since both ways of matching compare against folded
    // pieces. "a%b%c" gives the head "a", the inner piece "b" and the tail "c"; "%abc%" gives an
    // empty head and tail and the inner piece "abc".
    explicit LikePattern(std::string_view folded) {
        const std::size_t firstWildcard = folded.find('%');
        if (firstWildcard == std::string_view::npos) {
            FHead = std::string(folded);
            return;
        }
        FHasWildcard = true;
        const std::size_t lastWildcard = folded.rfind('%');
        FHead = std::string(folded.substr(0, firstWildcard));
        FTail = std::string(folded.substr(lastWildcard + 1));
        std::size_t start = firstWildcard + 1;
        // The last "%" lies at or after start, so find always has a hit here and end is never
        // npos. Neighbouring wildcards, as in "a%%b", give an empty piece, which is dropped
        // because it demands nothing.
        while (start <= lastWildcard) {
            const std::size_t end = folded.find('%', start);
            if (end > start) {
                FInner.emplace_back(folded.substr(start, end - start));
            }
            start = end + 1;
        }
        // The head takes no part in the anchor: MatchesStored has compared it before it looks for
        // the anchor, so it would rule out nothing more.
        for (const std::string& piece : FInner) {
            KeepLongerAsciiRun(piece);
        }
        KeepLongerAsciiRun(FTail);
        // The Kelvin sign folds to "k" and the long s to "s", so a folded text can hold these
        // letters where the stored text has no such ASCII byte. A plain ASCII search would then
        // reject a text that matches.
        FAnchorMayComeFromOthers = FAnchor.find_first_of("ks") != std::string::npos;
        FRestIsAscii = platform::IsAscii(FTail) && std::all_of(FInner.begin(), FInner.end(), [](const std::string& p) {
                           return platform::IsAscii(p);
                       });
    }

    // Matches the text as stored, as Matches would match its folded form. Only a text that holds
    // the pattern's longest ASCII run (caseless) can match; ASCII texts are matched in place, and
    // only the rare other candidates are folded.
    bool MatchesStored(std::string_view text) const {
        // The order of tests matters: the cheap ones that can settle the answer come first, and
        // folding, which builds a new string, comes last. The anchor only rules texts out; finding
        // it proves no match, as it says nothing about the order of the pieces.
        if (!FHasWildcard) {
            return platform::FoldedEquals(text, FHead);
        }
        if (!platform::FoldedStartsWith(text, FHead)) {
            return false;
        }
        // A pattern such as "ab%" is settled by its head alone, and "%" matches every text that
        // gets here.
        if (FTail.empty() && FInner.empty()) {
            return true;
        }
        if (!FAnchor.empty() &&
            !(FAnchorMayComeFromOthers ? platform::MayHoldWhenFolded(text, FAnchor)
                                       : platform::FindAsciiCaseless(text, FAnchor) != std::string_view::npos)) {
            return false;
        }
        if (!platform::IsAscii(text)) {
            return Matches(platform::FoldCase(text));
        }
        // An ASCII text folds to itself in lower case, byte for byte: positions carry over.
        if (!FRestIsAscii || text.size() < FHead.size() + FTail.size() ||
            platform::FindAsciiCaseless(text, FTail, text.size() - FTail.size()) == std::string_view::npos) {
            // An ASCII text cannot hold a piece with other characters. The length test keeps head
            // and tail from sharing bytes ("ab%bc" must not match "abc") and must come before the
            // subtraction, which would wrap around for a text shorter than the tail. Searching
            // from that position leaves room for the tail at the very end only.
            return false;
        }
        return InnerPiecesInOrder(text, [](std::string_view middle, std::string_view piece, std::size_t from) {
            return platform::FindAsciiCaseless(middle, piece, from);
        });
    }

    // Expects a folded text and compares bytes. This is the reference for MatchesStored, which
    // also falls back to it for texts that are not pure ASCII.
    bool Matches(std::string_view text) const {
        if (!FHasWildcard) {
            return text == FHead;
        }
        if (text.size() < FHead.size() + FTail.size() || !text.starts_with(FHead) || !text.ends_with(FTail)) {
            return false;
        }
        return InnerPiecesInOrder(text, [](std::string_view middle, std::string_view piece, std::size_t from) {
            return platform::FindBytes(middle, piece, from);
        });
    }

private:
    // The inner pieces, each leftmost after the one before, between the head and the tail.
    template <class Find>
    bool InnerPiecesInOrder(std::string_view text, Find find) const {
        // Cutting off the tail keeps an inner piece from using its bytes, and starting behind the
        // head does the same at the front. The caller must have checked that head and tail fit
        // side by side. For "%ab%b%" and the text "xabyb", "ab" is found at 1, the search goes on
        // from 3 and "b" is found at 4.
        const std::string_view middle = text.substr(0, text.size() - FTail.size());
        std::size_t position = FHead.size();
        for (const std::string& piece : FInner) {
            const std::size_t hit = find(middle, piece, position);
            if (hit == std::string_view::npos) {
                return false;
            }
            position = hit + piece.size();
        }
        return true;
    }

    // Splits the piece at its non-ASCII bytes and keeps a run only if it is longer than the anchor
    // so far, so the first of equally long runs stays. "müller" has the runs "m" and "ller" and
    // offers "ller". A pattern without any ASCII run leaves the anchor empty, and MatchesStored
    // then skips that test.
    void KeepLongerAsciiRun(std::string_view piece) {
        std::size_t start = 0;
        while (start < piece.size()) {
            while (start < piece.size() && static_cast<unsigned char>(piece[start]) >= 0x80) {
                ++start;
            }
            std::size_t end = start;
            while (end < piece.size() && static_cast<unsigned char>(piece[end]) < 0x80) {
                ++end;
            }
            if (end - start > FAnchor.size()) {
                FAnchor = std::string(piece.substr(start, end - start));
            }
            start = end;
        }
    }

    bool FHasWildcard = false;
    std::string FHead;  // the whole pattern when it has no wildcard
    std::string FTail;
    std::vector<std::string> FInner;
    std::string FAnchor;  // the longest ASCII run of the inner pieces and the tail
    bool FAnchorMayComeFromOthers = false;
    bool FRestIsAscii = true;  // the inner pieces and the tail
};

// One comparison of a field with a constant. Which members count depends on the field's kind and
// the operator: number for AutoInc, date for Date, pattern for a text with "like", text and prefix
// for a text with "=" or "<>". The others keep their defaults and must not be read.
struct Condition {
    Field field = Field::Titel;
    Operator op = Operator::Equal;
    std::string text;     // folded constant of a text field, without its trailing star
    bool prefix = false;  // the constant ended in "*": compare the beginning only
    LikePattern pattern;
    platform::Date date = platform::Date::FromSerial(0);
    std::int32_t number = 0;
};

// The value of a text field.
const TextValue& TextOf(const Record& record, Field field) {
    return record.*TextMember(field);
}

// `Stored` compares the texts as stored (the fast way), else their folded copies (the plain way
// that the fast one must agree with).
template <bool Stored>
bool ConditionPasses(const Condition& condition, const Record& record) {
    switch (KindOf(condition.field)) {
        case FieldKind::AutoInc: {
            const bool equal = *ValueIn<std::int32_t>(record, condition.field) == condition.number;
            // Anything but Equal means NotEqual here and for dates, because the parser refuses
            // "like" for fields that are not texts.
            return condition.op == Operator::Equal ? equal : !equal;
        }
        case FieldKind::Date: {
            const std::optional<platform::Date>& date =
                *ValueIn<std::optional<platform::Date>>(record, condition.field);
            // A record without a date equals no date, so it fails every "=" and passes every "<>".
            const bool equal = date && *date == condition.date;
            return condition.op == Operator::Equal ? equal : !equal;
        }
        case FieldKind::String:
        case FieldKind::Memo:
            break;
    }
    // A field without value reads as the empty text for "=" and "<>" but contains nothing for
    // "like": a keyword search must never find a record without keywords.
    const TextValue& value = TextOf(record, condition.field);
    // Thus "= ''" finds records without a value as well as those with an empty text, while "like
    // '%'" finds the empty text but not the missing one.
    const std::string_view text = value ? std::string_view(*value) : std::string_view();
    if constexpr (!Stored) {
        const std::string folded = platform::FoldCase(text);
        switch (condition.op) {
            case Operator::Like:
                return value.has_value() && condition.pattern.Matches(folded);
            case Operator::Equal:
                return condition.prefix ? folded.starts_with(condition.text) : folded == condition.text;
            case Operator::NotEqual:
                return condition.prefix ? !folded.starts_with(condition.text) : folded != condition.text;
        }
        return false;
    }
    switch (condition.op) {
        case Operator::Like:
            return value.has_value() && condition.pattern.MatchesStored(text);
        case Operator::Equal:
            return condition.prefix ? platform::FoldedStartsWith(text, condition.text)
                                    : platform::FoldedEquals(text, condition.text);
        case Operator::NotEqual:
            return condition.prefix ? !platform::FoldedStartsWith(text, condition.text)
                                    : !platform::FoldedEquals(text, condition.text);
    }
    return false;
}

// Control characters and DEL separate tokens just as spaces do. The cast matters where char is
// signed: the bytes of a UTF-8 sequence would be negative, count as blanks and tear a word apart.
bool IsBlank(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte <= 0x20 || byte == 0x7F;
}

bool IsSymbol(char c) {
    return c == '=' || c == '<' || c == '>';
}

// For the keywords and field names, which are plain ASCII; bytes outside A to Z must agree
// exactly. The constants are compared by platform::FoldCase instead.
bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        const auto lowerA = static_cast<unsigned char>(a[i] >= 'A' && a[i] <= 'Z' ? a[i] + ('a' - 'A') : a[i]);
        const auto lowerB = static_cast<unsigned char>(b[i] >= 'A' && b[i] <= 'Z' ? b[i] + ('a' - 'A') : b[i]);
        if (lowerA != lowerB) {
            return false;
        }
    }
    return true;
}

// source is a view into the filter text and lives only as long as that text; value is a copy,
// because doubled quotes make it differ from the source. A default token is the end of the text.
struct Token {
    enum class Kind { Word, Symbol, Constant, End };
    Kind kind = Kind::End;
    std::string_view source;  // as written, quotes included
    std::string value;        // a constant's text with doubled quotes read as one
    std::size_t offset = 0;   // byte offset in the filter text
};

class Parser {
public:
    Parser(std::string_view text, const platform::LocaleServices& locale) : FText(text), FLocale(locale) {}

    // Reads conditions joined by "and" and "or", without parentheses. For conditions A, B and C,
    // "A and B or C" gives the groups {A, B} and {C}. A blank text gives no group at all, which
    // later passes every record. No group stays empty, since each new one gets its first condition
    // or the parser throws.
    std::vector<std::vector<Condition>> Parse() {
        std::vector<std::vector<Condition>> anyOf;
        Token token = NextToken();
        if (token.kind == Token::Kind::End) {
            return anyOf;
        }
        anyOf.emplace_back();
        for (;;) {
            anyOf.back().push_back(ParseCondition(token));
            token = NextToken();
            if (token.kind == Token::Kind::End) {
                return anyOf;
            }
            if (token.kind == Token::Kind::Word && EqualsIgnoringAsciiCase(token.source, "and")) {
                // "and" binds tighter: the condition joins the current group.
            } else if (token.kind == Token::Kind::Word && EqualsIgnoringAsciiCase(token.source, "or")) {
                anyOf.emplace_back();
            } else {
                Fail(token, "expected 'and', 'or' or the end of the text");
            }
            // A joining word needs a condition behind it: if the text ends here, ParseCondition
            // gets the end token and ExpectField reports it.
            token = NextToken();
        }
    }

private:
    // Takes the field's token from the caller and reads the operator and the constant itself, so
    // the next token after it is a joining word or the end.
    Condition ParseCondition(const Token& fieldToken) {
        Condition condition;
        condition.field = ExpectField(fieldToken);

        const Token opToken = NextToken();
        if (opToken.kind == Token::Kind::Symbol && opToken.source == "=") {
            condition.op = Operator::Equal;
        } else if (opToken.kind == Token::Kind::Symbol && opToken.source == "<>") {
            condition.op = Operator::NotEqual;
        } else if (opToken.kind == Token::Kind::Word && EqualsIgnoringAsciiCase(opToken.source, "like")) {
            condition.op = Operator::Like;
            if (!IsTextField(condition.field)) {
                Fail(opToken,
                     "'like' compares text fields only, not '" + std::string(FieldName(condition.field)) + "'");
            }
        } else {
            Fail(opToken, "expected '=', '<>' or 'like'");
        }

        const Token constant = NextToken();
        if (constant.kind != Token::Kind::Constant) {
            Fail(constant, "expected a constant in single quotes");
        }
        const std::string name(FieldName(condition.field));
        switch (KindOf(condition.field)) {
            case FieldKind::AutoInc: {
                const char* end = constant.value.data() + constant.value.size();
                const auto [stop, error] = std::from_chars(constant.value.data(), end, condition.number);
                // The whole constant must be the number: "12x" stops early, and a value beyond 32
                // bits gives an error code. from_chars skips no blanks and takes no plus sign, so
                // " 5" and "+5" are refused too, while "-5" is read.
                if (error != std::errc() || stop != end || constant.value.empty()) {
                    Fail(constant, "expected a whole number for '" + name + "'");
                }
                break;
            }
            case FieldKind::Date: {
                const std::optional<platform::Date> date = FLocale.ParseDate(constant.value);
                if (!date) {
                    Fail(constant, "expected a date for '" + name + "'");
                }
                condition.date = *date;
                break;
            }
            case FieldKind::String:
            case FieldKind::Memo:
                if (condition.op == Operator::Like) {
                    condition.pattern = LikePattern(platform::FoldCase(constant.value));
                } else {
                    std::string_view value = constant.value;
                    // "Ab*" becomes the prefix "ab", but a lone "*" stays a plain star, as an
                    // empty prefix would match every text. Only the last star is special, so "**"
                    // looks for texts that begin with a star. With "like" a star is an ordinary
                    // character, as "%" is here.
                    if (value.ends_with('*') && platform::CharacterCount(value) >= 2) {
                        value.remove_suffix(1);
                        condition.prefix = true;
                    }
                    condition.text = platform::FoldCase(value);
                }
        }
        return condition;
    }

    // Takes the name in any ASCII case. Otherwise it throws with the list of names from the field
    // table, so the message follows the table when a field is added.
    Field ExpectField(const Token& token) {
        if (token.kind == Token::Kind::Word) {
            for (Field field : kAllFields) {
                if (EqualsIgnoringAsciiCase(token.source, FieldName(field))) {
                    return field;
                }
            }
        }
        std::string names;
        for (std::size_t i = 0; i < kFieldCount; ++i) {
            names += i == 0 ? "" : i + 1 == kFieldCount ? " or " : ", ";
            names += kFieldRows[i].name;
        }
        Fail(token, "expected a field name (" + names + ")");
    }

    // Returns the next token and moves FPosition behind it. At the end of the text the position
    // stays put, so further calls give the end token again.
    Token NextToken() {
        while (FPosition < FText.size() && IsBlank(FText[FPosition])) {
            ++FPosition;
        }
        Token token;
        token.offset = FPosition;
        if (FPosition == FText.size()) {
            return token;
        }
        const char first = FText[FPosition];
        if (first == '\'') {
            token.kind = Token::Kind::Constant;
            std::size_t position = FPosition + 1;
            for (;;) {
                const std::size_t quote = FText.find('\'', position);
                if (quote == std::string_view::npos) {
                    token.source = FText.substr(FPosition);
                    Fail(token, "the constant has no closing quote");
                }
                // Collects the constant piece by piece between quotes. In 'it''s' the first quote
                // found is followed by another, so "it" and one quote are kept and the search goes
                // on behind the pair; the next quote stands alone and closes the constant with the
                // value "it's".
                token.value.append(FText.substr(position, quote - position));
                if (quote + 1 < FText.size() && FText[quote + 1] == '\'') {
                    token.value.push_back('\'');
                    position = quote + 2;
                } else {
                    position = quote + 1;
                    break;
                }
            }
            token.source = FText.substr(FPosition, position - FPosition);
            FPosition = position;
            return token;
        }
        const bool symbol = IsSymbol(first);
        token.kind = symbol ? Token::Kind::Symbol : Token::Kind::Word;
        std::size_t end = FPosition;
        // A run ends at a blank, a quote or a change between symbols and other characters, so
        // "Titel='a'" needs no blanks to give three tokens. Symbols are not split: "<>" is one
        // token, and so is "=<", which ParseCondition then refuses.
        while (end < FText.size() && !IsBlank(FText[end]) && FText[end] != '\'' && IsSymbol(FText[end]) == symbol) {
            ++end;
        }
        token.source = FText.substr(FPosition, end - FPosition);
        FPosition = end;
        return token;
    }

    // The position counts characters from 1, not bytes, so it fits what a user sees even behind
    // umlauts. "Titel = Haus" reports position 9 and quotes "Haus".
    [[noreturn]] void Fail(const Token& token, const std::string& what) const {
        const std::size_t position = platform::CharacterCount(FText.substr(0, token.offset)) + 1;
        std::string found;
        if (token.kind == Token::Kind::End) {
            found = "the end of the text";
        } else {
            const std::string_view shown = platform::FirstCharacters(token.source, kQuotedTokenLength);
            found = "\"" + std::string(shown) + (shown.size() < token.source.size() ? "...\"" : "\"");
        }
        throw RegisterError("Cannot read the filter text at position " + std::to_string(position) + ": " + what +
                            ", found " + found);
    }

    std::string_view FText;
    const platform::LocaleServices& FLocale;
    std::size_t FPosition = 0;
};

}  // namespace

struct FilterExpression::Impl {
    // Groups joined by "or", each a list of conditions joined by "and".
    std::vector<std::vector<Condition>> anyOf;
    // Set only when the whole filter is a single exact comparison of a text or date field.
    std::optional<Equality> equality;
    std::vector<Field> textFields;
};

// The special members are defined here because Impl must be a complete type where it is created
// and destroyed.
FilterExpression::FilterExpression() : FImpl(std::make_unique<Impl>()) {}
FilterExpression::FilterExpression(FilterExpression&&) noexcept = default;
FilterExpression& FilterExpression::operator=(FilterExpression&&) noexcept = default;
FilterExpression::~FilterExpression() = default;

// The conditions own their constants, so neither the filter text nor the locale services need
// outlive this call.
FilterExpression FilterExpression::Parse(std::string_view filterText, const platform::LocaleServices& locale) {
    FilterExpression expression;
    expression.FImpl->anyOf = Parser(filterText, locale).Parse();
    const auto& anyOf = expression.FImpl->anyOf;
    std::vector<Field>& textFields = expression.FImpl->textFields;
    for (const auto& group : anyOf) {
        for (const Condition& condition : group) {
            // Each text field is listed once, in the order of its first use in the filter, not in
            // register order.
            if (IsTextField(condition.field) &&
                std::find(textFields.begin(), textFields.end(), condition.field) == textFields.end()) {
                textFields.push_back(condition.field);
            }
        }
    }
    if (anyOf.size() == 1 && anyOf.front().size() == 1) {
        const Condition& only = anyOf.front().front();
        // A prefix comparison is left out because its text is only the beginning of the values it
        // accepts. The field's kind tells which of folded and date counts; the other holds its
        // default.
        if (only.op == Operator::Equal && !only.prefix && KindOf(only.field) != FieldKind::AutoInc) {
            expression.FImpl->equality = Equality{.field = only.field, .folded = only.text, .date = only.date};
        }
    }
    return expression;
}

bool FilterExpression::PassesAll() const {
    return FImpl->anyOf.empty();
}

const std::vector<Field>& FilterExpression::TextFieldsRead() const {
    return FImpl->textFields;
}

// Null unless the filter is one exact comparison. The result points into this expression and goes
// with it. An empty folded text stands for records without a value too, as ConditionPasses reads
// them.
const FilterExpression::Equality* FilterExpression::AsEquality() const {
    return FImpl->equality ? &*FImpl->equality : nullptr;
}

namespace {

// Stops at the first failed condition of a group and at the first group that passes. The empty
// list needs its own answer, since the loop would end in false and a blank filter would hide every
// record.
template <bool Stored>
bool AnyGroupPasses(const std::vector<std::vector<Condition>>& anyOf, const Record& record) {
    if (anyOf.empty()) {
        return true;
    }
    for (const auto& group : anyOf) {
        bool all = true;
        for (const Condition& condition : group) {
            if (!ConditionPasses<Stored>(condition, record)) {
                all = false;
                break;
            }
        }
        if (all) {
            return true;
        }
    }
    return false;
}

}  // namespace

bool FilterExpression::Passes(const Record& record) const {
    return AnyGroupPasses<true>(FImpl->anyOf, record);
}

bool FilterExpression::PassesByFolding(const Record& record) const {
    return AnyGroupPasses<false>(FImpl->anyOf, record);
}

}  // namespace reg
