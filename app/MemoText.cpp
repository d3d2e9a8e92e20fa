/*
 * Converts memo text between its stored and its edited line breaks, with no state kept between
 * calls.
 */
#include "app/MemoText.h"

namespace app {

std::string MemoFromStored(std::string_view stored) {
    std::string memo;
    memo.reserve(stored.size());
    for (std::size_t i = 0; i < stored.size(); ++i) {
        // Only a CR directly before an LF is dropped: "a\r\nb\r" becomes "a\nb\r", the final CR
        // kept.
        if (stored[i] == '\r' && i + 1 < stored.size() && stored[i + 1] == '\n') {
            continue;
        }
        memo.push_back(stored[i]);
    }
    return memo;
}

std::string StoredFromMemo(std::string_view memo) {
    std::string stored;
    stored.reserve(memo.size() + memo.size() / 16);
    for (const char c : memo) {
        if (c == '\n') {
            stored.push_back('\r');
        }
        stored.push_back(c);
    }
    return stored;
}

}  // namespace app
