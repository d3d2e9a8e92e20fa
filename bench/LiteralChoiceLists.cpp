#include "bench/LiteralChoiceLists.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "filtering/SplitText.h"

namespace bench {
namespace {

// Only A to Z, as the keyword duplicate test folds.
std::string LowerAsciiLetters(std::string text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return text;
}

// Selection sort: for each j the first strictly best of j..end changes places with j. `beats`
// compares two indexes; `swap` exchanges two elements of every array kept side by side.
template <class Beats, class Swap>
void SelectionSort(std::size_t size, Beats beats, Swap swap) {
    for (std::size_t j = 0; j + 1 < size; ++j) {
        std::size_t pick = j;
        for (std::size_t k = j + 1; k < size; ++k) {
            if (beats(k, pick)) {
                pick = k;
            }
        }
        swap(j, pick);
    }
}

// Texts with their collation keys beside them: comparing keys gives Compare's order at a
// fraction of its cost, which keeps the quadratic sort bearable at 100,000 records.
void SortByCollation(std::vector<std::string>& texts, const platform::LocaleServices& locale) {
    std::vector<std::string> keys;
    keys.reserve(texts.size());
    for (const std::string& text : texts) {
        keys.push_back(locale.SortKey(text));
    }
    SelectionSort(
        texts.size(), [&](std::size_t k, std::size_t pick) { return keys[k] < keys[pick]; },
        [&](std::size_t a, std::size_t b) {
            std::swap(texts[a], texts[b]);
            std::swap(keys[a], keys[b]);
        });
}

}  // namespace

filtering::ChoiceLists CollectChoiceListsLiterally(reg::Register& cds1, const platform::LocaleServices& locale) {
    filtering::ChoiceLists lists;
    const int position = cds1.RecNo();
    cds1.SetFiltered(false);
    const int count = cds1.RecordCount();

    // The day of each date text is kept beside it rather than read back for every comparison.
    std::vector<std::int32_t> days;
    for (int k = 1; k <= count; ++k) {
        cds1.SetRecNo(k);
        std::string text = cds1.FieldValues("Datum");
        if (text.empty()) {
            continue;
        }
        bool seen = false;
        for (const std::string& entry : lists.dates) {
            if (entry == text) {
                seen = true;
                break;
            }
        }
        if (!seen) {
            days.push_back(locale.ParseDate(text).value().Serial());
            lists.dates.push_back(std::move(text));
        }
    }
    SelectionSort(
        lists.dates.size(), [&](std::size_t k, std::size_t pick) { return days[k] > days[pick]; },
        [&](std::size_t a, std::size_t b) {
            std::swap(lists.dates[a], lists.dates[b]);
            std::swap(days[a], days[b]);
        });

    for (int k = 1; k <= count; ++k) {
        cds1.SetRecNo(k);
        std::string text = cds1.FieldValues("Speziell");
        if (text.empty()) {
            continue;
        }
        bool seen = false;
        for (const std::string& entry : lists.categories) {
            if (entry == text) {
                seen = true;
                break;
            }
        }
        if (!seen) {
            lists.categories.push_back(std::move(text));
        }
    }
    SortByCollation(lists.categories, locale);

    // The lower-cased form of each keyword is kept beside it for the duplicate test.
    std::vector<std::string> lowered;
    for (int k = 1; k <= count; ++k) {
        cds1.SetRecNo(k);
        const std::string text = cds1.FieldValues("Stichworte");
        if (text.empty()) {
            continue;
        }
        for (std::string& piece : filtering::SplitText(",", text, 0)) {
            if (piece.empty()) {
                continue;
            }
            std::string folded = LowerAsciiLetters(piece);
            bool seen = false;
            for (const std::string& entry : lowered) {
                if (entry == folded) {
                    seen = true;
                    break;
                }
            }
            if (!seen) {
                lowered.push_back(std::move(folded));
                lists.keywords.push_back(std::move(piece));
            }
        }
    }
    SortByCollation(lists.keywords, locale);

    cds1.SetFiltered(true);
    cds1.SetRecNo(position);
    return lists;
}

}  // namespace bench
