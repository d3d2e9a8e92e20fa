#pragma once

// A date written in a locale's layout; for LocaleServices only.

#include <string>

#include "platform/Date.h"
#include "platform/DateLayout.h"

namespace platform {

// Two-digit day and month, four-digit year, with the layout's literals around them.
std::string FormatDate(const DateLayout& layout, Date date);

}  // namespace platform
