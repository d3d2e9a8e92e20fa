#pragma once

// The collation locale's case-insensitive order of texts; for LocaleServices only.

#include <unicode/coll.h>

#include <memory>
#include <string>
#include <string_view>

namespace platform {

class Collation {
public:
    // Throws std::runtime_error when ICU has no collation for the locale.
    explicit Collation(const std::string& icuLocaleName);

    // <0, 0, >0.
    int Compare(std::string_view a, std::string_view b) const;
    // A byte string whose plain byte order is Compare's order.
    std::string SortKey(std::string_view text) const;

private:
    std::unique_ptr<icu::Collator> FCollator;
};

}  // namespace platform
