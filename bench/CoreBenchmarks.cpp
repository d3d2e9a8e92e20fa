// The register, filters, choice lists, title list reading and export on generated registers, each
// beside its yardstick in the same run. Names are Work/Side/Records; scripts/bench pairs them up.

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include <benchmark/benchmark.h>
#include <pugixml.hpp>

#include "bench/BenchData.h"
#include "bench/LiteralChoiceLists.h"
#include "bench/SqlitePeer.h"
#include "export/ExportRows.h"
#include "export/HtmlDocument.h"
#include "filtering/ChoiceLists.h"

namespace bench {
namespace {

// One register per size, opened on first use and shared by the benchmarks that ask for it. Filter,
// filter state and current record stay as the last user left them, so a body that depends on them
// has to set them itself. Callers fetch it before their timed loop, which keeps the opening out of
// the figures.
reg::Register& OpenRegister(int records) {
    static std::map<int, std::unique_ptr<reg::Register>> registers;
    // operator[] inserts an empty pointer for a size not seen before, so a null slot means first
    // use.
    auto& slot = registers[records];
    if (!slot) {
        slot = std::make_unique<reg::Register>(GermanLocale());
        slot->Open(Image(records));
    }
    return *slot;
}

// The SQLite side for one size, filled from the same Image as OpenRegister, so both sides count
// over the same records. AddIndexes is not called on these; that is left to IndexedPeer.
SqlitePeer& Peer(int records) {
    static std::map<int, std::unique_ptr<SqlitePeer>> peers;
    auto& slot = peers[records];
    if (!slot) {
        slot = std::make_unique<SqlitePeer>(Image(records));
    }
    return *slot;
}

// Kept in a map of its own: if it shared Peer's objects, the indexes added here would also serve
// the queries meant to run without them.
SqlitePeer& IndexedPeer(int records) {
    static std::map<int, std::unique_ptr<SqlitePeer>> peers;
    auto& slot = peers[records];
    if (!slot) {
        slot = std::make_unique<SqlitePeer>(Image(records));
        slot->AddIndexes();
    }
    return *slot;
}

// Throws the current errno as a system_error. Within a benchmark body RunGuarded catches it, so a
// file problem fails that benchmark and the others still run.
void ThrowErrno(const std::string& what) {
    throw std::system_error(errno, std::generic_category(), what);
}

// The peers of saving and exporting: the same bytes with one write (and an fsync when asked).
void WriteOnce(const std::string& path, const std::string& bytes, bool sync) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        ThrowErrno("open " + path);
    }
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    // Evaluation goes left to right, so fsync runs only after a complete write and only when asked
    // for. A short count is a failure and is not continued, because the yardstick is meant to be
    // exactly one write.
    if (written != static_cast<ssize_t>(bytes.size()) || (sync && ::fsync(fd) != 0)) {
        // Kept before close, which may overwrite errno with a result of its own.
        const int error = errno;
        ::close(fd);
        throw std::system_error(error, std::generic_category(), "write " + path);
    }
    // Some file systems report a delayed write error only at close, so its result counts too.
    if (::close(fd) != 0) {
        ThrowErrno("close " + path);
    }
}

std::string ReadFile(const std::string& path) {
    // Sized once from the file's length, so the loop below fills it in place without growing it.
    // An empty file skips the loop and gives an empty string.
    std::string bytes(FileSize(path), '\0');
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        ThrowErrno("open " + path);
    }
    std::size_t done = 0;
    // read may return fewer bytes than asked for, so each round continues at offset done with what
    // is left.
    while (done < bytes.size()) {
        const ssize_t got = ::read(fd, bytes.data() + done, bytes.size() - done);
        if (got <= 0) {
            ::close(fd);
            ThrowErrno("read " + path);
        }
        done += static_cast<std::size_t>(got);
    }
    ::close(fd);
    return bytes;
}

// Every record as an export row, in register order; records without a date get the empty text.
// The rows point into `image` and into `dates`, which a deque leaves where they are.
struct ImageRows {
    std::deque<std::string> dates;
    std::vector<exporter::ExportRow> rows;
};

void ExportRowsOf(const reg::RegisterImage& image, ImageRows& out) {
    // Takes its argument by reference because the returned view points into it; a copy would end
    // with the call and could leave the view dangling. A missing text becomes an empty view.
    const auto text = [](const reg::TextValue& value) { return value ? std::string_view(*value) : std::string_view(); };
    out.rows.reserve(image.records.size());
    for (const reg::Record& record : image.records) {
        // The formatted date is a new string that nothing else owns, so it is stored in dates
        // first and the view taken from the stored one. Short strings keep their characters inside
        // the object, so a container that moved its elements would break these views.
        const std::string_view date =
            record.Datum ? std::string_view(out.dates.emplace_back(GermanLocale().FormatDate(*record.Datum))) : "";
        out.rows.push_back({date, text(record.Speziell), text(record.Titel), text(record.Beschreibung)});
    }
}

