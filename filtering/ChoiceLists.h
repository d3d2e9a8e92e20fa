#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "filtering/ChoiceEntries.h"
#include "platform/LocaleServices.h"
#include "register/Register.h"

namespace filtering {

struct ChoiceLists {
    std::vector<std::string> dates;       // distinct date texts, newest day first
    std::vector<std::string> categories;  // distinct non-empty categories, collation order
    std::vector<std::string> keywords;    // distinct keywords (A-Z folded), collation order
};

// The same three lists as a ChoiceListBuilder hands them out: each made once and shared, so that
// the window's list models hold them without a copy of their own.
struct SharedChoiceLists {
    std::shared_ptr<const ChoiceEntries> dates, categories, keywords;

    // The lists as strings of their own, as CollectChoiceLists gives them.
    operator ChoiceLists() const;
};

// Collects the three lists like CollectChoiceLists and keeps, from one call to the next, what
// depends only on the texts and the locale: every category and keyword text met, with its place
// in the collation order once it stood in a list, and every day met, with its date text; and,
// for the register it last collected from, how often each value occurs and where it was met
// first. The lists are exactly those of CollectChoiceLists, but a text is put into the order only
// once, and after one record stored or deleted (see NoteLeaving) only that record is read. Keep one builder
// per window and use it with one locale; a call with another LocaleServices object starts
// afresh. What is kept is cut back to the last call's texts and days once it grows to more than
// four times as many.
class ChoiceListBuilder {
public:
    ChoiceListBuilder();
    ~ChoiceListBuilder();
    ChoiceListBuilder(const ChoiceListBuilder&) = delete;
    ChoiceListBuilder& operator=(const ChoiceListBuilder&) = delete;

    // The lists stay as they are when a later call changes them: a call makes new lists, and a
    // list it would make alike is the one of the last call.
    const SharedChoiceLists& Collect(reg::Register& records, const platform::LocaleServices& locale);

    // Notes the current record of a browsing register just before it is stored anew or deleted,
    // so that the next Collect can update the lists from that one record instead of walking
    // the register. Any other change, or one that does not match the note, is collected afresh.
    void NoteLeaving(const reg::Register& records);

private:
    struct State;
    std::unique_ptr<State> FState;
};

// Collects the three lists from the whole register: remembers the position, switches
// filtering off, walks every record, switches filtering on and restores the position by its
// number. The lists come out element for element as a selection sort leaves them. Each call
// starts from nothing; a ChoiceListBuilder kept between calls is faster.
ChoiceLists CollectChoiceLists(reg::Register& records, const platform::LocaleServices& locale);

// The pure steps, for tests and benchmarks: texts in register order in, sorted lists out.
// A date text that cannot be read sorts as the earliest day.
std::vector<std::string> DistinctDatesNewestFirst(const std::vector<std::string>& dateTexts,
                                                  const platform::LocaleServices& locale);
std::vector<std::string> DistinctCategories(const std::vector<std::string>& categoryTexts,
                                            const platform::LocaleServices& locale);
std::vector<std::string> DistinctKeywords(const std::vector<std::string>& keywordTexts,
                                          const platform::LocaleServices& locale);

}  // namespace filtering
