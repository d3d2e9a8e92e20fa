// Arbitrary text as a filter: reading it gives an expression or one RegisterError, evaluating it
// never fails, and the register filtered by the same text lets exactly those records through.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/LocaleServices.h"
#include "register/FilterExpression.h"
#include "register/Register.h"

namespace {

// Aborting ends the process, which is how a broken expectation is reported for an input.
[[noreturn]] void Fail(const char* what, const std::string& detail = {}) {
    std::fprintf(stderr, "filter_expression: %s %s\n", what, detail.c_str());
    std::abort();
}

// Built on the first call and kept for later inputs, so that its setup is not repeated for each
// one.
const platform::LocaleServices& Locale() {
    static const platform::LocaleServices locale("de_DE");
    return locale;
}

// An empty optional leaves the field without a value, which is a different case from an empty
// text; records 2 and 3 below cover both.
reg::Record MakeRecord(std::int32_t id, std::optional<std::string> speziell, std::optional<platform::Date> datum,
                       std::optional<std::string> titel, std::optional<std::string> stichworte,
                       std::optional<std::string> beschreibung) {
    reg::Record record;
    record.ID = id;
    record.Speziell = std::move(speziell);
    record.Datum = datum;
    record.Titel = std::move(titel);
    record.Stichworte = std::move(stichworte);
    record.Beschreibung = std::move(beschreibung);
    return record;
}

// Records that tell the filter forms apart: umlauts and ß, quotes, empty texts, fields without
// value, dates on either side of a comparison.
const reg::RegisterImage& Image() {
    // Static because the target collects pointers to these records. The closing 8 is the counter,
    // one above the highest ID.
    static const reg::RegisterImage image{
        {MakeRecord(1, "Vorstand", platform::Date::FromYmd(2005, 2, 1), "Haushalt 2005", "Geld, Plan",
                    "Beschlossen.\r\nEinstimmig."),
         MakeRecord(2, "", platform::Date::FromYmd(1999, 12, 31), "Übergabe der Schlüssel", "", ""),
         MakeRecord(3, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt),
         MakeRecord(4, "O'Neil", platform::Date::FromYmd(2024, 2, 29), "ßtraße und Öl", "Ärger; Umbau", "50 % mehr"),
         MakeRecord(5, "*", platform::Date::FromYmd(1, 1, 1), "#1 'zitiert'", "like = <>", "and or"),
         MakeRecord(6, "vorstand", platform::Date::FromYmd(9999, 12, 31), "haushalt", "GELD", "\xF0\x9F\x98\x80"),
         // U+212A and U+017F fold to ASCII letters; the rest is ASCII only.
         MakeRecord(7, "\xE2\x84\xAA\xC3\xA4se", std::nullopt, "Ma\xC5\xBF\xC5\xBF", "KANAL, Sanierung",
                    "Kanalsanierung Nord\r\nKANAL")},
        8};
    return image;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);

    // Stays empty when Parse throws, and so doubles as the verdict on whether the text reads.
    // Exceptions of other types are not caught and end the run.
    std::optional<reg::FilterExpression> expression;
    try {
        expression = reg::FilterExpression::Parse(text, Locale());
    } catch (const reg::RegisterError& error) {
        if (std::string_view(error.what()).empty()) {
            Fail("an empty error text");
        }
    }

    // Filled in the order of the image, which is the order the register's view is held to below.
    std::vector<const reg::Record*> passing;
    if (expression) {
        for (const reg::Record& record : Image().records) {
            const bool passes = expression->Passes(record);
            // Both ways of evaluating must agree on each record; either one alone could be wrong
            // without being noticed.
            if (passes != expression->PassesByFolding(record)) {
                Fail("comparing stored texts and comparing folded copies disagree on record",
                     std::to_string(record.ID));
            }
            // PassesAll is a promise about every record, so a single dropped record disproves it.
            if (expression->PassesAll() && !passes) {
                Fail("an expression for every record drops record", std::to_string(record.ID));
            }
            if (passes) {
                passing.push_back(&record);
            }
        }
    }

    reg::Register cds1(Locale());
    cds1.Open(Image());
    bool refused = false;
    try {
        // Both calls sit in one try block, so a refusal counts whether it comes when the text is
        // set or when the filter is switched on.
        cds1.SetFilter(text);
        cds1.SetFiltered(true);
    } catch (const reg::RegisterError&) {
        refused = true;
    }
    // Equal values mean disagreement: refused although the text reads, or taken although it does
    // not.
    if (refused == expression.has_value()) {
        Fail(refused ? "the register refuses a filter that reads" : "the register takes a filter that does not read");
    }
    if (!expression) {
        return 0;
    }
    // Must come before the loop, since equal counts keep its index into `passing` within range.
    if (cds1.RecordCount() != static_cast<int>(passing.size())) {
        Fail("the register's view differs from the expression's verdicts");
    }
    for (int position = 1; position <= cds1.RecordCount(); ++position) {
        const reg::Record* shown = cds1.RecordAt(position);
        // Positions count from 1 and the vector from 0, so position 1 is compared with passing[0].
        // The contents are compared, not the addresses, so the register may hold its own copies.
        if (shown == nullptr || *shown != *passing[static_cast<std::size_t>(position - 1)]) {
            Fail("the view holds another record at position", std::to_string(position));
        }
    }
    // The filter text remains set here; switching filtering off alone must show all seven records
    // again.
    cds1.SetFiltered(false);
    if (cds1.RecordCount() != static_cast<int>(Image().records.size())) {
        Fail("switching the filter off does not bring every record back");
    }
    return 0;
}
