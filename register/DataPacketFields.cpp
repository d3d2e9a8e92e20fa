/*
 * Turns each FIELD element into an index into the field table, then walks that table and compares
 * the kind each definition declares with the kind the table expects. The first field that is
 * missing or does not fit ends the check with a RegisterError. The reader runs this before it
 * collects rows, and uses the same name lookup for ROW attributes.
 */
#include "register/DataPacketFields.h"

#include <array>
#include <utility>

#include "register/DataPacketForm.h"
#include "register/Record.h"
#include "register/RegisterError.h"

namespace reg::datapacket {

namespace {

// The kind of a FIELD as the original platform names it.
std::string_view DefinedKind(std::string_view type, std::string_view subtype) {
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
    // A type not listed, such as "ui4", keeps its own word, which a mismatch error then shows as
    // the actual kind.
    return type;
}

bool IsCompatible(std::size_t field, std::string_view type, std::string_view kind) {
    // SUBTYPE plays no part here: a plain "i4" passes although its kind is "Integer", while "i8"
    // fails.
    if (kFieldRows[field].kind == FieldKind::AutoInc) {
        // Every integer kind of 32 bits or less holds an ID.
        for (const std::string_view word : {"i1", "ui1", "i2", "ui2", "i4", "ui4"}) {
            if (type == word) {
                return true;
            }
        }
        return false;
    }
    return kind == KindName(kFieldRows[field].kind);
}

}  // namespace

std::optional<std::size_t> FieldByAttributeName(std::string_view name) {
    const std::optional<Field> field = FieldByName(name);
    return field ? std::optional<std::size_t>(IndexOf(*field)) : std::nullopt;
}

void CheckFieldDefinitions(pugi::xml_node fields, const std::string& registerName) {
    std::array<pugi::xml_node, kFieldCount> definitions;
    for (const pugi::xml_node field : fields.children("FIELD")) {
        const std::optional<std::size_t> index = FieldByAttributeName(field.attribute("attrname").value());
        // Unknown names are skipped, so extra fields do no harm; of two definitions with one name,
        // the first counts.
        if (index && !definitions[*index]) {
            definitions[*index] = field;
        }
    }
    for (std::size_t i = 0; i < kFieldCount; ++i) {
        const std::string name(kFieldRows[i].name);
        // A slot still holding the null node means that no FIELD named this field.
        if (!definitions[i]) {
            throw RegisterError(registerName + ": Field '" + name + "' not found");
        }
        const std::string_view type = definitions[i].attribute("fieldtype").value();
        const std::string_view kind = DefinedKind(type, definitions[i].attribute("SUBTYPE").value());
        if (!IsCompatible(i, type, kind)) {
            throw RegisterError(registerName + ": Type mismatch for field '" + name + "', expecting: " +
                                std::string(KindName(kFieldRows[i].kind)) + " actual: " + std::string(kind));
        }
    }
}

}  // namespace reg::datapacket