// Registers one benchmark under its joined name, such as Save/Ours/300000, reported in
// milliseconds. The body is copied into the lambda because it runs only after RegisterAll has
// returned. The returned pointer lets the caller choose the clock and the iteration count.
benchmark::internal::Benchmark* Add(const std::string& work, const std::string& side, int records,
                                    std::function<void(benchmark::State&)> body) {
    return benchmark::RegisterBenchmark((work + "/" + side + "/" + std::to_string(records)).c_str(),
                                        [body](benchmark::State& state) { RunGuarded(state, [&] { body(state); }); })
        ->Unit(benchmark::kMillisecond);
}

// RegisterFile is called before the loop, so writing the file on first use is not timed. The same
// register is loaded again in each iteration, so from the second one on a load replaces the
// contents of the one before.
void OpenOurs(benchmark::State& state, int records, FileEncoding encoding) {
    const std::string& path = RegisterFile(records, encoding);
    reg::Register cds1(GermanLocale());
    for (auto _ : state) {
        cds1.LoadFromFile(path);
    }
    state.counters["records"] = cds1.RecordCount();
    // The total over all iterations, from which the library derives bytes per second: 10
    // iterations on a file of 5 MB count as 50 MB.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * FileSize(path)));
}

void OpenPugixml(benchmark::State& state, int records, FileEncoding encoding) {
    const std::string& path = RegisterFile(records, encoding);
    for (auto _ : state) {
        // Declared inside the loop, so building the tree and freeing it are both part of the time.
        pugi::xml_document document;
        const pugi::xml_parse_result result = document.load_file(path.c_str());
        // pugixml reports a failed load through its result and does not throw, so without this
        // test a missing file would be measured as a very fast parse.
        if (!result) {
            throw std::runtime_error(std::string("pugixml: ") + result.description());
        }
        benchmark::DoNotOptimize(document.first_child());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * FileSize(path)));
}

void SaveOurs(benchmark::State& state, int records) {
    const std::string path = BenchFile("save-ours-" + std::to_string(records) + ".xml");
    reg::Register& cds1 = OpenRegister(records);
    for (auto _ : state) {
        cds1.SaveToFile(path);
    }
    // The size is asked for after the loop, when the saves have put the file there.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * FileSize(path)));
}

