// What a user waits for when a fresh process opens one register file, printed as one JSON object:
// the time of the open and the peak resident size, and what each record takes beside its texts
// (the resident size the open added, less the texts' bytes, per record). With --pugixml the process parses the same
// file with pugixml's load_file instead, the yardstick for a first open. Run in a fresh process per
// measurement: the figures then include the page faults of memory the process never had before.
//
//   kolvaro_bench_memory [--pugixml] REGISTER_FILE

#include <chrono>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <iostream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>

#include <pugixml.hpp>

#include "bench/ProcessStatus.h"
#include "platform/LocaleServices.h"
#include "register/Register.h"

using bench::StatusBytes;

namespace {

double Now() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

}  // namespace

int main(int argc, char** argv) {
    const bool pugixml = argc == 3 && std::string_view(argv[1]) == "--pugixml";
    if (argc != 2 && !pugixml) {
        std::cerr << "usage: " << argv[0] << " [--pugixml] REGISTER_FILE\n";
        return 2;
    }
    try {
        const std::string path = argv[argc - 1];
        const platform::LocaleServices locale("de_DE");
        reg::Register cds1(locale);
        pugi::xml_document document;
        const long long before = StatusBytes("VmHWM");
        const long long residentBefore = StatusBytes("VmRSS");
        const double start = Now();
        if (pugixml) {
            const pugi::xml_parse_result result = document.load_file(path.c_str());
            if (!result) {
                throw std::runtime_error(std::string("pugixml: ") + result.description());
            }
        } else {
            cds1.LoadFromFile(path);
        }
        const double seconds = Now() - start;
        const long long peak = StatusBytes("VmHWM");
        const long long resident = StatusBytes("VmRSS");
        unsigned long long textBytes = 0;
        if (!pugixml) {
            for (const reg::Record& record : cds1.AllRecords()) {
                ForEachField(record, [&](reg::Field, const auto& value) {
                    if constexpr (std::is_same_v<std::remove_cvref_t<decltype(value)>, reg::TextValue>) {
                        textBytes += value ? value->size() : 0;
                    }
                });
            }
        }
        const int records = pugixml ? 0 : cds1.RecordCount();
        const double beyondTexts =
            records > 0 ? (static_cast<double>(resident - residentBefore) - static_cast<double>(textBytes)) / records
                        : 0.0;
        std::string name = std::filesystem::path(path).stem().string();
        if (pugixml) {
            name = "pugixml-" + name;
        }
        std::printf(
            "{\"name\": \"%s\", \"file\": \"%s\", \"file_bytes\": %llu, \"records\": %d, \"open_ms\": %.3f, "
            "\"peak_rss_bytes\": %lld, \"rss_after_open_bytes\": %lld, \"peak_rss_before_open_bytes\": %lld, "
            "\"text_bytes\": %llu, \"bytes_per_record_beyond_texts\": %.1f}\n",
            name.c_str(), path.c_str(), static_cast<unsigned long long>(std::filesystem::file_size(path)), records,
            seconds * 1000, peak, resident, before, textBytes, beyondTexts);
    } catch (const std::exception& error) {
        std::cerr << argv[0] << ": " << error.what() << '\n';
        return 1;
    }
    return 0;
}
