#include "filtering/ChoiceLists.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

#include "platform/HashIndex.h"
#include "platform/TextScan.h"

namespace filtering {

namespace {

// A hint to start loading memory that is needed soon; the walk over a large register waits on
// memory far more than it computes.
void Prefetch(const void* address) {
#if defined(__GNUC__)
    __builtin_prefetch(address);
#else
    (void)address;
#endif
}

std::uint64_t Load32(const char* bytes) {
    std::uint32_t word;
    std::memcpy(&word, bytes, sizeof word);
    return word;
}

// A text of 1 to 7 bytes as one number. The pieces overlap but together cover every byte, so
// two texts of one length give equal numbers exactly when their bytes are equal.
std::uint64_t ShortWord(const char* bytes, std::size_t size) {
    if (size >= 4) {
        return Load32(bytes) | (Load32(bytes + size - 4) << 32);
    }
    const auto byte = [&](std::size_t i) { return static_cast<std::uint64_t>(static_cast<unsigned char>(bytes[i])); };
    return byte(0) | (byte(size / 2) << 8) | (byte(size - 1) << 16);
}

// Calls visit(word) for words that together cover the text's bytes, the same words for equal
// texts: eight bytes at a time, the last eight (or fewer) ending at the text's end.
template <class Visit>
void ForEachWord(std::string_view text, Visit visit) {
    const char* bytes = text.data();
    const std::size_t size = text.size();
    if (size < 8) {
        if (size > 0) {
            visit(ShortWord(bytes, size));
        }
        return;
    }
    for (std::size_t at = 0; at + 8 < size; at += 8) {
        visit(platform::LoadWord(bytes + at));
    }
    visit(platform::LoadWord(bytes + size - 8));
}

template <bool kFoldAscii>
std::uint32_t HashWords(std::string_view text) {
    std::uint64_t hash = 0x9E3779B97F4A7C15ULL ^ text.size();
    ForEachWord(text, [&](std::uint64_t word) {
        hash = (hash ^ (kFoldAscii ? platform::LowerAsciiLetters(word) : word)) * 0xFF51AFD7ED558CCDULL;
        hash ^= hash >> 32;
    });
    hash *= 0xC4CEB9FE1A85EC53ULL;
    return static_cast<std::uint32_t>(hash >> 32);
}

// For tables of exact texts.
std::uint32_t ExactHash(std::string_view text) {
    return HashWords<false>(text);
}

// For tables of keywords, which are equal when they differ only in the case of A to Z.
std::uint32_t FoldedHash(std::string_view text) {
    return HashWords<true>(text);
}

// Keywords are the same when they differ only in the case of A to Z; nothing else is folded.
// Word by word rather than by memcmp, since most texts here are a word or two long.
template <bool kFoldAscii>
bool SameText(std::string_view a, std::string_view b) {
    const std::size_t size = a.size();
    if (b.size() != size) {
        return false;
    }
    const auto same = [](std::uint64_t x, std::uint64_t y) {
        return kFoldAscii ? platform::LowerAsciiLetters(x) == platform::LowerAsciiLetters(y) : x == y;
    };
    if (size < 8) {
        return size == 0 || same(ShortWord(a.data(), size), ShortWord(b.data(), size));
    }
    for (std::size_t at = 0; at + 8 < size; at += 8) {
        if (!same(platform::LoadWord(a.data() + at), platform::LoadWord(b.data() + at))) {
            return false;
        }
    }
    return same(platform::LoadWord(a.data() + size - 8), platform::LoadWord(b.data() + size - 8));
}

std::uint32_t CheckedPlace(std::size_t place, const char* what) {
    if (place >= std::numeric_limits<std::uint32_t>::max()) {
        throw std::length_error(what);
    }
    return static_cast<std::uint32_t>(place);
}

// The pieces that SplitText(",", text, 0) yields, less the empty ones: the empty pieces are the
// only ones the keyword list skips outright, so they need not be told apart here. Goes eight
// bytes at a time, through all commas of a word, since the texts of a whole register come in one.
template <class Visit>
void ForEachKeyword(std::string_view text, Visit visit) {
    const char* bytes = text.data();
    const std::size_t size = text.size();
    std::size_t start = 0;
    const auto cutAt = [&](std::size_t comma) {
        if (comma > start) {
            visit(text.substr(start, comma - start));
        }
        start = comma + 1;
    };
    std::size_t at = 0;
    for (; at + 8 <= size; at += 8) {
        std::uint64_t commas = platform::EqualByteBits(platform::LoadWord(bytes + at), ',');
        while (commas != 0) {
            if constexpr (std::endian::native == std::endian::little) {
                cutAt(at + static_cast<std::size_t>(std::countr_zero(commas)) / 8);
                commas &= commas - 1;
            } else {
                const int bit = std::countl_zero(commas);
                cutAt(at + static_cast<std::size_t>(bit) / 8);
                commas &= ~(std::uint64_t{1} << (63 - bit));
            }
        }
    }
    for (; at < size; ++at) {
        if (bytes[at] == ',') {
            cutAt(at);
        }
    }
    cutAt(size);
}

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

// Distinct texts in the order first met, each copied once into one buffer behind its length; for
// the date texts. Categories and keywords go through a TextTable.
class DistinctTexts {
public:
    // Adds a non-empty text unless an equal one is already there; true when added.
    bool Add(std::string_view text) {
        if (text.empty()) {
            return false;
        }
        bool added = false;
        FIndex.FindOrAdd(
            ExactHash(text), [&](std::uint32_t place) { return SameText<false>(StoredAt(place), text); },
            [&] {
                const std::uint32_t place = CheckedPlace(FBuffer.size(), "too much distinct text for a choice list");
                CheckedPlace(place + sizeof(std::uint32_t) + text.size(), "too much distinct text for a choice list");
                const auto length = static_cast<std::uint32_t>(text.size());
                FBuffer.append(reinterpret_cast<const char*>(&length), sizeof length);
                FBuffer.append(text);
                FPlaces.push_back(place);
                added = true;
                return place;
            });
        return added;
    }

