#pragma once

#include <optional>
#include <string_view>

namespace reg {

// The root element that makes an XML file a register: the reader takes no other, and the file
// type claims a file by it.
inline constexpr std::string_view kRegisterRootElement = "DATAPACKET";

inline bool IsRegisterRootElement(std::string_view elementName) {
    return elementName == kRegisterRootElement;
}

// Whether a text is a register by its root element, read only as far as its first element, so a
// large file need not be read whole to tell. `start` is the text's beginning, `whole` says
// whether it is all of it; nullopt when the beginning ends before the first element's name does
// and more must be read to tell.
std::optional<bool> HasRegisterRoot(std::string_view start, bool whole);

}  // namespace reg
