#include "filtering/TextCache.h"

#include <algorithm>
#include <bit>
#include <string>
#include <utility>

#include "filtering/SelectionSort.h"

namespace filtering {

void TextCache::NextGeneration() {
    if (++FGeneration == 0) {
        for (const Entry& entry : FEntries) {
            Head head = HeadAt(entry.place);
            head.categoryMet = 0;
            SetHead(entry.place, head);
        }
        std::fill(FClassMet.begin(), FClassMet.end(), 0);
        FGeneration = 1;
    }
}

ChoiceEntries TextCache::Sorted(const std::vector<std::uint32_t>& entries, const platform::LocaleServices& locale) {
    for (std::uint32_t entry : entries) {
        if (!FEntries[entry].ordered) {
            FEntries[entry].ordered = true;
            FUnordered.push_back(entry);
        }
    }
    if (!FUnordered.empty()) {
        Order(locale);
    }
    // The entries' ranks: their groups of equal keys, numbered in key order. One sweep over
    // the order, which keeps where equal keys end, so no key is compared here.
    std::vector<std::uint32_t> listIndex(FEntries.size(), kNone);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        listIndex[entries[i]] = static_cast<std::uint32_t>(i);
    }
    std::vector<std::uint32_t> ranks(entries.size());
    std::uint32_t rank = 0;
    bool first = true;
    bool stepped = false;
    for (std::size_t at = 0; at < FOrder.size(); ++at) {
        stepped = stepped || FStep[at] != 0;
        const std::uint32_t index = listIndex[FOrder[at]];
        if (index != kNone) {
            rank += !first && stepped ? 1 : 0;
            ranks[index] = rank;
            first = false;
            stepped = false;
        }
    }
    listIndex = {};
    const std::vector<std::size_t> order = SelectionSortOrderOfRanks(ranks, rank + 1);
    // The texts in key order lie scattered over the cache; each entry and then its text is
    // asked for a few texts ahead, so that their misses overlap.
    constexpr std::size_t kAhead = 8;
    std::size_t bytes = 0;
    for (std::uint32_t entry : entries) {
        bytes += HeadAt(FEntries[entry].place).length;
    }
    ChoiceEntries sorted;
    sorted.reserve(order.size(), bytes);
    for (std::size_t i = 0; i < order.size(); ++i) {
        if (i + 2 * kAhead < order.size()) {
            __builtin_prefetch(&FEntries[entries[order[i + 2 * kAhead]]]);
        }
        if (i + kAhead < order.size()) {
            __builtin_prefetch(FTexts.data() + FEntries[entries[order[i + kAhead]]].place);
        }
        sorted.push_back(TextAt(entries[order[i]]));
    }
    return sorted;
}

void TextCache::KeepOnly(const std::vector<std::uint32_t>& entries) {
    std::vector<bool> wanted(FEntries.size());
    for (std::uint32_t entry : entries) {
        wanted[entry] = true;
    }
    TextCache kept;
    kept.FGeneration = FGeneration;
    // Ordered texts in key order first; equal keys stay marked as such.
    bool stepped = false;
    for (std::size_t at = 0; at < FOrder.size(); ++at) {
        stepped = stepped || FStep[at] != 0;
        const std::uint32_t entry = FOrder[at];
        if (wanted[entry]) {
            kept.FOrder.push_back(kept.TakeOver(*this, entry));
            kept.FStep.push_back(kept.FStep.empty() || stepped ? 1 : 0);
            stepped = false;
            wanted[entry] = false;
        }
    }
    for (std::uint32_t entry : entries) {
        if (wanted[entry]) {
            const std::uint32_t taken = kept.TakeOver(*this, entry);
            if (kept.FEntries[taken].ordered) {
                kept.FUnordered.push_back(taken);
            }
            wanted[entry] = false;
        }
    }
    *this = std::move(kept);
}

