/*
 * Supplies what the benchmark programs share: register sizes, generated images, their files, a
 * working folder and the main routine. Images and files are made on first request and cached in
 * function-local statics, so a file request leads to the image, then to the bytes, then to the
 * folder. Benchmark bodies run through RunGuarded, which records a failure in one flag that
 * RunBenchmarkMain turns into the exit code.
 */
#include "bench/BenchData.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <iostream>
#include <map>
#include <memory>

namespace bench {
namespace {

bool anyFailed = false;

class Folder {
public:
    Folder() {
        if (const char* dir = std::getenv("KOLVARO_BENCH_DIR"); dir != nullptr && *dir != '\0') {
            FPath = dir;
            std::filesystem::create_directories(FPath);
        } else {
            // The process ID keeps runs at the same time out of each other's files.
            FPath = (std::filesystem::temp_directory_path() / ("kolvaro-bench-" + std::to_string(getpid()))).string();
            std::filesystem::create_directories(FPath);
            FOwned = true;
        }
    }
    ~Folder() {
        // A folder named by the environment is left in place with its files.
        if (FOwned) {
            // The overload with an error code reports failure without throwing, which a destructor
            // must not do.
            std::error_code ignored;
            std::filesystem::remove_all(FPath, ignored);
        }
    }
    const std::string& Path() const { return FPath; }

private:
    std::string FPath;
    bool FOwned = false;
};

}  // namespace

std::vector<int> BenchSizes() {
    std::vector<int> sizes = {kSmallRegister, kMediumRegister, kLargeRegister};
    if (const char* text = std::getenv("KOLVARO_BENCH_RECORDS"); text != nullptr && *text != '\0') {
        const int records = std::atoi(text);
        // atoi gives 0 for text that is not a number, which is dropped here. A size already listed
        // is not added twice, as its benchmarks would be registered twice.
        if (records > 0 && std::find(sizes.begin(), sizes.end(), records) == sizes.end()) {
            sizes.push_back(records);
        }
    }
    return sizes;
}

const platform::LocaleServices& GermanLocale() {
    static const platform::LocaleServices locale("de_DE");
    return locale;
}

const std::string& BenchFolder() {
    static const Folder folder;
    return folder.Path();
}

std::string BenchFile(const std::string& name) {
    return BenchFolder() + "/" + name;
}

const reg::RegisterImage& Image(int records) {
    static std::map<int, std::unique_ptr<reg::RegisterImage>> images;
    auto& slot = images[records];
    if (!slot) {
        // If generating throws, the slot stays empty and the next call tries again.
        slot = std::make_unique<reg::RegisterImage>(GenerateRegister(records));
    }
    return *slot;
}

const std::string& RegisterFile(int records, FileEncoding encoding) {
    static std::map<std::pair<int, FileEncoding>, std::string> files;
    auto& path = files[{records, encoding}];
    if (path.empty()) {
        const std::string name =
            "register-" + std::to_string(records) + (encoding == FileEncoding::Utf8 ? "-utf8.xml" : "-windows1252.xml");
        WriteWholeFile(BenchFile(name), RegisterFileBytes(Image(records), encoding));
        // Set after the write, so a failed write is not remembered as a finished file.
        path = BenchFile(name);
    }
    return path;
}

std::uintmax_t FileSize(const std::string& path) {
    return std::filesystem::file_size(path);
}

void RunGuarded(benchmark::State& state, const std::function<void()>& body) {
    try {
        body();
    } catch (const std::exception& error) {
        anyFailed = true;
        std::cerr << "benchmark failed: " << error.what() << '\n';
        state.SkipWithError(error.what());
    }
}

bool AnyBenchmarkFailed() {
    return anyFailed;
}

double Now() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

int RunBenchmarkMain(int argc, char** argv) {
    // Takes the library's own flags out of argv; what is left over is then reported as
    // unrecognized.
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 2;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return AnyBenchmarkFailed() ? 1 : 0;
}

}  // namespace bench
