// Peak resident size of a process that opens one register file, printed as one JSON object.
// Run in a fresh process per file: the peak covers everything the process ever held.

#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>

#include "bench/ProcessStatus.h"
#include "platform/LocaleServices.h"
#include "register/Register.h"

using bench::StatusBytes;

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: " << argv[0] << " REGISTER_FILE\n";
        return 2;
    }
    try {
        const std::string path = argv[1];
        const platform::LocaleServices locale("de_DE");
        reg::Register cds1(locale);
        const long long before = StatusBytes("VmHWM");
        cds1.LoadFromFile(path);
        const long long peak = StatusBytes("VmHWM");
        const long long resident = StatusBytes("VmRSS");
        std::printf(
            "{\"file\": \"%s\", \"file_bytes\": %llu, \"records\": %d, \"peak_rss_bytes\": %lld, "
            "\"rss_after_open_bytes\": %lld, \"peak_rss_before_open_bytes\": %lld}\n",
            path.c_str(), static_cast<unsigned long long>(std::filesystem::file_size(path)), cds1.RecordCount(), peak,
            resident, before);
    } catch (const std::exception& error) {
        std::cerr << argv[0] << ": " << error.what() << '\n';
        return 1;
    }
    return 0;
}
