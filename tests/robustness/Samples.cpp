/*
 * Builds the registers and export rows the robustness tests write, and sends them to a save or an
 * export. Every value follows from the index, the tag and the requested length, with no clock or
 * random source, so equal arguments give equal data and a test can build a sample again to
 * compare. Records and rows share the same description text.
 */
#include "tests/robustness/Samples.h"

#include <cstdio>

#include "export/HtmlDocument.h"
#include "platform/Date.h"

namespace robustness {

namespace {

std::string Description(int index, std::string_view tag, std::size_t bytes) {
    std::string text = "Beschluss " + std::to_string(index) + " (" + std::string(tag) + "): ";
    // Adds whole lines, so the text may pass `bytes` by up to 24: index 0 with tag "alt" and 64
    // bytes gives 69.
    while (text.size() < bytes) {
        text += "Der Vorstand stimmt zu.\r\n";
    }
    return text;
}

}  // namespace

reg::RegisterImage SampleImage(int count, std::string_view tag, std::size_t descriptionBytes) {
    reg::RegisterImage image;
    image.records.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        reg::Record record;
        record.ID = i + 1;
        record.Speziell = i % 3 == 0 ? std::optional<std::string>("Vorstand") : std::nullopt;
        // Days stop at 28, so the date exists in every month.
        record.Datum = platform::Date::FromYmd(1990 + i % 30, 1 + i % 12, 1 + i % 28);
        record.Titel = std::string(tag) + " Titel " + std::to_string(i);
        record.Stichworte = "Geld; Öffentlichkeit";
        record.Beschreibung = Description(i, tag, descriptionBytes);
        image.records.push_back(std::move(record));
    }
    // The IDs run from 1 to `count`, so this is the first free one.
    image.autoIncValue = count + 1;
    return image;
}

testing_support::RowsWithTexts SampleRows(int count, std::string_view tag, std::size_t descriptionBytes) {
    testing_support::RowsWithTexts rows;
    rows.rows.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        // Index 27 gives 01.12.2020, 28 gives 28.11.2020 and 336 gives 28.12.2019.
        char datum[40];
        // Latest first: from 28.12.2020 back a day at a time, 28 days to a month.
        std::snprintf(datum, sizeof datum, "%02d.%02d.%04d", 28 - i % 28, 12 - (i / 28) % 12, 2020 - i / 336);
        rows.Add(datum, i % 3 == 0 ? "Vorstand" : "", std::string(tag) + " Titel " + std::to_string(i),
                 Description(i, tag, descriptionBytes));
    }
    return rows;
}

void WriteNewVersion(Entry entry, reg::Register& records, const std::vector<exporter::ExportRow>& rows,
                     const std::string& path) {
    if (entry == Entry::RegisterSave) {
        records.SaveToFile(path);
    } else {
        exporter::WriteHtmlExport(path, rows);
    }
}

}  // namespace robustness