std::uint32_t TextCache::Find(std::string_view text, std::uint32_t hash) {
    return FIndex.FindOrAdd(
        hash, [&](std::uint32_t place) { return SameText<false>(TextOfPlace(place), text); },
        [&] {
            const char* const kTooMuch = "too much text for a choice list";
            const std::uint32_t entry = CheckedPlace(FEntries.size(), kTooMuch);
            const std::uint32_t place = CheckedPlace(FTexts.size(), kTooMuch);
            CheckedPlace(FTexts.size() + sizeof(Head) + text.size(), kTooMuch);
            const Head head = {.entry = entry,
                               .length = static_cast<std::uint32_t>(text.size()),
                               .keywordClass = kNone,
                               .categoryMet = 0};
            FTexts.append(reinterpret_cast<const char*>(&head), sizeof head);
            FTexts.append(text);
            FEntries.push_back({.place = place, .ordered = false});
            return place;
        });
}

std::uint32_t TextCache::ClassPlaceOf(std::string_view text) {
    return FClassIndex.FindOrAdd(
        FoldedHash(text), [&](std::uint32_t place) { return SameText<true>(TextOfPlace(place), text); },
        [&] {
            const std::uint32_t keywordClass = CheckedPlace(FClassMet.size(), "too many keywords for a choice list");
            // The text may stand in the cache already, as a category, but without a class: one
            // of its class would have been found.
            const std::uint32_t place = Find(text, ExactHash(text));
            FClassMet.push_back(0);
            SetKeywordClass(place, keywordClass);
            return place;
        });
}

std::uint32_t TextCache::TakeOver(const TextCache& from, std::uint32_t entry) {
    const Entry& e = from.FEntries[entry];
    const std::string_view text = from.TextOfPlace(e.place);
    const std::uint32_t taken = HeadAt(Find(text, ExactHash(text))).entry;
    FEntries[taken].ordered = e.ordered;
    return taken;
}

void TextCache::Order(const platform::LocaleServices& locale) {
    // Putting one text in costs a key for each text it is compared with; sorting all afresh
    // costs a key for every text.
    if (FOrder.empty() || FUnordered.size() * std::bit_width(FOrder.size()) > FOrder.size()) {
        SortAll(locale);
    } else {
        for (std::uint32_t entry : FUnordered) {
            Insert(entry, locale);
        }
    }
    FUnordered = {};
}

void TextCache::SortAll(const platform::LocaleServices& locale) {
    FOrder.insert(FOrder.end(), FUnordered.begin(), FUnordered.end());
    // The keys, only while the order is made, in one buffer; `byKey` holds places in FOrder.
    ChoiceEntries keys;
    keys.reserve(FOrder.size(), 0);
    for (std::uint32_t entry : FOrder) {
        keys.push_back(locale.SortKey(TextAt(entry)));
    }
    std::vector<std::uint32_t> byKey(FOrder.size());
    for (std::size_t at = 0; at < byKey.size(); ++at) {
        byKey[at] = static_cast<std::uint32_t>(at);
    }
    std::sort(byKey.begin(), byKey.end(), [&](std::uint32_t a, std::uint32_t b) { return keys[a] < keys[b]; });
    std::vector<std::uint32_t> order(FOrder.size());
    FStep.resize(FOrder.size());
    for (std::size_t at = 0; at < byKey.size(); ++at) {
        order[at] = FOrder[byKey[at]];
        FStep[at] = at == 0 || keys[byKey[at - 1]] < keys[byKey[at]] ? 1 : 0;
    }
    FOrder = std::move(order);
}

void TextCache::Insert(std::uint32_t entry, const platform::LocaleServices& locale) {
    const std::string key = locale.SortKey(TextAt(entry));
    const auto keyAt = [&](std::size_t at) { return locale.SortKey(TextAt(FOrder[at])); };
    // Behind its equals, so the key after it is greater and keeps its step.
    std::size_t low = 0;
    std::size_t high = FOrder.size();
    while (low < high) {
        const std::size_t middle = low + (high - low) / 2;
        if (key < keyAt(middle)) {
            high = middle;
        } else {
            low = middle + 1;
        }
    }
    const std::size_t at = low;
    FOrder.insert(FOrder.begin() + static_cast<std::ptrdiff_t>(at), entry);
    FStep.insert(FStep.begin() + static_cast<std::ptrdiff_t>(at), at == 0 || keyAt(at - 1) < key ? 1 : 0);
}

}  // namespace filtering