    std::size_t Count() const { return FPlaces.size(); }
    // A view into the collector's own buffer, valid while it takes no more texts.
    std::string_view TextAt(std::size_t index) const { return StoredAt(FPlaces[index]); }

private:
    std::string_view StoredAt(std::size_t place) const {
        std::uint32_t length = 0;
        std::memcpy(&length, FBuffer.data() + place, sizeof length);
        return std::string_view(FBuffer).substr(place + sizeof length, length);
    }

    std::string FBuffer;
    std::vector<std::uint32_t> FPlaces;  // in the order first met
    platform::HashIndex FIndex;          // places in FBuffer
};

template <class Texts>
std::vector<std::string> InOrder(const Texts& texts, const std::vector<std::size_t>& order) {
    std::vector<std::string> sorted;
    sorted.reserve(order.size());
    for (std::size_t index : order) {
        sorted.emplace_back(texts.TextAt(index));
    }
    return sorted;
}

// Ranks for a newest-first order: the number of distinct later days.
std::vector<std::uint32_t> RanksNewestFirst(const std::vector<std::int32_t>& serials) {
    std::vector<std::int32_t> distinct = serials;
    std::sort(distinct.begin(), distinct.end(), std::greater<std::int32_t>());
    distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
    std::vector<std::uint32_t> ranks;
    ranks.reserve(serials.size());
    for (std::int32_t serial : serials) {
        const auto later = std::lower_bound(distinct.begin(), distinct.end(), serial, std::greater<std::int32_t>());
        ranks.push_back(static_cast<std::uint32_t>(later - distinct.begin()));
    }
    return ranks;
}

// Newest day first; only a strictly later day beats the pick.
template <class Texts>
std::vector<std::string> SortNewestFirst(const Texts& texts, const std::vector<std::int32_t>& serials) {
    return InOrder(texts,
                   SelectionSortOrderOfRanks(RanksNewestFirst(serials), static_cast<std::uint32_t>(serials.size())));
}

// Every text met as a category or keyword, kept from one call to the next with what depends on
// the text alone: its collation key (made once the text first stands in a list; making keys is
// most of the cost of sorting), its place among all keys made, and its keyword class (the texts
// that differ only in the case of A to Z). A call marks what it meets with its generation,
// so the duplicate tests need no table of their own.
//
// A large register gives some 100,000 texts and 400,000 lookups per call, so the layout is
// chosen for memory: what a lookup reads (the text and its marks) stands together in one buffer,
// in the order first met, and a call tries the texts of the last call in their order before it
// looks a text up.
class TextTable {
public:
    static constexpr std::uint32_t kNone = std::numeric_limits<std::uint32_t>::max();