void SavePeer(benchmark::State& state, int records) {
    // The bytes our save writes, so both sides write the same amount.
    const std::string source = BenchFile("save-source-" + std::to_string(records) + ".xml");
    // Saving and reading back happen once before the loop, so only WriteOnce is timed.
    OpenRegister(records).SaveToFile(source);
    const std::string bytes = ReadFile(source);
    const std::string path = BenchFile("save-peer-" + std::to_string(records) + ".xml");
    for (auto _ : state) {
        WriteOnce(path, bytes, true);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}

void FilterOurs(benchmark::State& state, int records, std::size_t caseIndex) {
    // Copied by value, so the case does not depend on how long the list it comes from lives. A
    // wrong index throws from at() and fails just this benchmark.
    const FilterCase filter = FilterCases(Image(records), GermanLocale()).at(caseIndex);
    reg::Register& cds1 = OpenRegister(records);
    int rows = 0;
    for (auto _ : state) {
        // Takes the previous iteration's filter away before the clock starts; otherwise later
        // iterations would set the same filter on a register that already has it.
        cds1.SetFiltered(false);
        cds1.SetFilter("");
        const double start = Now();
        cds1.SetFilter(filter.filterText);
        cds1.SetFiltered(true);
        // Counting is inside the timed span, as the SQLite side also has to deliver a count.
        rows = cds1.RecordCount();
        state.SetIterationTime(Now() - start);
    }
    // The register is shared through OpenRegister, so it is handed back without a filter.
    cds1.SetFiltered(false);
    cds1.SetFilter("");
    state.counters["rows"] = rows;
}

// The first filter after opening: whatever the register prepares lazily for a field (folded
// texts, the records grouped by value) is paid here, once per opened file.
void FilterFirstOurs(benchmark::State& state, int records, std::size_t caseIndex) {
    const FilterCase filter = FilterCases(Image(records), GermanLocale()).at(caseIndex);
    int rows = 0;
    for (auto _ : state) {
        // A new register in each iteration, so nothing prepared for an earlier one can be reused.
        // Opening it comes before the start time, and destroying it after the time is taken.
        reg::Register cds1(GermanLocale());
        cds1.Open(Image(records));
        const double start = Now();
        cds1.SetFilter(filter.filterText);
        cds1.SetFiltered(true);
        rows = cds1.RecordCount();
        state.SetIterationTime(Now() - start);
    }
    state.counters["rows"] = rows;
}

// Times the count query alone; the rows it counted go beside the figure.
void TimeCount(benchmark::State& state, SqlitePeer::Statement& count) {
    std::int64_t rows = 0;
    for (auto _ : state) {
        const double start = Now();
        // The caller constructs the statement before the loop, so whatever that costs is not in
        // the figure.
        rows = count.Scalar();
        state.SetIterationTime(Now() - start);
    }
    state.counters["rows"] = static_cast<double>(rows);
}

void FilterSqlite(benchmark::State& state, int records, std::size_t caseIndex) {
    const FilterCase filter = FilterCases(Image(records), GermanLocale()).at(caseIndex);
    SqlitePeer& peer = Peer(records);
    SqlitePeer::Statement count(peer.Handle(), "SELECT count(*) FROM Register WHERE " + filter.sqlWhere);
    TimeCount(state, count);
}

void FilterSqliteIndexed(benchmark::State& state, int records, std::size_t caseIndex) {
    const FilterCase filter = FilterCases(Image(records), GermanLocale()).at(caseIndex);
    // Uses the case's own complete count query instead of adding its condition to a fixed SELECT.
    // The query may be empty, and RegisterAll registers this side only for cases that have one.
    SqlitePeer::Statement count(IndexedPeer(records).Handle(), filter.sqlIndexedCount);
    TimeCount(state, count);
}

// As after opening a file: no filter, the last record current.
reg::Register& UnfilteredRegister(int records) {
    reg::Register& cds1 = OpenRegister(records);
    cds1.SetFilter("");
    cds1.SetFiltered(false);
    // Comes after the filter is off, because RecordCount counts the records in view and would
    // otherwise give the last filtered one.
    cds1.SetRecNo(cds1.RecordCount());
    return cds1;
}

// A template because the SQLite side has a list type of its own that shares only the member names.
// The three sizes appear beside the time, so sides that found different lists stand out.
template <class Lists>
void CountLists(benchmark::State& state, const Lists& lists) {
    state.counters["dates"] = static_cast<double>(lists.dates.size());
    state.counters["categories"] = static_cast<double>(lists.categories.size());
    state.counters["keywords"] = static_cast<double>(lists.keywords.size());
}

void ChoiceListsOurs(benchmark::State& state, int records) {
    reg::Register& cds1 = UnfilteredRegister(records);
    filtering::ChoiceLists lists;
    for (auto _ : state) {
        lists = filtering::CollectChoiceLists(cds1, GermanLocale());
        benchmark::DoNotOptimize(lists.keywords.data());
    }
    CountLists(state, lists);
}

void ChoiceListsLiteral(benchmark::State& state, int records) {
    reg::Register& cds1 = UnfilteredRegister(records);
    filtering::ChoiceLists lists;
    for (auto _ : state) {
        // The literal version ends by switching filtering on and restoring the position. The
        // filter text is empty and each call begins by switching filtering off, so every iteration
        // starts from the same state.
        lists = CollectChoiceListsLiterally(cds1, GermanLocale());
        benchmark::DoNotOptimize(lists.keywords.data());
    }
    CountLists(state, lists);
}

void ChoiceListsSqlite(benchmark::State& state, int records) {
    SqlitePeer& peer = Peer(records);
    SqliteChoiceLists lists;
    for (auto _ : state) {
        lists = QueryChoiceLists(peer);
        benchmark::DoNotOptimize(lists.keywords.data());
    }
    CountLists(state, lists);
}

// The reading half of the title list: every record in view by position, newest first.
void TitleReadingOurs(benchmark::State& state, int records) {
    reg::Register& cds1 = UnfilteredRegister(records);
    std::vector<std::string> titles;
    for (auto _ : state) {
        // clear keeps the vector's capacity, so later iterations reuse its buffer.
        titles.clear();
        const int position = cds1.RecNo();
        const int count = cds1.RecordCount();
        titles.reserve(static_cast<std::size_t>(count));
        // Record numbers start at 1: with three records the loop reads 3, 2, 1, and with none it
        // does not run.
        for (int k = count; k >= 1; --k) {
            cds1.SetRecNo(k);
            titles.push_back(cds1.FieldValues("Titel"));
        }
        // The walk ends on record 1, so the position saved above is restored for the next
        // iteration.
        cds1.SetRecNo(position);
        benchmark::DoNotOptimize(titles.data());
    }
}

void TitleReadingVector(benchmark::State& state, int records) {
    const reg::RegisterImage& image = Image(records);
    std::vector<std::string> titles;
    for (auto _ : state) {
        titles.clear();
        titles.reserve(image.records.size());
        for (auto it = image.records.rbegin(); it != image.records.rend(); ++it) {
            // A missing title is added as an empty string, so the list has one entry per record.
            titles.push_back(it->Titel.value_or(""));
        }
        benchmark::DoNotOptimize(titles.data());
    }
}

void ExportOurs(benchmark::State& state, int records) {
    ImageRows rows;
    // The rows are prepared once, so the loop times only WriteHtmlExport.
    ExportRowsOf(Image(records), rows);
    const std::string path = BenchFile("export-ours-" + std::to_string(records) + ".htm");
    for (auto _ : state) {
        exporter::WriteHtmlExport(path, rows.rows);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * FileSize(path)));
}

