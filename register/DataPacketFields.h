#pragma once

// A register file's field definitions held against the field table.

#include <cstddef>
#include <optional>
#include <pugixml.hpp>
#include <string>
#include <string_view>

namespace reg::datapacket {

// The index of our field (in the field table) that a FIELD's attrname or a ROW attribute names.
std::optional<std::size_t> FieldByAttributeName(std::string_view name);

// Each of our fields must be defined among the FIELD elements of `fields`, with a kind that fits;
// otherwise throws the register's "Field '%s' not found" or "Type mismatch for field '%s',
// expecting: %s actual: %s", after `registerName` and ": ".
void CheckFieldDefinitions(pugi::xml_node fields, const std::string& registerName);

}  // namespace reg::datapacket
