#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Date.h"
#include "platform/LocaleServices.h"
#include "register/Record.h"
#include "register/RegisterError.h"

namespace reg {

// A parsed filter text: conditions "Field op 'constant'" joined by "and" / "or" ("and" binds
// tighter). Parsed once; evaluated per record. Field names and words may be in any case. A
// field without value compares as the empty text for "=" and "<>" and never passes "like".
class FilterExpression {
public:
    // A whole expression "Field = constant" on a text or date field, without a trailing star,
    // as the evaluator compares it: a record passes when the field's text folded (no value
    // reads as the empty text) equals `folded`, or when its date is `date`. A register that
    // keeps its records grouped by such values answers it without testing each record.
    struct Equality {
        Field field = Field::Speziell;
        std::string folded;
        platform::Date date = platform::Date::FromSerial(0);
    };

    // Throws RegisterError naming the offending token and its place for a text that cannot be
    // read. The empty text (or blanks only) gives an expression that passes every record.
    static FilterExpression Parse(std::string_view filterText, const platform::LocaleServices& locale);

    FilterExpression(FilterExpression&&) noexcept;
    FilterExpression& operator=(FilterExpression&&) noexcept;
    ~FilterExpression();

    bool PassesAll() const;
    // The text fields that its conditions read, each once, in the order they first occur.
    const std::vector<Field>& TextFieldsRead() const;
    // The expression as one Equality, or nullptr when it is anything else.
    const Equality* AsEquality() const;
    // Texts are compared as stored, without case; no folded copy of a record is made or kept.
    bool Passes(const Record& record) const;
    // The plain way to the same verdict: each text folded into a copy first. For the tests and
    // the fuzz target that hold the fast way to it.
    bool PassesByFolding(const Record& record) const;

private:
    FilterExpression();
    struct Impl;
    std::unique_ptr<Impl> FImpl;
};

}  // namespace reg