    std::size_t Size() const { return FEntries.size(); }

    // Starts a call: nothing is marked as met.
    void NextGeneration() {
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

    // Appends to `met` the entry of each non-empty text that this call has not met as a
    // category yet, in order.
    template <class ForEachText>
    void MeetCategories(ForEachText forEachText, std::vector<std::uint32_t>& met) {
        MeetInOrder(forEachText, FLastCategories, [&](std::uint32_t place) {
            Head head = HeadAt(place);
            if (head.categoryMet != FGeneration) {
                head.categoryMet = FGeneration;
                SetHead(place, head);
                met.push_back(head.entry);
            }
        });
    }

    // Appends to `met` the entry of each non-empty text whose keyword class this call has not
    // met yet, in order.
    template <class ForEachText>
    void MeetKeywords(ForEachText forEachText, std::vector<std::uint32_t>& met) {
        MeetInOrder(forEachText, FLastKeywords, [&](std::uint32_t place) {
            Head head = HeadAt(place);
            if (head.keywordClass == kNone) {
                head.keywordClass = ClassOf(TextOfPlace(place), place);
                SetHead(place, head);
            }
            if (FClasses[head.keywordClass].met != FGeneration) {
                FClasses[head.keywordClass].met = FGeneration;
                met.push_back(head.entry);
            }
        });
    }

    std::string_view TextAt(std::uint32_t entry) const { return TextOfPlace(FEntries[entry].place); }

    // The entries' texts ascending by collation key, in the order the selection sort leaves.
    std::vector<std::string> Sorted(const std::vector<std::uint32_t>& entries, const platform::LocaleServices& locale) {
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
        std::vector<std::string> sorted;
        sorted.reserve(order.size());
        for (std::size_t index : order) {
            sorted.emplace_back(TextAt(entries[index]));
        }
        return sorted;
    }

    // Forgets every text but those of `entries`, keeping their keys and their order.
    void KeepOnly(const std::vector<std::uint32_t>& entries) {
        std::vector<bool> wanted(FEntries.size());
        for (std::uint32_t entry : entries) {
            wanted[entry] = true;
        }
        TextTable kept;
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

private:
    // Stands in FTexts in front of each text.
    struct Head {
        std::uint32_t entry;
        std::uint32_t length;
        std::uint32_t keywordClass;  // kNone until the text is met as a keyword
        std::uint32_t categoryMet;   // the generation that last met it as a category
    };

    struct Entry {
        std::uint32_t hash;
        std::uint32_t place;     // of its Head in FTexts
        std::uint32_t keyPlace;  // kNone until the key is made
        std::uint32_t keyLength;
        std::uint64_t head;  // the key's first eight bytes, see KeyHead
    };

    struct KeywordClass {
        std::uint32_t place;  // of the text that made the class, for comparing
        std::uint32_t met;    // the generation that last met it
    };

    Head HeadAt(std::uint32_t place) const {
        Head head;
        std::memcpy(&head, FTexts.data() + place, sizeof head);
        return head;
    }
    void SetHead(std::uint32_t place, const Head& head) { std::memcpy(FTexts.data() + place, &head, sizeof head); }
    std::string_view TextOfPlace(std::uint32_t place) const {
        return std::string_view(FTexts).substr(place + sizeof(Head), HeadAt(place).length);
    }
    std::string_view KeyOf(const Entry& e) const { return std::string_view(FKeys).substr(e.keyPlace, e.keyLength); }

    bool KeyLess(std::uint32_t a, std::uint32_t b) const {
        const Entry& x = FEntries[a];
        const Entry& y = FEntries[b];
        if (x.head != y.head) {
            return x.head < y.head;
        }
        return KeyOf(x) < KeyOf(y);
    }

    // Calls meet(place) for the Head of each non-empty text in order. A call mostly meets the
    // texts of the last one in the same order (an edit moves one record to the end), so each text
    // is first compared with the one that came at its turn last time, which is read from memory
    // in order; only a text that differs is looked up, and the guesses skip ahead past a gap.
    template <class ForEachText, class Meet>
    void MeetInOrder(ForEachText forEachText, std::vector<std::uint32_t>& last, Meet meet) {
        constexpr std::size_t kSkip = 8;
        std::vector<std::uint32_t> current;
        current.reserve(last.size() + kSkip);
        std::size_t guess = 0;
        forEachText([&](std::string_view text) {
            if (text.empty()) {
                return;
            }
            std::uint32_t place = 0;
            if (guess < last.size() && SameText<false>(TextOfPlace(last[guess]), text)) {
                place = last[guess++];
            } else {
                place = Find(text, ExactHash(text));
                for (std::size_t ahead = guess + 1; ahead < last.size() && ahead <= guess + kSkip; ++ahead) {
                    if (last[ahead] == place) {
                        guess = ahead + 1;
                        break;
                    }
                }
            }
            current.push_back(place);
            meet(place);
        });
        last = std::move(current);
    }

    // The place of the Head of `text` (hashed by ExactHash), added when new.
    std::uint32_t Find(std::string_view text, std::uint32_t hash) {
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

    // The keyword class of a text new to the keywords: that of a text equal to it but for the
    // case of A to Z, or a new one.
    std::uint32_t ClassOf(std::string_view text, std::uint32_t place) {
        return FClassIndex.FindOrAdd(
            FoldedHash(text),
            [&](std::uint32_t keywordClass) { return SameText<true>(TextOfPlace(FClasses[keywordClass].place), text); },
            [&] {
                const std::uint32_t keywordClass = CheckedPlace(FClasses.size(), "too many keywords for a choice list");
                FClasses.push_back({.place = place, .met = 0});
                return keywordClass;
            });
    }

    void MakeKey(std::uint32_t entry, const platform::LocaleServices& locale) {
        StoreKey(entry, locale.SortKey(TextAt(entry)));
        FUnordered.push_back(entry);
    }

    void StoreKey(std::uint32_t entry, std::string_view key) {
        const char* const kTooMuch = "too much text for the collation keys of a choice list";
        Entry& e = FEntries[entry];
        e.keyPlace = CheckedPlace(FKeys.size(), kTooMuch);
        e.keyLength = CheckedPlace(key.size(), kTooMuch);
        e.head = KeyHead(key);
        CheckedPlace(FKeys.size() + key.size(), kTooMuch);
        FKeys.append(key);
    }

    // Copies an entry of `from` with its key, but unmet and without keyword class; returns the
    // new entry.
    std::uint32_t TakeOver(const TextTable& from, std::uint32_t entry) {
        const Entry& e = from.FEntries[entry];
        const std::uint32_t taken = HeadAt(Find(from.TextOfPlace(e.place), e.hash)).entry;
        if (e.keyPlace != kNone) {
            StoreKey(taken, from.KeyOf(e));
        }
        return taken;
    }

    // Puts the keys made since the last call into the order.
    void Order() {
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
                const auto at = static_cast<std::size_t>(std::upper_bound(FOrder.begin(), FOrder.end(), entry, less) -
                                                         FOrder.begin());
                FOrder.insert(FOrder.begin() + static_cast<std::ptrdiff_t>(at), entry);
                FStep.insert(FStep.begin() + static_cast<std::ptrdiff_t>(at),
                             at == 0 || less(FOrder[at - 1], entry) ? 1 : 0);
            }
        }
        FUnordered.clear();
    }

    std::string FTexts;  // each text behind its Head
    std::string FKeys;
    std::vector<Entry> FEntries;
    platform::HashIndex FIndex;  // places in FTexts
    std::vector<KeywordClass> FClasses;
    platform::HashIndex FClassIndex;        // indices in FClasses
    std::vector<std::uint32_t> FOrder;      // the keyed entries by key
    std::vector<std::uint8_t> FStep;        // beside FOrder: 1 where the key is greater than the one before
    std::vector<std::uint32_t> FUnordered;  // keyed, not yet in FOrder
    std::vector<std::uint32_t> FListIndex;  // by entry, kNone but while Sorted runs
    // The places of the texts the last call met, in order, for MeetInOrder.
    std::vector<std::uint32_t> FLastCategories;
    std::vector<std::uint32_t> FLastKeywords;
    std::uint32_t FGeneration = 0;
};

// The days met, kept from one call to the next with their date texts, which depend on the day
// and the locale alone. Marked by generation like the TextTable.
class DayTable {
public:
    std::size_t Size() const { return FDays.size(); }

