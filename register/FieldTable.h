#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

#include "platform/Date.h"
#include "register/TextValue.h"

// The register's fields in register order, one row each: the name (the field's name, the
// Record member and the register file's attribute), the kind and the width in characters of a
// text (0: no limit, or no text). Field, the Record members, the field names (for the register's
// field access and the filter expressions), the file's field definitions, kind checks and row
// attributes, and every walk over the fields are made from this table, so a field is renamed
// here. Every file must define every field, and the window, the export and the tests' files name
// their fields one by one: docs/architecture.md lists what adding a field takes.
#define KOLVARO_REGISTER_FIELDS(FIELD) \
    FIELD(ID, AutoInc, 0)              \
    FIELD(Speziell, String, 50)        \
    FIELD(Datum, Date, 0)              \
    FIELD(Titel, String, 50)           \
    FIELD(Stichworte, String, 99)      \
    FIELD(Beschreibung, Memo, 0)

namespace reg {

// The kinds of field the register knows. AutoInc: a whole number the register gives, 0 until
// the record is first stored; String: text cut to the field's width; Date: a day; Memo: text
// of any length.
enum class FieldKind { AutoInc, String, Date, Memo };

// The kind's name as the register's errors give it ("expecting: Memo").
constexpr std::string_view KindName(FieldKind kind) {
    switch (kind) {
        case FieldKind::AutoInc:
            return "AutoInc";
        case FieldKind::String:
            return "String";
        case FieldKind::Date:
            return "Date";
        case FieldKind::Memo:
            return "Memo";
    }
    return {};
}

// What a Record holds for a field of the kind; a field without value is nullopt (a TextValue
// reads as an optional text).
template <FieldKind kKind>
using FieldValue =
    std::conditional_t<kKind == FieldKind::AutoInc, std::int32_t,
                       std::conditional_t<kKind == FieldKind::Date, std::optional<platform::Date>, TextValue>>;

enum class Field {
#define KOLVARO_FIELD_ENUMERATOR(name, kind, width) name,
    KOLVARO_REGISTER_FIELDS(KOLVARO_FIELD_ENUMERATOR)
#undef KOLVARO_FIELD_ENUMERATOR
};

struct FieldRow {
    Field field;
    std::string_view name;
    FieldKind kind;
    int width;
};

inline constexpr FieldRow kFieldRows[] = {
#define KOLVARO_FIELD_ROW(name, kind, width) {Field::name, #name, FieldKind::kind, width},
    KOLVARO_REGISTER_FIELDS(KOLVARO_FIELD_ROW)
#undef KOLVARO_FIELD_ROW
};

inline constexpr std::size_t kFieldCount = std::size(kFieldRows);

// A field's place in register order, for arrays over the fields.
constexpr std::size_t IndexOf(Field field) {
    return static_cast<std::size_t>(field);
}

constexpr const FieldRow& RowOf(Field field) {
    return kFieldRows[IndexOf(field)];
}

constexpr std::string_view FieldName(Field field) {
    return RowOf(field).name;
}

constexpr FieldKind KindOf(Field field) {
    return RowOf(field).kind;
}

constexpr int WidthOf(Field field) {
    return RowOf(field).width;
}

constexpr bool IsTextField(Field field) {
    return KindOf(field) == FieldKind::String || KindOf(field) == FieldKind::Memo;
}

inline constexpr std::array<Field, kFieldCount> kAllFields = [] {
    std::array<Field, kFieldCount> fields{};
    for (std::size_t i = 0; i < kFieldCount; ++i) {
        fields[i] = kFieldRows[i].field;
    }
    return fields;
}();

inline constexpr std::size_t kTextFieldCount = [] {
    std::size_t count = 0;
    for (Field field : kAllFields) {
        count += IsTextField(field) ? 1 : 0;
    }
    return count;
}();

// The text fields in register order.
inline constexpr std::array<Field, kTextFieldCount> kTextFields = [] {
    std::array<Field, kTextFieldCount> fields{};
    std::size_t at = 0;
    for (Field field : kAllFields) {
        if (IsTextField(field)) {
            fields[at++] = field;
        }
    }
    return fields;
}();

// By field, its place among the text fields (kTextFieldCount for the others).
inline constexpr std::array<std::size_t, kFieldCount> kTextIndexes = [] {
    std::array<std::size_t, kFieldCount> indexes{};
    indexes.fill(kTextFieldCount);
    for (std::size_t i = 0; i < kTextFieldCount; ++i) {
        indexes[IndexOf(kTextFields[i])] = i;
    }
    return indexes;
}();

// A text field's place among the text fields, for arrays over them.
constexpr std::size_t TextIndexOf(Field field) {
    return kTextIndexes[IndexOf(field)];
}

}  // namespace reg
