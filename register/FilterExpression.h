#pragma once

#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/LocaleServices.h"
#include "register/Record.h"
#include "register/RegisterError.h"

namespace reg {

// A record's texts as the filter compares them: case-folded once, so that evaluating a filter
// never folds again.
struct FoldedTexts {
    std::array<std::string, kTextFieldCount> texts;  // by TextIndexOf

    std::string& operator[](Field field) { return texts[TextIndexOf(field)]; }
    const std::string& operator[](Field field) const { return texts[TextIndexOf(field)]; }
};
FoldedTexts FoldRecord(const Record& record);
// Folds one text field into `folded` (the empty text for no value), for caches that fold only
// the fields a filter reads. ID and Datum are not folded.
void FoldField(const Record& record, Field field, FoldedTexts& folded);

// A parsed filter text: conditions "Field op 'constant'" joined by "and" / "or" ("and" binds
// tighter). Parsed once; evaluated per record. Field names and words may be in any case. A
// field without value compares as the empty text for "=" and "<>" and never passes "like".
class FilterExpression {
public:
    // Throws RegisterError naming the offending token and its place for a text that cannot be
    // read. The empty text (or blanks only) gives an expression that passes every record.
    static FilterExpression Parse(std::string_view filterText, const platform::LocaleServices& locale);

    FilterExpression(FilterExpression&&) noexcept;
    FilterExpression& operator=(FilterExpression&&) noexcept;
    ~FilterExpression();

    bool PassesAll() const;
    // Whether a condition reads the field: only those folded texts need to be filled in.
    bool Uses(Field field) const;
    bool Passes(const Record& record, const FoldedTexts& folded) const;
    bool Passes(const Record& record) const;  // folds on the fly; for tests

private:
    FilterExpression();
    struct Impl;
    std::unique_ptr<Impl> FImpl;
};

}  // namespace reg
