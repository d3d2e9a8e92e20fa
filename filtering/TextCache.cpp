#include "filtering/TextCache.h"

#include <algorithm>

#include "filtering/SelectionSort.h"

namespace filtering {

namespace {

// A collation key's first eight bytes as a number: most comparisons of keys end there, without
// reaching into the key's bytes.
std::uint64_t KeyHead(std::string_view bytes) {
    // Big-endian, missing bytes as zero: numeric order then agrees with the keys' byte order.
    std::uint64_t head = 0;
    for (std::size_t i = 0; i < 8; ++i) {
        head = (head << 8) | (i < bytes.size() ? static_cast<unsigned char>(bytes[i]) : 0U);
    }
    return head;
}

}  // namespace

void TextCache::NextGeneration() {
    if (++FGeneration == 0) {
        for (const Entry& entry : FEntries) {
            Head head = HeadAt(entry.place);
            head.categoryMet = 0;
            SetHead(entry.place, head);
        }
        for (KeywordClass& keywordClass : FClasses) {
            keywordClass.met = 0;
        }
        FGeneration = 1;
    }
}

ChoiceEntries TextCache::Sorted(const std::vector<std::uint32_t>& entries, const platform::LocaleServices& locale) {
    for (std::uint32_t entry : entries) {
        if (FEntries[entry].keyPlace == kNone) {
            MakeKey(entry, locale);
        }
    }
    if (!FUnordered.empty()) {
        Order();
    }
    // The entries' ranks: their groups of equal keys, numbered in key order. One sweep over
    // the order, which keeps where equal keys end, so no key is compared here.
    FListIndex.resize(FEntries.size(), kNone);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        FListIndex[entries[i]] = static_cast<std::uint32_t>(i);
    }
    std::vector<std::uint32_t> ranks(entries.size());
    std::uint32_t rank = 0;
    bool first = true;
    bool stepped = false;
    for (std::size_t at = 0; at < FOrder.size(); ++at) {
        stepped = stepped || FStep[at] != 0;
        const std::uint32_t index = FListIndex[FOrder[at]];
        if (index != kNone) {
            rank += !first && stepped ? 1 : 0;
            ranks[index] = rank;
            first = false;
            stepped = false;
        }
    }
    for (std::uint32_t entry : entries) {
        FListIndex[entry] = kNone;
    }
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
            if (kept.FEntries[taken].keyPlace != kNone) {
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
            FEntries.push_back({.hash = hash, .place = place, .keyPlace = kNone, .keyLength = 0, .head = 0});
            return place;
        });
}

std::uint32_t TextCache::ClassOf(std::string_view text) {
    return FClassIndex.FindOrAdd(
        FoldedHash(text),
        [&](std::uint32_t keywordClass) { return SameText<true>(TextOfPlace(FClasses[keywordClass].place), text); },
        [&] {
            const std::uint32_t keywordClass = CheckedPlace(FClasses.size(), "too many keywords for a choice list");
            // The text may stand in the cache already, as a category or another class's text.
            const std::uint32_t place = Find(text, ExactHash(text));
            FClasses.push_back({.place = place, .met = 0});
            return keywordClass;
        });
}

void TextCache::MakeKey(std::uint32_t entry, const platform::LocaleServices& locale) {
    StoreKey(entry, locale.SortKey(TextAt(entry)));
    FUnordered.push_back(entry);
}

void TextCache::StoreKey(std::uint32_t entry, std::string_view key) {
    const char* const kTooMuch = "too much text for the collation keys of a choice list";
    Entry& e = FEntries[entry];
    e.keyPlace = CheckedPlace(FKeys.size(), kTooMuch);
    e.keyLength = CheckedPlace(key.size(), kTooMuch);
    e.head = KeyHead(key);
    CheckedPlace(FKeys.size() + key.size(), kTooMuch);
    FKeys.append(key);
}

std::uint32_t TextCache::TakeOver(const TextCache& from, std::uint32_t entry) {
    const Entry& e = from.FEntries[entry];
    const std::uint32_t taken = HeadAt(Find(from.TextOfPlace(e.place), e.hash)).entry;
    if (e.keyPlace != kNone) {
        StoreKey(taken, from.KeyOf(e));
    }
    return taken;
}

void TextCache::Order() {
    const auto less = [this](std::uint32_t a, std::uint32_t b) { return KeyLess(a, b); };
    if (FUnordered.size() > FOrder.size() / 8) {
        FOrder.insert(FOrder.end(), FUnordered.begin(), FUnordered.end());
        std::sort(FOrder.begin(), FOrder.end(), less);
        FStep.resize(FOrder.size());
        for (std::size_t at = 0; at < FOrder.size(); ++at) {
            FStep[at] = at == 0 || less(FOrder[at - 1], FOrder[at]) ? 1 : 0;
        }
    } else {
        // A few new texts after an edit: each into its place, behind its equals, so the key
        // after it is greater and keeps its step.
        for (std::uint32_t entry : FUnordered) {
            const auto at =
                static_cast<std::size_t>(std::upper_bound(FOrder.begin(), FOrder.end(), entry, less) - FOrder.begin());
            FOrder.insert(FOrder.begin() + static_cast<std::ptrdiff_t>(at), entry);
            FStep.insert(FStep.begin() + static_cast<std::ptrdiff_t>(at),
                         at == 0 || less(FOrder[at - 1], entry) ? 1 : 0);
        }
    }
    FUnordered.clear();
}

}  // namespace filtering
