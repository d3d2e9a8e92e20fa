/*
 * Finds a field by its exact name and prints a record as name=value pairs in braces, with the
 * PrintValue overload picked by each member's type.
 */
#include "register/Record.h"

#include <cstdio>

namespace reg {

std::optional<Field> FieldByName(std::string_view name) {
    for (const FieldRow& row : kFieldRows) {
        if (row.name == name) {
            return row.field;
        }
    }
    return std::nullopt;
}

namespace {

void PrintValue(std::int32_t value, std::ostream& os) {
    os << value;
}

void PrintValue(const std::optional<platform::Date>& date, std::ostream& os) {
    if (!date) {
        os << "<none>";
        return;
    }
    char buffer[32];
    // Zero-padded, so 5 March 2024 prints as 2024-03-05.
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d", date->Year(), date->Month(), date->Day());
    os << buffer;
}

void PrintValue(const TextValue& value, std::ostream& os) {
    PrintTo(value, &os);
}

}  // namespace

void PrintTo(const Record& record, std::ostream* os) {
    // The opening brace serves as the first field's separator; later fields get a comma.
    const char* separator = "{";
    ForEachField(record, [&](Field field, const auto& value) {
        *os << separator << FieldName(field) << '=';
        PrintValue(value, *os);
        separator = ", ";
    });
    *os << '}';
}

}  // namespace reg
