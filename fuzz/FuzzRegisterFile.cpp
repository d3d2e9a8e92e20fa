// Arbitrary bytes as a register file: the reader either gives a register or one RegisterError,
// the register loading the same bytes agrees with it and is closed after a failure, and a later
// good file loads.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "platform/LocaleServices.h"
#include "register/DataPacket.h"
#include "register/Register.h"

namespace {

[[noreturn]] void Fail(const char* what, const std::string& detail = {}) {
    std::fprintf(stderr, "register_file: %s %s\n", what, detail.c_str());
    std::abort();
}

// Shared by all inputs and built once, on the first call.
const platform::LocaleServices& Locale() {
    static const platform::LocaleServices locale("de_DE");
    return locale;
}

// A file in the temporary folder that lives as long as the process; rewritten for each input.
class ScratchFile {
public:
    explicit ScratchFile(const char* stem, std::string_view bytes = {}) {
        // mkstemp replaces the six X in place, so the pattern must be a writable string, and it
        // holds the real file name afterwards.
        std::string pattern = (std::filesystem::temp_directory_path() / stem).string() + "-XXXXXX";
        const int fd = mkstemp(pattern.data());
        if (fd < 0) {
            Fail("cannot create a scratch file", pattern);
        }
        // Only the name is kept; Write opens the file anew by its path each time.
        close(fd);
        FPath = pattern;
        Write(bytes);
    }
    ~ScratchFile() { std::remove(FPath.c_str()); }
    // A copy would remove the same file a second time and take it away from the object still using
    // it.
    ScratchFile(const ScratchFile&) = delete;
    ScratchFile& operator=(const ScratchFile&) = delete;

    const std::string& Path() const { return FPath; }
    void Write(std::string_view bytes) const {
        // Truncating matters because the file is reused: after a 100-byte input, a 10-byte one
        // would otherwise keep 90 old bytes.
        std::ofstream out(FPath, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        // Writes are buffered, so a failure may show only at the flush. The stream closes on
        // return, before the register opens the file.
        if (!out.flush()) {
            Fail("cannot write the scratch file", FPath);
        }
    }

private:
    std::string FPath;
};

// The smallest image that meets CheckImage's rules: one record with ID 1 and the counter at 2.
reg::RegisterImage GoodImage() {
    reg::Record record;
    record.ID = 1;
    record.Titel = "Haushalt 2005";
    record.Datum = platform::Date::FromYmd(2005, 2, 1);
    return reg::RegisterImage{{record}, 2};
}

// Written on the first call only; later inputs load the same file again.
const ScratchFile& GoodFile() {
    static const ScratchFile file("kolvaro-fuzz-good", reg::WriteDataPacket(GoodImage()));
    return file;
}

const ScratchFile& InputFile() {
    static const ScratchFile file("kolvaro-fuzz-input");
    return file;
}

// Checks what must hold for any image the reader accepts: unique IDs, a counter above them, and an
// unchanged round trip through the writer.
void CheckImage(const reg::RegisterImage& image) {
    std::set<std::int32_t> ids;
    for (const reg::Record& record : image.records) {
        if (!ids.insert(record.ID).second) {
            Fail("an ID loaded twice", std::to_string(record.ID));
        }
        // The next stored record would reuse an ID otherwise.
        if (record.ID >= image.autoIncValue) {
            Fail("counter not above every ID", std::to_string(record.ID) + " >= " + std::to_string(image.autoIncValue));
        }
    }
    // Whatever loads must survive a save and a reload unchanged.
    const std::string written = reg::WriteDataPacket(image);
    try {
        // The whole image is compared, counter included. The name given here only labels the
        // bytes, which come from memory.
        if (reg::ReadDataPacket(written, "rewritten.xml") != image) {
            Fail("a written register reads back different");
        }
    } catch (const reg::RegisterError& error) {
        Fail("a written register does not load:", error.what());
    }
}

// Used for errors from the reader and from the register alike, so both are held to the same form
// of message.
void CheckError(const reg::RegisterError& error, const std::string& fileName) {
    const std::string_view text = error.what();
    if (text.empty()) {
        Fail("an empty error text");
    }
    // Field faults speak of the register; every other fault names the file.
    if (!text.starts_with("cds1: ") && text.find(fileName) == std::string_view::npos) {
        Fail("an error that names neither the register nor the file:", std::string(text));
    }
}

// Reads what the register shows of every record, as the window would.
void Browse(reg::Register& cds1) {
    const int count = cds1.RecordCount();
    // The cap of 64 records bounds the time spent on an input with very many of them.
    for (int position = 1; position <= count && position <= 64; ++position) {
        cds1.SetRecNo(position);
        for (reg::Field field : reg::kAllFields) {
            // The result is dropped on purpose: the point is that reading any field of a loaded
            // record neither throws nor crashes.
            cds1.FieldValues(reg::FieldName(field));
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::string& path = InputFile().Path();

    std::optional<reg::RegisterImage> image;
    try {
        // Reads from memory but passes the scratch file's path, so that an error here can be
        // checked for the same name as one from LoadFromFile.
        image = reg::ReadDataPacket(bytes, path);
    } catch (const reg::RegisterError& error) {
        CheckError(error, path);
    }
    if (image) {
        CheckImage(*image);
    }

    reg::Register cds1(Locale());
    // The register is opened with good data first, so that the check for a closed register after a
    // failed load has something to prove.
    cds1.Open(GoodImage());
    // Has to happen before the load, as the file still holds the previous input.
    InputFile().Write(bytes);
    bool loaded = false;
    try {
        cds1.LoadFromFile(path);
        loaded = true;
    } catch (const reg::RegisterError& error) {
        CheckError(error, path);
        if (cds1.Active()) {
            Fail("the register stays open after a failed load");
        }
    }
    // Reader and register must give the same verdict on the same bytes. Past this point `loaded`
    // also means that `image` has a value.
    if (loaded != image.has_value()) {
        Fail(loaded ? "the register loads what the reader refuses" : "the register refuses what the reader loads");
    }
    if (loaded) {
        // Compares records and counter with the reader's result, and the visible count too, since
        // no filter is set.
        if (!cds1.Active() || cds1.AllRecords() != image->records || cds1.AutoIncValue() != image->autoIncValue ||
            cds1.RecordCount() != static_cast<int>(image->records.size())) {
            Fail("the register holds other records than the file");
        }
        Browse(cds1);
        return 0;
    }

    try {
        // Reached only after a failed load, and on the same register object, so anything the
        // failure left behind would show here.
        cds1.LoadFromFile(GoodFile().Path());
    } catch (const reg::RegisterError& error) {
        Fail("a good file does not load after a failed one:", error.what());
    }
    // The good file holds exactly one record, so another count would mean that remains of the
    // failed load are mixed in.
    if (!cds1.Active() || cds1.RecordCount() != 1) {
        Fail("a good file loads wrong after a failed one");
    }
    return 0;
}
