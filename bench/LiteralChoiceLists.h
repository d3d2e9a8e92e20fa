#pragma once

#include "filtering/ChoiceLists.h"
#include "platform/LocaleServices.h"
#include "register/Register.h"

namespace bench {

// The choice lists computed the plain way: the register walked by position, each duplicate found
// by a linear search over the entries so far, each list put in order by a selection sort.
// Quadratic in the number of distinct values; the yardstick that filtering::CollectChoiceLists
// must equal entry for entry.
filtering::ChoiceLists CollectChoiceListsLiterally(reg::Register& cds1, const platform::LocaleServices& locale);

}  // namespace bench
