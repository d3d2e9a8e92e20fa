#include "filtering/SplitText.h"

namespace filtering {

std::vector<std::string> SplitText(std::string_view separator, std::string_view text, int limit) {
    std::vector<std::string> pieces;
    if (text.empty() || limit < 0) {
        return pieces;
    }
    if (separator.empty()) {
        pieces.emplace_back(text);
        return pieces;
    }
    // Capacity is left to the vector: growing by a fixed five pieces would make long texts
    // quadratic, and a huge limit must not reserve memory for pieces that never come.
    std::size_t place = 0;
    while (place < text.size()) {
        std::size_t found = text.find(separator, place);
        const bool lastAllowed = limit > 0 && pieces.size() + 1 == static_cast<std::size_t>(limit);
        if (found == std::string_view::npos || lastAllowed) {
            pieces.emplace_back(text.substr(place));
            break;
        }
        pieces.emplace_back(text.substr(place, found - place));
        place = found + separator.size();
    }
    return pieces;
}

}  // namespace filtering
