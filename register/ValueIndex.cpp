#include "register/ValueIndex.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <numeric>
#include <optional>
#include <utility>

#include "platform/CaseFolding.h"
#include "platform/ParallelChunks.h"

namespace reg {

namespace {

constexpr std::uint32_t kNoGroup = std::numeric_limits<std::uint32_t>::max();

// Reading one field of every record is bound by memory, so the first pass runs in parts side by
// side; fewer records than a part are read faster on one core than threads start.
constexpr std::size_t kRecordsPerPart = 8192;
constexpr std::size_t kMostParts = 8;

// Days are counted straight into a table over the first to the last day when that table is not
// much larger than the register (a register spans some decades); beyond that they are hashed.
constexpr std::int64_t kLeastDirectDays = 65536;
constexpr std::int64_t kDirectDaysPerRecord = 4;

std::size_t PartCount(std::size_t records) {
    return std::clamp<std::size_t>(records / kRecordsPerPart, 1, kMostParts);
}

// work(part, begin, end) for each of `parts` parts of [0, count), side by side.
template <class Work>
void ForEachPart(std::size_t count, std::size_t parts, Work work) {
    platform::ForEachChunk(parts, 1, [&](std::size_t firstPart, std::size_t endPart) {
        for (std::size_t part = firstPart; part < endPart; ++part) {
            work(part, count * part / parts, count * (part + 1) / parts);
        }
    });
}

// Eight bytes at a time: the texts grouped here are short.
std::uint32_t TextHash(std::string_view text) {
    std::uint64_t hash = 0x9E3779B97F4A7C15ULL ^ text.size();
    const auto mix = [&hash](std::uint64_t word) {
        hash = (hash ^ word) * 0xFF51AFD7ED558CCDULL;
        hash ^= hash >> 32;
    };
    std::size_t at = 0;
    for (; at + sizeof(std::uint64_t) <= text.size(); at += sizeof(std::uint64_t)) {
        std::uint64_t word = 0;
        std::memcpy(&word, text.data() + at, sizeof word);
        mix(word);
    }
    if (at < text.size()) {
        std::uint64_t word = 0;
        std::memcpy(&word, text.data() + at, text.size() - at);
        mix(word);
    }
    hash *= 0xC4CEB9FE1A85EC53ULL;
    return static_cast<std::uint32_t>(hash >> 32);
}

// Fibonacci hashing: the top bits of the product spread neighbouring days.
std::uint32_t DayHash(std::int32_t serial) {
    constexpr std::uint64_t kGoldenRatio = 0x9E3779B97F4A7C15u;
    return static_cast<std::uint32_t>((static_cast<std::uint64_t>(static_cast<std::uint32_t>(serial)) * kGoldenRatio) >>
                                      32);
}

// The place of `value` in `values`, added at the end when it is new.
template <class Value, class Hash>
std::uint32_t PlaceOf(platform::HashIndex& places, std::vector<Value>& values, Value value, Hash hash) {
    return places.FindOrAdd(
        hash(value), [&](std::uint32_t place) { return values[place] == value; },
        [&] {
            values.push_back(std::move(value));
            return static_cast<std::uint32_t>(values.size() - 1);
        });
}

// One part's texts: the distinct texts as stored, in the order first met, and of each the place
// of its folded form among the part's distinct folded texts.
struct TextPart {
    std::vector<std::string_view> stored;
    std::vector<std::uint32_t> foldedOf;
    std::vector<std::string> folded;
};

}  // namespace

ValueIndex::ValueIndex(const std::vector<Record>& records, Field field) : FByDate(KindOf(field) == FieldKind::Date) {
    std::vector<std::uint32_t> groupOf(records.size());
    const std::size_t groups = FByDate ? GroupDates(records, field, groupOf) : GroupTexts(records, field, groupOf);
    FStarts.assign(groups + 1, 0);
    const std::size_t partCount = PartCount(groupOf.size());
    if (partCount > 1 && groups * partCount <= groupOf.size()) {
        PlaceInParts(groupOf, groups, partCount);
        return;
    }
    // Counted, then placed: each group's indices come out ascending without a sort.
    for (const std::uint32_t group : groupOf) {
        if (group != kNoGroup) {
            ++FStarts[group + 1];
        }
    }
    std::partial_sum(FStarts.begin(), FStarts.end(), FStarts.begin());
    std::vector<std::uint32_t> next(FStarts.begin(), FStarts.end() - 1);
    FIndices.resize(FStarts.back());
    for (std::size_t index = 0; index < groupOf.size(); ++index) {
        if (groupOf[index] != kNoGroup) {
            FIndices[next[groupOf[index]]++] = static_cast<std::uint32_t>(index);
        }
    }
}

void ValueIndex::PlaceInParts(const std::vector<std::uint32_t>& groupOf, std::size_t groups, std::size_t partCount) {
    // Each part counts its own records by group; a group's indices then run through the parts
    // in order, so each part writes its places of every group and they still come out ascending.
    const std::size_t count = groupOf.size();
    std::vector<std::uint32_t> next(groups * partCount);  // part p's counters at p * groups
    ForEachPart(count, partCount, [&](std::size_t p, std::size_t begin, std::size_t end) {
        std::uint32_t* counts = next.data() + p * groups;
        for (std::size_t index = begin; index < end; ++index) {
            if (groupOf[index] != kNoGroup) {
                ++counts[groupOf[index]];
            }
        }
    });
    std::uint32_t start = 0;
    for (std::size_t group = 0; group < groups; ++group) {
        FStarts[group] = start;
        for (std::size_t p = 0; p < partCount; ++p) {
            const std::uint32_t counted = next[p * groups + group];
            next[p * groups + group] = start;
            start += counted;
        }
    }
    FStarts[groups] = start;
    FIndices.resize(start);
    ForEachPart(count, partCount, [&](std::size_t p, std::size_t begin, std::size_t end) {
        std::uint32_t* places = next.data() + p * groups;
        for (std::size_t index = begin; index < end; ++index) {
            if (groupOf[index] != kNoGroup) {
                FIndices[places[groupOf[index]]++] = static_cast<std::uint32_t>(index);
            }
        }
    });
}

std::size_t ValueIndex::GroupTexts(const std::vector<Record>& records, Field field,
                                   std::vector<std::uint32_t>& groupOf) {
    const auto member = TextMember(field);
    const std::size_t count = records.size();
    std::vector<TextPart> parts(PartCount(count));
    // Each part numbers its distinct texts as stored and folds each of them once: a register
    // holds few categories, each met again and again, often in runs.
    ForEachPart(count, parts.size(), [&](std::size_t p, std::size_t begin, std::size_t end) {
        TextPart& part = parts[p];
        platform::HashIndex places;
        std::string_view previous;
        std::uint32_t previousPlace = kNoGroup;
        for (std::size_t index = begin; index < end; ++index) {
            // A field without value is grouped with the empty text, as the filter compares it.
            const TextValue& value = records[index].*member;
            const std::string_view text = value ? std::string_view(*value) : std::string_view();
            if (previousPlace == kNoGroup || text != previous) {
                previousPlace = PlaceOf(places, part.stored, text, TextHash);
                previous = text;
            }
            groupOf[index] = previousPlace;
        }
        platform::HashIndex foldedPlaces;
        for (const std::string_view text : part.stored) {
            part.foldedOf.push_back(PlaceOf(foldedPlaces, part.folded, platform::FoldCase(text),
                                            [](const std::string& folded) { return TextHash(folded); }));
        }
    });
    // The parts' folded texts merged into the groups; then each record's place becomes its group.
    // By part, the group of each of its distinct texts as stored.
    std::vector<std::vector<std::uint32_t>> groupsOfParts(parts.size());
    for (std::size_t p = 0; p < parts.size(); ++p) {
        std::vector<std::uint32_t> groupOfFolded;
        for (std::string& folded : parts[p].folded) {
            groupOfFolded.push_back(
                PlaceOf(FGroups, FTexts, std::move(folded), [](const std::string& text) { return TextHash(text); }));
        }
        for (const std::uint32_t folded : parts[p].foldedOf) {
            groupsOfParts[p].push_back(groupOfFolded[folded]);
        }
    }
    ForEachPart(count, parts.size(), [&](std::size_t p, std::size_t begin, std::size_t end) {
        for (std::size_t index = begin; index < end; ++index) {
            groupOf[index] = groupsOfParts[p][groupOf[index]];
        }
    });
    return FTexts.size();
}

std::size_t ValueIndex::GroupDates(const std::vector<Record>& records, Field field,
                                   std::vector<std::uint32_t>& groupOf) {
    const std::size_t count = records.size();
    // Each record's day (kNoGroup in groupOf for a record without one) and each part's first
    // and last day.
    std::vector<std::int32_t> days(count);
    struct Bounds {
        std::int32_t first = std::numeric_limits<std::int32_t>::max();
        std::int32_t last = std::numeric_limits<std::int32_t>::min();
    };
    std::vector<Bounds> bounds(PartCount(count));
    ForEachPart(count, bounds.size(), [&](std::size_t p, std::size_t begin, std::size_t end) {
        Bounds& part = bounds[p];
        for (std::size_t index = begin; index < end; ++index) {
            const std::optional<platform::Date>& date = *ValueIn<std::optional<platform::Date>>(records[index], field);
            groupOf[index] = date ? 0 : kNoGroup;
            if (date) {
                days[index] = date->Serial();
                part.first = std::min(part.first, days[index]);
                part.last = std::max(part.last, days[index]);
            }
        }
    });
    Bounds all;
    for (const Bounds& part : bounds) {
        all.first = std::min(all.first, part.first);
        all.last = std::max(all.last, part.last);
    }
    const std::int64_t span = static_cast<std::int64_t>(all.last) - all.first + 1;
    if (span <= 0) {
        return 0;  // no record has a date
    }
    if (span <= std::max(kLeastDirectDays, kDirectDaysPerRecord * static_cast<std::int64_t>(count))) {
        // Group g is the day first + g, found by subtraction.
        FFirstDay = all.first;
        FDayCount = static_cast<std::size_t>(span);
        ForEachPart(count, bounds.size(), [&](std::size_t, std::size_t begin, std::size_t end) {
            for (std::size_t index = begin; index < end; ++index) {
                if (groupOf[index] != kNoGroup) {
                    groupOf[index] = static_cast<std::uint32_t>(static_cast<std::int64_t>(days[index]) - all.first);
                }
            }
        });
        return FDayCount;
    }
    std::int32_t previous = 0;
    std::uint32_t previousGroup = kNoGroup;
    for (std::size_t index = 0; index < count; ++index) {
        if (groupOf[index] == kNoGroup) {
            continue;
        }
        if (previousGroup == kNoGroup || days[index] != previous) {
            previousGroup = PlaceOf(FGroups, FDays, days[index], DayHash);
            previous = days[index];
        }
        groupOf[index] = previousGroup;
    }
    return FDays.size();
}

std::span<const std::uint32_t> ValueIndex::Group(std::uint32_t group) const {
    return std::span<const std::uint32_t>(FIndices).subspan(FStarts[group], FStarts[group + 1] - FStarts[group]);
}

std::span<const std::uint32_t> ValueIndex::WithText(std::string_view folded) const {
    if (FByDate) {
        return {};
    }
    const std::optional<std::uint32_t> group =
        FGroups.Find(TextHash(folded), [&](std::uint32_t at) { return FTexts[at] == folded; });
    return group ? Group(*group) : std::span<const std::uint32_t>();
}

std::span<const std::uint32_t> ValueIndex::WithDate(platform::Date day) const {
    if (!FByDate) {
        return {};
    }
    const std::int32_t serial = day.Serial();
    if (FDayCount > 0) {
        const std::int64_t group = static_cast<std::int64_t>(serial) - FFirstDay;
        return group >= 0 && group < static_cast<std::int64_t>(FDayCount) ? Group(static_cast<std::uint32_t>(group))
                                                                          : std::span<const std::uint32_t>();
    }
    const std::optional<std::uint32_t> group =
        FGroups.Find(DayHash(serial), [&](std::uint32_t at) { return FDays[at] == serial; });
    return group ? Group(*group) : std::span<const std::uint32_t>();
}

}  // namespace reg
