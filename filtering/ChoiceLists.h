#pragma once

#include <string>
#include <vector>

#include "platform/LocaleServices.h"
#include "register/Register.h"

namespace filtering {

struct ChoiceLists {
    std::vector<std::string> dates;       // distinct date texts, newest day first
    std::vector<std::string> categories;  // distinct non-empty categories, collation order
    std::vector<std::string> keywords;    // distinct keywords (A-Z folded), collation order
};

// Collects the three lists from the whole register: remembers the position, switches
// filtering off, walks every record, switches filtering on and restores the position by its
// number. The lists come out element for element as a selection sort leaves them.
ChoiceLists CollectChoiceLists(reg::Register& cds1, const platform::LocaleServices& locale);

// The pure steps, for tests and benchmarks: texts in register order in, sorted lists out.
// A date text that cannot be read sorts as the earliest day.
std::vector<std::string> DistinctDatesNewestFirst(const std::vector<std::string>& dateTexts,
                                                  const platform::LocaleServices& locale);
std::vector<std::string> DistinctCategories(const std::vector<std::string>& categoryTexts,
                                            const platform::LocaleServices& locale);
std::vector<std::string> DistinctKeywords(const std::vector<std::string>& keywordTexts,
                                          const platform::LocaleServices& locale);

}  // namespace filtering
