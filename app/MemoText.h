#pragma once

#include <string>
#include <string_view>

namespace app {

// The register keeps a line break as CR LF; the memo works with LF.
std::string MemoFromStored(std::string_view stored);
std::string StoredFromMemo(std::string_view memo);

}  // namespace app
