#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "filtering/CheckedPlace.h"

namespace filtering {

// The entries of one choice list end to end in one buffer: a list of 50,000 keywords costs two
// allocations and about its texts' bytes. The window's list model shares the builder's list
// instead of copying it, so a list is made once and never changed afterwards.
class ChoiceEntries {
public:
    std::size_t size() const { return FEnds.size(); }
    bool empty() const { return FEnds.empty(); }
    std::string_view operator[](std::size_t entry) const {
        const std::size_t begin = entry == 0 ? 0 : FEnds[entry - 1];
        return std::string_view(FText).substr(begin, FEnds[entry] - begin);
    }

    void reserve(std::size_t entries, std::size_t bytes) {
        FEnds.reserve(entries);
        FText.reserve(bytes);
    }
    void push_back(std::string_view entry) {
        FEnds.push_back(CheckedPlace(FText.size() + entry.size(), "too much text for a choice list"));
        FText.append(entry);
    }

    std::vector<std::string> ToStrings() const {
        std::vector<std::string> entries;
        entries.reserve(size());
        for (std::size_t entry = 0; entry < size(); ++entry) {
            entries.emplace_back((*this)[entry]);
        }
        return entries;
    }

private:
    std::string FText;
    std::vector<std::uint32_t> FEnds;  // FEnds[i]: where entry i ends in FText
};

}  // namespace filtering