    void NextGeneration() {
        if (++FGeneration == 0) {
            for (Day& day : FDays) {
                day.met = 0;
            }
            FGeneration = 1;
        }
    }

    // Appends the day's index to `met` when this call has not met the day yet.
    void Meet(platform::Date date, std::vector<std::uint32_t>& met) {
        const std::int32_t serial = date.Serial();
        const std::uint32_t index = FIndex.FindOrAdd(
            static_cast<std::uint32_t>(serial) * 0x9E3779B1U,
            [&](std::uint32_t day) { return FDays[day].serial == serial; },
            [&] {
                const std::uint32_t day = CheckedPlace(FDays.size(), "too many days for a choice list");
                FDays.push_back({.serial = serial, .met = 0, .text = {}});
                return day;
            });
        if (FDays[index].met != FGeneration) {
            FDays[index].met = FGeneration;
            met.push_back(index);
        }
    }

    // The date texts of the days, newest first. The short date format carries a four-digit
    // year, so distinct days give distinct texts; should two ever meet, the first day met keeps
    // the text.
    std::vector<std::string> NewestFirst(const std::vector<std::uint32_t>& days,
                                         const platform::LocaleServices& locale) {
        DistinctTexts texts;
        std::vector<std::int32_t> serials;
        serials.reserve(days.size());
        for (std::uint32_t index : days) {
            Day& day = FDays[index];
            if (!day.text) {
                day.text = locale.FormatDate(platform::Date::FromSerial(day.serial));
            }
            if (texts.Add(*day.text)) {
                serials.push_back(day.serial);
            }
        }
        return SortNewestFirst(texts, serials);
    }

