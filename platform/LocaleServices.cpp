#include "platform/LocaleServices.h"

#include "platform/Collation.h"
#include "platform/DateFormatting.h"
#include "platform/DateLayout.h"
#include "platform/DateParsing.h"
#include "platform/LocaleNames.h"

namespace platform {

struct LocaleServices::Impl {
    Impl(const std::string& timeLocale, const std::string& collationLocale)
        : layout(LayoutForLocale(timeLocale)),
          pattern(PatternFromLayout(layout)),
          parser(layout),
          collation(collationLocale) {}

    DateLayout layout;
    std::string pattern;
    DateParser parser;
    Collation collation;
};

LocaleServices LocaleServices::FromEnvironment() {
    return LocaleServices(LocaleFromEnvironment("LC_TIME"), LocaleFromEnvironment("LC_COLLATE"));
}

LocaleServices::LocaleServices(const std::string& timeLocale, const std::string& collationLocale)
    : FImpl(std::make_unique<Impl>(IcuLocaleName(timeLocale), IcuLocaleName(collationLocale))) {}

LocaleServices::~LocaleServices() = default;

const std::string& LocaleServices::ShortDatePattern() const {
    return FImpl->pattern;
}

std::string LocaleServices::FormatDate(Date date) const {
    return platform::FormatDate(FImpl->layout, date);
}

std::optional<Date> LocaleServices::ParseDate(std::string_view text) const {
    return ParseDate(text, Date::Today());
}

std::optional<Date> LocaleServices::ParseDate(std::string_view text, Date today) const {
    return FImpl->parser.Parse(text, today);
}

int LocaleServices::Compare(std::string_view a, std::string_view b) const {
    return FImpl->collation.Compare(a, b);
}

std::string LocaleServices::SortKey(std::string_view text) const {
    return FImpl->collation.SortKey(text);
}

}  // namespace platform
