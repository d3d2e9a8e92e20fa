// Arbitrary text as a typed date: reading never fails, and a date that reads is a real day whose
// short form reads back as the same day.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "platform/Date.h"
#include "platform/LocaleServices.h"

namespace {

[[noreturn]] void Fail(const char* what, const std::string& detail) {
    std::fprintf(stderr, "date: %s '%s'\n", what, detail.c_str());
    std::abort();
}

// A fixed "today", so that two-digit and missing years read the same on every run.
const platform::Date kToday = *platform::Date::FromYmd(2024, 6, 15);

void Check(const platform::LocaleServices& locale, std::string_view text) {
    const std::optional<platform::Date> date = locale.ParseDate(text, kToday);
    if (!date) {
        return;
    }
    if (platform::Date::FromYmd(date->Year(), date->Month(), date->Day()) != date) {
        Fail("read a day that does not exist from", std::string(text));
    }
    const std::string shown = locale.FormatDate(*date);
    if (locale.ParseDate(shown, kToday) != date) {
        Fail("a shown date reads back as another day:", shown);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const platform::LocaleServices german("de_DE");
    static const platform::LocaleServices american("en_US");
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    Check(german, text);
    Check(american, text);
    return 0;
}
