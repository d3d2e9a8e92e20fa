#include "filtering/SplitText.h"

namespace filtering {

std::vector<std::string> SplitText(std::string_view separator, std::string_view text, int limit) {
    // Capacity is left to the vector: growing by a fixed five pieces would make long texts
    // quadratic, and a huge limit must not reserve memory for pieces that never come.
    std::vector<std::string> pieces;
    ForEachPiece(separator, text, limit, [&](std::string_view piece) { pieces.emplace_back(piece); });
    return pieces;
}

}  // namespace filtering
