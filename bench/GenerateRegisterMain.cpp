// Writes a generated register file: kolvaro_bench_generate [--records N] [--seed S]
// [--encoding utf8|windows-1252] [--tiny] [--dated] FILE
// --tiny: every record holds only an ID, a date and a title of a few bytes, so that what the
// register spends beside the texts stands out.
// --dated: the records without a date get their predecessor's, so that "Exportieren" of all of
// them runs (the export refuses a record without a date).

#include <cstdint>
#include <exception>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

#include "bench/RegisterGenerator.h"
#include "platform/Date.h"
#include "register/TextValue.h"

namespace {

reg::RegisterImage TinyRegister(int recordCount) {
    reg::RegisterImage image;
    image.records.reserve(static_cast<std::size_t>(recordCount));
    for (int i = 0; i < recordCount; ++i) {
        reg::Record& record = image.records.emplace_back();
        record.ID = i + 1;
        record.Datum = platform::Date::FromSerial(10000 + i % 15000);
        std::string title = std::to_string(i % 1000);
        title.insert(title.begin(), 't');
        record.Titel = title;
    }
    return image;
}

// The bytes of the records' texts, what memory per record is counted beside.
std::size_t TextBytes(const reg::RegisterImage& image) {
    std::size_t bytes = 0;
    for (const reg::Record& record : image.records) {
        reg::ForEachField(record, [&](reg::Field, const auto& member) {
            if constexpr (std::is_same_v<std::remove_cvref_t<decltype(member)>, reg::TextValue>) {
                bytes += member ? member->size() : 0;
            }
        });
    }
    return bytes;
}

void DateEveryRecord(reg::RegisterImage& image) {
    std::optional<platform::Date> previous;
    for (reg::Record& record : image.records) {
        if (!record.Datum) {
            record.Datum = previous ? *previous : platform::Date::FromSerial(36000);
        }
        previous = record.Datum;
    }
}

}  // namespace

int main(int argc, char** argv) {
    int records = bench::kLargeRegister;
    std::uint64_t seed = bench::kDefaultSeed;
    auto encoding = bench::FileEncoding::Utf8;
    bool tiny = false;
    bool dated = false;
    std::string path;
    try {
        for (int i = 1; i < argc; ++i) {
            const std::string_view arg = argv[i];
            if (arg == "--records" && i + 1 < argc) {
                records = std::stoi(argv[++i]);
            } else if (arg == "--seed" && i + 1 < argc) {
                seed = std::stoull(argv[++i]);
            } else if (arg == "--encoding" && i + 1 < argc) {
                const std::string_view name = argv[++i];
                if (name != "utf8" && name != "windows-1252") {
                    throw std::invalid_argument("unknown encoding " + std::string(name));
                }
                encoding = name == "utf8" ? bench::FileEncoding::Utf8 : bench::FileEncoding::Windows1252;
            } else if (arg == "--tiny") {
                tiny = true;
            } else if (arg == "--dated") {
                dated = true;
            } else if (path.empty() && !arg.starts_with("--")) {
                path = arg;
            } else {
                throw std::invalid_argument("unexpected argument " + std::string(arg));
            }
        }
        if (path.empty()) {
            throw std::invalid_argument("no output file given");
        }
        reg::RegisterImage image = tiny ? TinyRegister(records) : bench::GenerateRegister(records, seed);
        if (dated) {
            DateEveryRecord(image);
        }
        const std::string bytes = bench::RegisterFileBytes(image, encoding);
        bench::WriteWholeFile(path, bytes);
        std::cout << path << ": " << records << " records, " << bytes.size() << " bytes, " << TextBytes(image)
                  << " text bytes\n";
    } catch (const std::exception& error) {
        std::cerr << argv[0] << ": " << error.what() << "\n"
                  << "usage: " << argv[0]
                  << " [--records N] [--seed S] [--encoding utf8|windows-1252] [--tiny] [--dated] FILE\n";
        return 1;
    }
    return 0;
}
