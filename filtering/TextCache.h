#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "filtering/CheckedPlace.h"
#include "filtering/ChoiceEntries.h"
#include "filtering/TextWords.h"
#include "platform/HashIndex.h"
#include "platform/LocaleServices.h"

namespace filtering {

// Every text met as a category or keyword, kept from one call to the next with what depends on
// the text alone: its place in the collation order of all texts that stood in a list (making
// collation keys is most of the cost of sorting), and its keyword class (the texts that differ
// only in the case of A to Z). A call marks what it meets with its generation, so the duplicate
// tests need no table of their own. The keys themselves are not kept: they take more memory than
// the texts, and a text new to the order is put in by the keys of the dozen or so it is compared
// with.
//
// A large register gives some 100,000 texts and 400,000 lookups per call, so the layout is
// chosen for memory: what a lookup reads (the text and its marks) stands together in one buffer,
// in the order first met. Nothing is kept per text met (per record), only per distinct text.
class TextCache {
public:
    static constexpr std::uint32_t kNone = std::numeric_limits<std::uint32_t>::max();

    std::size_t Size() const { return FEntries.size(); }

    // Starts a call: nothing is marked as met.
    void NextGeneration();

    // Appends to `met` the entry of each non-empty text that this call has not met as a
    // category yet, in order; calls each(entry) for every non-empty text.
    template <class ForEachText, class Each>
    void MeetCategories(ForEachText forEachText, std::vector<std::uint32_t>& met, Each each) {
        MeetEach(forEachText, [&](std::uint32_t place) {
            Head head = HeadAt(place);
            if (head.categoryMet != FGeneration) {
                head.categoryMet = FGeneration;
                SetHead(place, head);
                met.push_back(head.entry);
            }
            each(head.entry);
        });
    }
    template <class ForEachText>
    void MeetCategories(ForEachText forEachText, std::vector<std::uint32_t>& met) {
        MeetCategories(forEachText, met, [](std::uint32_t) {});
    }

    // Appends to `met` the entry of each non-empty text whose keyword class this call has not
    // met yet, in order; calls each(entry, keywordClass) for every non-empty text, with kNone for
    // the entry of a text whose class this call met before. Such a text is only looked up by its
    // class: a spelling that never comes first in its class needs no entry of its own.
    template <class ForEachText, class Each>
    void MeetKeywords(ForEachText forEachText, std::vector<std::uint32_t>& met, Each each) {
        forEachText([&](std::string_view text) {
            if (text.empty()) {
                return;
            }
            const std::uint32_t classPlace = ClassPlaceOf(text);
            const std::uint32_t keywordClass = HeadAt(classPlace).keywordClass;
            std::uint32_t entry = kNone;
            if (FClassMet[keywordClass] != FGeneration) {
                FClassMet[keywordClass] = FGeneration;
                // Mostly the spelling that made the class.
                const std::uint32_t place =
                    SameText<false>(TextOfPlace(classPlace), text) ? classPlace : Find(text, ExactHash(text));
                SetKeywordClass(place, keywordClass);
                entry = HeadAt(place).entry;
                met.push_back(entry);
            }
            each(entry, keywordClass);
        });
    }
    template <class ForEachText>
    void MeetKeywords(ForEachText forEachText, std::vector<std::uint32_t>& met) {
        MeetKeywords(forEachText, met, [](std::uint32_t, std::uint32_t) {});
    }

    // The entry of a non-empty text, added when new.
    std::uint32_t EntryOf(std::string_view text) { return HeadAt(Find(text, ExactHash(text))).entry; }
    // The keyword class of an entry's text, made when the text is new to the keywords.
    std::uint32_t KeywordClassOf(std::uint32_t entry) {
        const std::uint32_t place = FEntries[entry].place;
        if (HeadAt(place).keywordClass == kNone) {
            SetKeywordClass(place, HeadAt(ClassPlaceOf(TextOfPlace(place))).keywordClass);
        }
        return HeadAt(place).keywordClass;
    }
    std::size_t KeywordClassCount() const { return FClassMet.size(); }

    std::string_view TextAt(std::uint32_t entry) const { return TextOfPlace(FEntries[entry].place); }

    // The entries' texts ascending by collation key, in the order the selection sort leaves.
    ChoiceEntries Sorted(const std::vector<std::uint32_t>& entries, const platform::LocaleServices& locale);

    // Forgets every text but those of `entries`, keeping their order.
    void KeepOnly(const std::vector<std::uint32_t>& entries);

private:
    // Stands in FTexts in front of each text.
    struct Head {
        std::uint32_t entry;
        std::uint32_t length;
        std::uint32_t keywordClass;  // kNone until the class is asked for
        std::uint32_t categoryMet;   // the generation that last met it as a category
    };

    struct Entry {
        std::uint32_t place;  // of its Head in FTexts
        bool ordered;         // in FOrder, or in FUnordered on its way there
    };

    Head HeadAt(std::uint32_t place) const {
        Head head;
        std::memcpy(&head, FTexts.data() + place, sizeof head);
        return head;
    }
    void SetHead(std::uint32_t place, const Head& head) { std::memcpy(FTexts.data() + place, &head, sizeof head); }
    void SetKeywordClass(std::uint32_t place, std::uint32_t keywordClass) {
        Head head = HeadAt(place);
        head.keywordClass = keywordClass;
        SetHead(place, head);
    }
    std::string_view TextOfPlace(std::uint32_t place) const {
        return std::string_view(FTexts).substr(place + sizeof(Head), HeadAt(place).length);
    }

    // Calls meet(place) for the Head of each non-empty text in order.
    template <class ForEachText, class Meet>
    void MeetEach(ForEachText forEachText, Meet meet) {
        forEachText([&](std::string_view text) {
            if (!text.empty()) {
                meet(Find(text, ExactHash(text)));
            }
        });
    }

    // The place of the Head of `text` (hashed by ExactHash), added when new.
    std::uint32_t Find(std::string_view text, std::uint32_t hash);

    // The place of the text that made the keyword class of a non-empty text (equal to it but for
    // the case of A to Z), whose Head holds the class; when there is none, the text, added when
    // new, makes one. The index holds these places, so that finding a class reads its text and
    // the class together.
    std::uint32_t ClassPlaceOf(std::string_view text);

    // Copies an entry of `from`, ordered or not, but unmet and without keyword class; returns the
    // new entry.
    std::uint32_t TakeOver(const TextCache& from, std::uint32_t entry);

    // Puts the entries of FUnordered into the order: all sorted afresh when they are many,
    // else each into its place.
    void Order(const platform::LocaleServices& locale);
    void SortAll(const platform::LocaleServices& locale);
    void Insert(std::uint32_t entry, const platform::LocaleServices& locale);

    std::string FTexts;  // each text behind its Head
    std::vector<Entry> FEntries;
    platform::HashIndex FIndex;             // places in FTexts
    std::vector<std::uint32_t> FClassMet;   // by keyword class, the generation that last met it
    platform::HashIndex FClassIndex;        // places of the texts that made the classes, by folded hash
    std::vector<std::uint32_t> FOrder;      // the ordered entries by collation key
    std::vector<std::uint8_t> FStep;        // beside FOrder: 1 where the key is greater than the one before
    std::vector<std::uint32_t> FUnordered;  // to be ordered, not yet in FOrder
    std::uint32_t FGeneration = 0;
};

}  // namespace filtering
