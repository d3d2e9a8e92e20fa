#include "register/RegisterRoot.h"

#include <pugixml.hpp>

namespace reg {

namespace {

// UTF-16 and UTF-32 (with or without a byte order mark) put a zero byte or a mark among the
// first bytes; a cut after a ">" byte would split one of their characters.
bool IsWideText(std::string_view start) {
    if (start.size() < 2) {
        return false;
    }
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(start[i]); };
    return byte(0) == 0 || byte(1) == 0 || (byte(0) == 0xFE && byte(1) == 0xFF) || (byte(0) == 0xFF && byte(1) == 0xFE);
}

}  // namespace

std::optional<bool> HasRegisterRoot(std::string_view start, bool whole) {
    if (!whole) {
        // Cut after its last ">", the beginning holds no element name cut in two.
        const std::size_t last = start.rfind('>');
        if (IsWideText(start) || last == std::string_view::npos) {
            return std::nullopt;
        }
        start = start.substr(0, last + 1);
    }
    // The parser stops at the cut or at an error, keeping what it read before, so the first
    // element stands in the tree even when the rest of the file is not read or not well-formed.
    pugi::xml_document document;
    document.load_buffer(start.data(), start.size(), pugi::parse_default, pugi::encoding_auto);
    for (const pugi::xml_node node : document.children()) {
        if (node.type() == pugi::node_element) {
            return IsRegisterRootElement(node.name());
        }
    }
    return whole ? std::optional<bool>(false) : std::nullopt;
}

}  // namespace reg
