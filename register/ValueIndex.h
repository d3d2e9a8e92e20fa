#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Date.h"
#include "platform/HashIndex.h"
#include "register/Record.h"

namespace reg {

// The records of a register grouped by the value of one field as an "=" filter compares it: a
// text field by its folded text (a field without value with the empty text), a date field by
// its day (a record without a date is in no group). Each group lists its record indices in
// ascending order, so a group is exactly the view that the filter leaves. It describes the
// records as they were when it was made; any change to them makes it stale.
class ValueIndex {
public:
    ValueIndex(const std::vector<Record>& records, Field field);

    // The indices of the records whose text folds to `folded` (a text FoldCase gave); none for
    // an index of a date field.
    std::span<const std::uint32_t> WithText(std::string_view folded) const;
    // The indices of the records dated `day`; none for an index of a text field.
    std::span<const std::uint32_t> WithDate(platform::Date day) const;

private:
    // Give each record its group (kNoGroup for none) and return the number of groups.
    std::size_t GroupTexts(const std::vector<Record>& records, Field field, std::vector<std::uint32_t>& groupOf);
    std::size_t GroupDates(const std::vector<Record>& records, Field field, std::vector<std::uint32_t>& groupOf);
    // Fills FStarts (sized groups + 1, zero) and FIndices from each record's group, the parts side
    // by side.
    void PlaceInParts(const std::vector<std::uint32_t>& groupOf, std::size_t groups, std::size_t partCount);
    std::span<const std::uint32_t> Group(std::uint32_t group) const;

    bool FByDate = false;
    std::vector<std::string> FTexts;  // by group, for a text field
    // A date field's groups: the days from FFirstDay on when FDayCount > 0, else FDays by group.
    std::int32_t FFirstDay = 0;
    std::size_t FDayCount = 0;
    std::vector<std::int32_t> FDays;
    platform::HashIndex FGroups;          // a group's text or day (hashed) to the group
    std::vector<std::uint32_t> FStarts;   // group g holds FIndices[FStarts[g] .. FStarts[g + 1])
    std::vector<std::uint32_t> FIndices;  // the groups one after another
};

}  // namespace reg
