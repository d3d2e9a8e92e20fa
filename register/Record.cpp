#include "register/Record.h"

#include <cstdio>

namespace reg {

std::string_view FieldName(Field field) {
    switch (field) {
        case Field::ID:
            return "ID";
        case Field::Speziell:
            return "Speziell";
        case Field::Datum:
            return "Datum";
        case Field::Titel:
            return "Titel";
        case Field::Stichworte:
            return "Stichworte";
        case Field::Beschreibung:
            return "Beschreibung";
    }
    return {};
}

std::optional<Field> FieldByName(std::string_view name) {
    for (Field field : kAllFields) {
        if (FieldName(field) == name) {
            return field;
        }
    }
    return std::nullopt;
}

namespace {

void PrintText(const char* name, const std::optional<std::string>& value, std::ostream& os) {
    os << ", " << name << '=';
    if (!value) {
        os << "<none>";
        return;
    }
    // Escaped so that a failing comparison shows line breaks and quotes instead of hiding them.
    os << '"';
    for (char c : *value) {
        switch (c) {
            case '"':
                os << "\\\"";
                break;
            case '\\':
                os << "\\\\";
                break;
            case '\r':
                os << "\\r";
                break;
            case '\n':
                os << "\\n";
                break;
            case '\t':
                os << "\\t";
                break;
            default:
                os << c;
        }
    }
    os << '"';
}

}  // namespace

void PrintTo(const Record& record, std::ostream* os) {
    *os << "{ID=" << record.ID;
    PrintText("Speziell", record.Speziell, *os);
    *os << ", Datum=";
    if (record.Datum) {
        char buffer[32];
        std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d", record.Datum->Year(), record.Datum->Month(),
                      record.Datum->Day());
        *os << buffer;
    } else {
        *os << "<none>";
    }
    PrintText("Titel", record.Titel, *os);
    PrintText("Stichworte", record.Stichworte, *os);
    PrintText("Beschreibung", record.Beschreibung, *os);
    *os << '}';
}

}  // namespace reg