    // Forgets every day but those of `days`.
    void KeepOnly(const std::vector<std::uint32_t>& days) {
        DayTable kept;
        kept.FGeneration = FGeneration;
        std::vector<std::uint32_t> ignored;
        for (std::uint32_t index : days) {
            kept.Meet(platform::Date::FromSerial(FDays[index].serial), ignored);
            kept.FDays.back().text = std::move(FDays[index].text);
        }
        *this = std::move(kept);
    }

private:
    struct Day {
        std::int32_t serial;
        std::uint32_t met;
        std::optional<std::string> text;  // made when first listed
    };

    std::vector<Day> FDays;
    platform::HashIndex FIndex;  // indices in FDays
    std::uint32_t FGeneration = 0;
};

}  // namespace

std::vector<std::size_t> SelectionSortOrderOfRanks(const std::vector<std::uint32_t>& ranks, std::uint32_t rankLimit) {
    const std::size_t n = ranks.size();
    // The elements by rank, and within a rank by index: a counting sort.
    std::vector<std::size_t> groupStart(static_cast<std::size_t>(rankLimit) + 1, 0);
    for (std::uint32_t rank : ranks) {
        if (rank >= rankLimit) {
            throw std::invalid_argument("a rank must be below the rank limit");
        }
        ++groupStart[rank + 1];
    }
    for (std::size_t rank = 1; rank < groupStart.size(); ++rank) {
        groupStart[rank] += groupStart[rank - 1];
    }
    std::vector<std::size_t> byRank(n);
    for (std::size_t i = 0; i < n; ++i) {
        byRank[groupStart[ranks[i]]++] = i;
    }

    // The sort itself, exchange for exchange. Step j picks the first element of least rank among
    // positions j..end, and the elements of a rank are picked one after the other once the lower
    // ranks are settled. Within a rank they go by their positions when its turn comes: an
    // element of the rank is only ever moved as the one at j, and that is the first of its rank,
    // so it is the pick. Earlier exchanges have moved others, so those positions are tracked.
    std::vector<std::size_t> atPosition(n);
    std::vector<std::size_t> positionOf(n);
    for (std::size_t i = 0; i < n; ++i) {
        atPosition[i] = i;
        positionOf[i] = i;
    }
    std::size_t j = 0;
    for (std::size_t first = 0; first < n;) {
        std::size_t end = first + 1;
        while (end < n && ranks[byRank[end]] == ranks[byRank[first]]) {
            ++end;
        }
        if (end - first > 1) {
            std::sort(byRank.begin() + static_cast<std::ptrdiff_t>(first),
                      byRank.begin() + static_cast<std::ptrdiff_t>(end),
                      [&](std::size_t a, std::size_t b) { return positionOf[a] < positionOf[b]; });
        }
        for (std::size_t k = first; k < end; ++k, ++j) {
            const std::size_t pick = byRank[k];
            const std::size_t from = positionOf[pick];
            const std::size_t displaced = atPosition[j];
            atPosition[from] = displaced;
            positionOf[displaced] = from;
            atPosition[j] = pick;
            positionOf[pick] = j;
        }
        first = end;
    }
    return atPosition;
}

struct ChoiceListBuilder::State {
    const platform::LocaleServices* locale = nullptr;
    TextTable texts;
    DayTable days;

