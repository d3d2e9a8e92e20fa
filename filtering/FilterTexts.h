#pragma once

#include <string>
#include <string_view>

namespace filtering {

// Each single quote doubled, the whole enclosed in single quotes.
std::string QuoteFilterConstant(std::string_view text);

std::string GeneralFilter();                             // "Allgemeine"
std::string CategoryFilter(std::string_view category);   // category list
std::string DateFilter(std::string_view dateText);       // date list
std::string TitleInitialFilter(std::string_view entry);  // "#", "A" .. "Z"
std::string KeywordFilter(std::string_view keyword);     // keyword list
std::string SearchFilter(std::string_view searchText);   // "Suchen"

}  // namespace filtering