void ExportWrite(benchmark::State& state, int records) {
    ImageRows rows;
    ExportRowsOf(Image(records), rows);
    // The document is built before the loop; what remains is the bare write, without an fsync.
    const std::string bytes = exporter::BuildHtmlDocument(rows.rows);
    const std::string path = BenchFile("export-peer-" + std::to_string(records) + ".htm");
    for (auto _ : state) {
        WriteOnce(path, bytes, false);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}

// Collecting and date-ordering the rows needs every record dated: a register of the dated ones.
void ExportRowsOurs(benchmark::State& state, int records) {
    // A copy, since the image of this size is kept for the whole run and other benchmarks need its
    // undated records.
    reg::RegisterImage dated = Image(records);
    std::erase_if(dated.records, [](const reg::Record& record) { return !record.Datum; });
    reg::Register cds1(GermanLocale());
    cds1.Open(std::move(dated));
    cds1.SetRecNo(cds1.RecordCount());
    exporter::ExportRows rows;
    for (auto _ : state) {
        rows = exporter::CollectExportRows(cds1, GermanLocale());
        benchmark::DoNotOptimize(rows);
    }
    state.counters["rows"] = static_cast<double>(rows.size());
}

// Read from a file, as the window's register is: the load keeps the texts together in file
// order, where a register built in memory holds each text in a block of its own, scattered over
// the heap, which an export reading a million of them in date order would pay for.
reg::Register& DatedRegister(int records) {
    static std::map<int, std::unique_ptr<reg::Register>> registers;
    auto& slot = registers[records];
    if (!slot) {
        reg::RegisterImage dated = Image(records);
        std::erase_if(dated.records, [](const reg::Record& record) { return !record.Datum; });
        const std::string file = BenchFile("export-rows-register-" + std::to_string(records) + ".xml");
        // This register only serves to write the file and is gone at the end of the block; the one
        // kept is loaded from that file.
        reg::Register built(GermanLocale());
        built.Open(std::move(dated));
        built.SaveToFile(file);
        slot = std::make_unique<reg::Register>(GermanLocale());
        slot->LoadFromFile(file);
        slot->SetRecNo(slot->RecordCount());
    }
    return *slot;
}

// The whole "Exportieren" after the dialog: collecting the rows in view and writing the document
// safely; its yardstick writes the same bytes with one write and one fsync.
void ExportWithRowsOurs(benchmark::State& state, int records) {
    reg::Register& cds1 = DatedRegister(records);
    const std::string path = BenchFile("export-rows-ours-" + std::to_string(records) + ".htm");
    for (auto _ : state) {
        // Collecting is an argument of the call, so it is repeated and timed in each iteration
        // together with the writing.
        exporter::WriteHtmlExport(path, exporter::CollectExportRows(cds1, GermanLocale()));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * FileSize(path)));
}

