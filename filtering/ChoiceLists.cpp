#include "filtering/ChoiceLists.h"

#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_set>

#include "filtering/SelectionSort.h"

namespace filtering {

namespace {

// Keywords are the same when they differ only in the case of A to Z; nothing else is folded.
char FoldAsciiLetter(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Distinct texts in the order first met, each copied once into one buffer behind its length.
// A flat table of hashes and buffer places finds them, so the duplicate test on a large
// register touches little and compact memory instead of the records' scattered strings.
template <bool kFoldAscii>
class DistinctTexts {
public:
    // Adds a non-empty text unless an equal one is already there; true when added.
    bool Add(std::string_view text) {
        if (text.empty()) {
            return false;
        }
        const std::uint32_t hash = Hash(text);
        std::size_t slot = hash & FMask;
        for (; FSlots[slot].used; slot = (slot + 1) & FMask) {
            if (FSlots[slot].hash == hash && Same(StoredAt(FSlots[slot].place), text)) {
                return false;
            }
        }
        const std::size_t place = FBuffer.size();
        if (place + sizeof(std::uint32_t) + text.size() > std::numeric_limits<std::uint32_t>::max()) {
            throw std::length_error("too much distinct text for a choice list");
        }
        const auto length = static_cast<std::uint32_t>(text.size());
        FBuffer.append(reinterpret_cast<const char*>(&length), sizeof length);
        FBuffer.append(text);
        FSlots[slot] = {.hash = hash, .used = 1, .place = static_cast<std::uint32_t>(place)};
        if (4 * ++FCount > 3 * FSlots.size()) {
            Grow();
        }
        return true;
    }

    // Views into the collector's own buffer, valid while it lives and takes no more texts.
    std::vector<std::string_view> Texts() const {
        std::vector<std::string_view> texts;
        texts.reserve(FCount);
        for (std::size_t place = 0; place < FBuffer.size(); place += sizeof(std::uint32_t) + texts.back().size()) {
            texts.push_back(StoredAt(place));
        }
        return texts;
    }

private:
    struct Slot {
        std::uint32_t hash : 31 = 0;
        std::uint32_t used : 1 = 0;
        std::uint32_t place = 0;  // where the text's length stands in FBuffer
    };

    static char Folded(char c) { return kFoldAscii ? FoldAsciiLetter(c) : c; }

    static std::uint32_t Hash(std::string_view text) {
        std::uint64_t hash = 14695981039346656037ULL;  // FNV-1a
        for (char c : text) {
            hash = (hash ^ static_cast<unsigned char>(Folded(c))) * 1099511628211ULL;
        }
        return static_cast<std::uint32_t>(hash ^ (hash >> 32)) & 0x7fffffffU;
    }

    static bool Same(std::string_view a, std::string_view b) {
        if (a.size() != b.size()) {
            return false;
        }
        for (std::size_t i = 0; i < a.size(); ++i) {
            if (Folded(a[i]) != Folded(b[i])) {
                return false;
            }
        }
        return true;
    }

    std::string_view StoredAt(std::size_t place) const {
        std::uint32_t length = 0;
        std::memcpy(&length, FBuffer.data() + place, sizeof length);
        return std::string_view(FBuffer).substr(place + sizeof length, length);
    }

    void Grow() {
        std::vector<Slot> slots(2 * FSlots.size());
        const std::size_t mask = slots.size() - 1;
        for (const Slot& old : FSlots) {
            if (old.used) {
                std::size_t slot = old.hash & mask;
                while (slots[slot].used) {
                    slot = (slot + 1) & mask;
                }
                slots[slot] = old;
            }
        }
        FSlots = std::move(slots);
        FMask = mask;
    }

    std::string FBuffer;
    std::size_t FCount = 0;
    std::vector<Slot> FSlots = std::vector<Slot>(64);
    std::size_t FMask = 63;
};

using DistinctExactTexts = DistinctTexts<false>;
using DistinctKeywordTexts = DistinctTexts<true>;

// The pieces that SplitText(",", text, 0) yields, less the empty ones: the empty pieces are the
// only ones the keyword list skips outright, so they need not be told apart here.
template <class Visit>
void ForEachKeyword(std::string_view text, Visit visit) {
    std::size_t place = 0;
    while (place < text.size()) {
        std::size_t comma = text.find(',', place);
        if (comma == std::string_view::npos) {
            comma = text.size();
        }
        if (comma > place) {
            visit(text.substr(place, comma - place));
        }
        place = comma + 1;
    }
}

std::vector<std::string> InOrder(const std::vector<std::string_view>& texts, const std::vector<std::size_t>& order) {
    std::vector<std::string> sorted;
    sorted.reserve(order.size());
    for (std::size_t index : order) {
        sorted.emplace_back(texts[index]);
    }
    return sorted;
}

// A collation sort key with its first eight bytes as a number: most comparisons end there,
// without reaching into the key's bytes.
struct CollationKey {
    std::uint64_t head;
    std::string_view bytes;
};

bool operator<(const CollationKey& a, const CollationKey& b) {
    if (a.head != b.head) {
        return a.head < b.head;
    }
    return a.bytes < b.bytes;
}

std::uint64_t KeyHead(std::string_view bytes) {
    // Big-endian, missing bytes as zero: numeric order then agrees with the keys' byte order.
    std::uint64_t head = 0;
    for (std::size_t i = 0; i < 8; ++i) {
        head = (head << 8) | (i < bytes.size() ? static_cast<unsigned char>(bytes[i]) : 0U);
    }
    return head;
}

// Ascending by the locale's case-insensitive collation; one sort key per text, computed once.
std::vector<std::string> SortByCollation(const std::vector<std::string_view>& texts,
                                         const platform::LocaleServices& locale) {
    std::string keyBytes;
    std::vector<std::size_t> keyEnds;
    keyEnds.reserve(texts.size());
    for (std::string_view text : texts) {
        keyBytes += locale.SortKey(text);
        keyEnds.push_back(keyBytes.size());
    }
    std::vector<CollationKey> keys;
    keys.reserve(texts.size());
    std::size_t start = 0;
    for (std::size_t end : keyEnds) {
        const std::string_view bytes = std::string_view(keyBytes).substr(start, end - start);
        keys.push_back({KeyHead(bytes), bytes});
        start = end;
    }
    return InOrder(texts, SelectionSortOrder(keys, std::less<CollationKey>()));
}

// Newest day first; only a strictly later day beats the pick.
std::vector<std::string> SortNewestFirst(const std::vector<std::string_view>& texts,
                                         const std::vector<std::int32_t>& serials) {
    return InOrder(texts, SelectionSortOrder(serials, std::greater<std::int32_t>()));
}

}  // namespace

std::vector<std::string> DistinctDatesNewestFirst(const std::vector<std::string>& dateTexts,
                                                  const platform::LocaleServices& locale) {
    DistinctExactTexts distinct;
    for (const std::string& text : dateTexts) {
        distinct.Add(text);
    }
    const std::vector<std::string_view> texts = distinct.Texts();
    std::vector<std::int32_t> serials;
    serials.reserve(texts.size());
    for (std::string_view text : texts) {
        // The register only ever yields readable date texts; any other text sorts as the
        // earliest day so that it cannot push a real date aside.
        const auto day = locale.ParseDate(text);
        serials.push_back(day ? day->Serial() : std::numeric_limits<std::int32_t>::min());
    }
    return SortNewestFirst(texts, serials);
}

std::vector<std::string> DistinctCategories(const std::vector<std::string>& categoryTexts,
                                            const platform::LocaleServices& locale) {
    DistinctExactTexts distinct;
    for (const std::string& text : categoryTexts) {
        distinct.Add(text);
    }
    return SortByCollation(distinct.Texts(), locale);
}

std::vector<std::string> DistinctKeywords(const std::vector<std::string>& keywordTexts,
                                          const platform::LocaleServices& locale) {
    DistinctKeywordTexts distinct;
    for (const std::string& text : keywordTexts) {
        ForEachKeyword(text, [&](std::string_view keyword) { distinct.Add(keyword); });
    }
    return SortByCollation(distinct.Texts(), locale);
}

ChoiceLists CollectChoiceLists(reg::Register& cds1, const platform::LocaleServices& locale) {
    const int remembered = cds1.RecNo();
    cds1.SetFiltered(false);

    // With filtering off the view is the whole register in register order, so reading the
    // records directly gives what walking positions 1..count would.
    const std::vector<reg::Record>& records = cds1.AllRecords();

    // Dates: distinct days first, in the order first met, and only those formatted. Distinct
    // texts are then taken from them in the same order, which is the order in which the walk
    // meets each text first. The day kept beside a text is the one its text reads back as,
    // since the short date format carries a four-digit year.
    std::unordered_set<std::int32_t> seenDays;
    std::vector<platform::Date> days;
    DistinctExactTexts categories;
    DistinctKeywordTexts keywords;
    for (const reg::Record& record : records) {
        if (record.Datum && seenDays.insert(record.Datum->Serial()).second) {
            days.push_back(*record.Datum);
        }
        if (record.Speziell) {
            categories.Add(*record.Speziell);
        }
        if (record.Stichworte) {
            ForEachKeyword(*record.Stichworte, [&](std::string_view keyword) { keywords.Add(keyword); });
        }
    }
    DistinctExactTexts dateTexts;
    std::vector<std::int32_t> serials;
    for (platform::Date day : days) {
        if (dateTexts.Add(locale.FormatDate(day))) {
            serials.push_back(day.Serial());
        }
    }

    ChoiceLists lists;
    lists.dates = SortNewestFirst(dateTexts.Texts(), serials);
    lists.categories = SortByCollation(categories.Texts(), locale);
    lists.keywords = SortByCollation(keywords.Texts(), locale);

    cds1.SetFiltered(true);
    cds1.SetRecNo(remembered);
    return lists;
}

}  // namespace filtering
