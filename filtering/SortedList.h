#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "filtering/ChoiceEntries.h"

namespace filtering {

// Keeps what a choice list was last sorted from: the sort depends only on the values in the
// order met, and an edit mostly leaves that order as it was, so the list need not be sorted
// again.
class SortedList {
public:
    bool Valid() const { return FValid; }
    // True when the list was last sorted from exactly `met`.
    bool SortedFrom(const std::vector<std::uint32_t>& met) const { return FValid && met == FMet; }

    // Sets `list` to a new list of sort() and keeps `met` as what it was sorted from.
    template <class Sort>
    void Resort(const std::vector<std::uint32_t>& met, std::shared_ptr<const ChoiceEntries>& list, Sort sort) {
        FValid = false;
        list = std::make_shared<const ChoiceEntries>(sort());
        FMet = met;
        FValid = true;
    }

    // For when the values are numbered anew.
    void Forget() { FValid = false; }

private:
    bool FValid = false;
    std::vector<std::uint32_t> FMet;
};

}  // namespace filtering