void ExportWithRowsPeer(benchmark::State& state, int records) {
    const std::string source = BenchFile("export-rows-source-" + std::to_string(records) + ".htm");
    // Made from the same register as the other side, so the bytes written there and here come from
    // the same rows.
    exporter::WriteHtmlExport(source, exporter::CollectExportRows(DatedRegister(records), GermanLocale()));
    const std::string bytes = ReadFile(source);
    const std::string path = BenchFile("export-rows-peer-" + std::to_string(records) + ".htm");
    for (auto _ : state) {
        WriteOnce(path, bytes, true);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}

// The lambdas capture n and i by value because they run after these loops have ended. Bodies that
// call SetIterationTime need UseManualTime; the others use real time, since CPU time would leave
// out the waiting for the disk.
void RegisterAll() {
    using benchmark::State;
    // The order must match FilterCases, because the position is the only link: i = 2 is named
    // Filter.Date and runs case 2. A name without a case makes at() throw during registration,
    // outside RunGuarded, and ends the program.
    static const char* const kFilterNames[] = {"General",   "Category", "Date",  "TitleA",
                                               "TitleHash", "Keyword",  "Search"};
    for (const int n : BenchSizes()) {
        Add("Open.Utf8", "Ours", n, [n](State& s) { OpenOurs(s, n, FileEncoding::Utf8); })->UseRealTime();
        Add("Open.Utf8", "Pugixml", n, [n](State& s) { OpenPugixml(s, n, FileEncoding::Utf8); })->UseRealTime();
        Add("Open.Windows1252", "Ours", n, [n](State& s) { OpenOurs(s, n, FileEncoding::Windows1252); })->UseRealTime();
        Add("Open.Windows1252", "Pugixml", n, [n](State& s) {
            OpenPugixml(s, n, FileEncoding::Windows1252);
        })->UseRealTime();
        Add("Save", "Ours", n, [n](State& s) { SaveOurs(s, n); })->UseRealTime();
        Add("Save", "WriteFsync", n, [n](State& s) { SavePeer(s, n); })->UseRealTime();

        for (std::size_t i = 0; i < std::size(kFilterNames); ++i) {
            const std::string work = std::string("Filter.") + kFilterNames[i];
            Add(work, "Ours", n, [n, i](State& s) { FilterOurs(s, n, i); })->UseManualTime();
            Add(work, "Sqlite", n, [n, i](State& s) { FilterSqlite(s, n, i); })->UseManualTime();
            // Only whether the query is empty matters here, so the small register is enough.
            // Asking with n would generate each large register even when the flags select none of
            // its benchmarks.
            if (!FilterCases(Image(kSmallRegister), GermanLocale()).at(i).sqlIndexedCount.empty()) {
                Add(work, "SqliteIndexed", n, [n, i](State& s) { FilterSqliteIndexed(s, n, i); })->UseManualTime();
            }
            // Each iteration opens a fresh register untimed, so few of them.
            Add(work + ".First", "Ours", n, [n, i](State& s) { FilterFirstOurs(s, n, i); })
                ->UseManualTime()
                ->Iterations(2);
        }

        Add("ChoiceLists", "Ours", n, [n](State& s) { ChoiceListsOurs(s, n); })->UseRealTime();
        Add("ChoiceLists", "Sqlite", n, [n](State& s) { ChoiceListsSqlite(s, n); })->UseRealTime();
        // Quadratic: one run takes seconds at 100,000 records and would take hours at a million.
        if (n <= kLargeRegister) {
            auto* literal =
                Add("ChoiceLists", "Literal", n, [n](State& s) { ChoiceListsLiteral(s, n); })->UseRealTime();
            // Only the large size is held to a single run; smaller ones leave the number of
            // iterations to the library.
            if (n == kLargeRegister) {
                literal->Iterations(1)->Repetitions(1);
            }
        }

        Add("TitleList.Reading", "Ours", n, [n](State& s) { TitleReadingOurs(s, n); })->UseRealTime();
        Add("TitleList.Reading", "Vector", n, [n](State& s) { TitleReadingVector(s, n); })->UseRealTime();

        Add("Export", "Ours", n, [n](State& s) { ExportOurs(s, n); })->UseRealTime();
        Add("Export", "Write", n, [n](State& s) { ExportWrite(s, n); })->UseRealTime();
        Add("ExportRows", "Ours", n, [n](State& s) { ExportRowsOurs(s, n); })->UseRealTime();
        Add("Export.WithRows", "Ours", n, [n](State& s) { ExportWithRowsOurs(s, n); })->UseRealTime();
        Add("Export.WithRows", "WriteFsync", n, [n](State& s) { ExportWithRowsPeer(s, n); })->UseRealTime();
    }
}

}  // namespace
}  // namespace bench

// Registration has to come first, because RunBenchmarkMain runs only what is registered by then.
int main(int argc, char** argv) {
    bench::RegisterAll();
    return bench::RunBenchmarkMain(argc, argv);
}