    // This call's values in the order met, and the records' texts copied together: the copy
    // reads each record's scattered strings in one sweep that the processor can run ahead in.
    std::vector<std::uint32_t> daysMet, categoriesMet, keywordsMet;
    std::string categoryText, keywordText;
    std::vector<std::uint32_t> categoryEnds;

    // The days of the last call in the order met and the dates list they gave. An edit seldom
    // changes that order, since a day is mostly met long before the record that moves.
    std::vector<std::uint32_t> lastDaysMet;
    std::vector<std::string> lastDates;
    bool lastDatesValid = false;

    void StartOver(const platform::LocaleServices& newLocale) {
        *this = State();
        locale = &newLocale;
    }
};

ChoiceListBuilder::ChoiceListBuilder() : FState(std::make_unique<State>()) {}
ChoiceListBuilder::~ChoiceListBuilder() = default;
ChoiceListBuilder::ChoiceListBuilder(ChoiceListBuilder&&) noexcept = default;
ChoiceListBuilder& ChoiceListBuilder::operator=(ChoiceListBuilder&&) noexcept = default;

ChoiceLists ChoiceListBuilder::Collect(reg::Register& cds1, const platform::LocaleServices& locale) {
    if (!FState) {
        FState = std::make_unique<State>();  // moved from
    }
    State& state = *FState;
    if (state.locale != &locale) {
        state.StartOver(locale);
    }
    const int remembered = cds1.RecNo();
    cds1.SetFiltered(false);

    // With filtering off the view is the whole register in register order, so reading the
    // records directly gives what walking positions 1..count would. Dates: distinct days first,
    // in the order first met, and only those formatted. Distinct texts are then taken from them
    // in the same order, which is the order in which the walk meets each text first. The day
    // kept beside a text is the one its text reads back as.
    state.texts.NextGeneration();
    state.days.NextGeneration();
    state.daysMet.clear();
    state.categoriesMet.clear();
    state.keywordsMet.clear();
    state.categoryText.clear();
    state.categoryEnds.clear();
    state.keywordText.clear();
    const std::vector<reg::Record>& records = cds1.AllRecords();
    constexpr std::size_t kAhead = 8;
    for (std::size_t i = 0; i < records.size(); ++i) {
        if (i + kAhead < records.size()) {
            const reg::Record& ahead = records[i + kAhead];
            if (ahead.Speziell) {
                Prefetch(ahead.Speziell->data());
            }
            if (ahead.Stichworte) {
                Prefetch(ahead.Stichworte->data());
            }
        }
        const reg::Record& record = records[i];
        if (record.Datum) {
            state.days.Meet(*record.Datum, state.daysMet);
        }
        if (record.Speziell && !record.Speziell->empty()) {
            state.categoryText += *record.Speziell;
            state.categoryEnds.push_back(CheckedPlace(state.categoryText.size(), "too much text for a choice list"));
        }
        if (record.Stichworte) {
            // A comma between the records' texts cuts no piece and adds only empty ones.
            state.keywordText += *record.Stichworte;
            state.keywordText += ',';
        }
    }
    state.texts.MeetCategories(
        [&](auto meet) {
            std::size_t start = 0;
            for (std::uint32_t end : state.categoryEnds) {
                meet(std::string_view(state.categoryText).substr(start, end - start));
                start = end;
            }
        },
        state.categoriesMet);
    state.texts.MeetKeywords([&](auto meet) { ForEachKeyword(state.keywordText, meet); }, state.keywordsMet);

    ChoiceLists lists;
    if (state.lastDatesValid && state.daysMet == state.lastDaysMet) {
        lists.dates = state.lastDates;
    } else {
        state.lastDatesValid = false;
        lists.dates = state.days.NewestFirst(state.daysMet, locale);
        state.lastDates = lists.dates;
        state.lastDaysMet = state.daysMet;
        state.lastDatesValid = true;
    }
    lists.categories = state.texts.Sorted(state.categoriesMet, locale);
    lists.keywords = state.texts.Sorted(state.keywordsMet, locale);

    // Texts and days that left the register stay for a while (a text often comes back after an
    // edit), but not beyond a few times what the register holds.
    const std::size_t distinct = state.categoriesMet.size() + state.keywordsMet.size();
    if (state.texts.Size() > 4 * distinct + 1024) {
        std::vector<std::uint32_t> kept = state.categoriesMet;
        kept.insert(kept.end(), state.keywordsMet.begin(), state.keywordsMet.end());
        state.texts.KeepOnly(kept);
    }
    if (state.days.Size() > 4 * state.daysMet.size() + 1024) {
        state.days.KeepOnly(state.daysMet);
        state.lastDatesValid = false;  // the days are numbered anew
    }

    cds1.SetFiltered(true);
    cds1.SetRecNo(remembered);
    return lists;
}

ChoiceLists CollectChoiceLists(reg::Register& cds1, const platform::LocaleServices& locale) {
    return ChoiceListBuilder().Collect(cds1, locale);
}

std::vector<std::string> DistinctDatesNewestFirst(const std::vector<std::string>& dateTexts,
                                                  const platform::LocaleServices& locale) {
    DistinctTexts distinct;
    for (const std::string& text : dateTexts) {
        distinct.Add(text);
    }
    std::vector<std::int32_t> serials;
    serials.reserve(distinct.Count());
    for (std::size_t i = 0; i < distinct.Count(); ++i) {
        // The register only ever yields readable date texts; any other text sorts as the
        // earliest day so that it cannot push a real date aside.
        const auto day = locale.ParseDate(distinct.TextAt(i));
        serials.push_back(day ? day->Serial() : std::numeric_limits<std::int32_t>::min());
    }
    return SortNewestFirst(distinct, serials);
}

std::vector<std::string> DistinctCategories(const std::vector<std::string>& categoryTexts,
                                            const platform::LocaleServices& locale) {
    TextTable table;
    table.NextGeneration();
    std::vector<std::uint32_t> met;
    table.MeetCategories(
        [&](auto meet) {
            for (const std::string& text : categoryTexts) {
                meet(text);
            }
        },
        met);
    return table.Sorted(met, locale);
}

std::vector<std::string> DistinctKeywords(const std::vector<std::string>& keywordTexts,
                                          const platform::LocaleServices& locale) {
    TextTable table;
    table.NextGeneration();
    std::vector<std::uint32_t> met;
    table.MeetKeywords(
        [&](auto meet) {
            for (const std::string& text : keywordTexts) {
                ForEachKeyword(text, meet);
            }
        },
        met);
    return table.Sorted(met, locale);
}

}  // namespace filtering
