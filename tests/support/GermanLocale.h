#pragma once

#include "platform/LocaleServices.h"

namespace testing_support {

// The locale the tests pin, so that "01.02.2005" is the first of February; made once.
inline const platform::LocaleServices& GermanLocale() {
    static const platform::LocaleServices locale("de_DE");
    return locale;
}

}  // namespace testing_support
