#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Date.h"

namespace reg {

enum class Field { ID, Speziell, Datum, Titel, Stichworte, Beschreibung };

inline constexpr Field kAllFields[] = {Field::ID,    Field::Speziell,   Field::Datum,
                                       Field::Titel, Field::Stichworte, Field::Beschreibung};

std::string_view FieldName(Field field);
// Exact, case-sensitive field names; nullopt for a name the register lacks.
std::optional<Field> FieldByName(std::string_view name);

// Widths in characters of the text fields; 0 for the others.
inline constexpr int kSpeziellWidth = 50;
inline constexpr int kTitelWidth = 50;
inline constexpr int kStichworteWidth = 99;

// One resolution. A field without value is nullopt; texts are UTF-8, line breaks as CR LF.
struct Record {
    std::int32_t ID = 0;  // 0 until the record is first stored
    std::optional<std::string> Speziell;
    std::optional<platform::Date> Datum;
    std::optional<std::string> Titel;
    std::optional<std::string> Stichworte;
    std::optional<std::string> Beschreibung;

    bool operator==(const Record&) const = default;
};

void PrintTo(const Record& record, std::ostream* os);

// A whole register as its file holds it: records in register order and the counter.
struct RegisterImage {
    std::vector<Record> records;
    std::int32_t autoIncValue = 1;  // the ID the next stored record gets

    bool operator==(const RegisterImage&) const = default;
};

}  // namespace reg
