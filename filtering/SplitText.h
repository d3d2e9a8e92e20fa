#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace filtering {

// Cuts `text` at each `separator`. limit 0: no limit; positive: at most that many pieces, the
// last holding the rest; negative: no pieces. A separator at the very end gives no empty last
// piece; an empty separator gives the whole text as one piece.
std::vector<std::string> SplitText(std::string_view separator, std::string_view text, int limit);

}  // namespace filtering
