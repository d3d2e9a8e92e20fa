// The journal of applied changes: one entry as "Übernehmen" writes it beside a bare write +
// fdatasync of the same bytes, the replay of 10,000 entries onto a register, and the file's
// identity that each open and save takes. Names are Work/Side/Records, as scripts/bench pairs them.

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <system_error>
#include <vector>

#include <benchmark/benchmark.h>

#include "app/ChangeJournal.h"
#include "bench/BenchData.h"
#include "platform/FileVersion.h"
#include "register/JournalFormat.h"
#include "register/JournalReplay.h"

namespace bench {
namespace {

constexpr int kReplayedEntries = 10'000;

benchmark::internal::Benchmark* Add(const std::string& work, const std::string& side, int records,
                                    std::function<void(benchmark::State&)> body) {
    return benchmark::RegisterBenchmark((work + "/" + side + "/" + std::to_string(records)).c_str(),
                                        [body](benchmark::State& state) { RunGuarded(state, [&] { body(state); }); })
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
}

// A record as the command stores it: one from the middle of the generated register.
const reg::Record& TypicalRecord(int records) {
    const std::vector<reg::Record>& all = Image(records).records;
    return all[all.size() / 2];
}

std::string FreshFolder(const std::string& name) {
    const std::string folder = BenchFile(name);
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    return folder;
}

void AppendOurs(benchmark::State& state, int records) {
    app::ChangeJournal journal(FreshFolder("journal-ours"));
    journal.StartFrom("", std::nullopt);
    const reg::Record& record = TypicalRecord(records);
    // The first change also makes the file; the commands after it are what a session is made of.
    journal.Stored(record, records + 1);
    for (auto _ : state) {
        journal.Stored(record, records + 1);
    }
    if (const std::optional<std::string> warning = journal.TakeWarning()) {
        throw std::runtime_error(*warning);
    }
}

void AppendPeer(benchmark::State& state, int records) {
    reg::JournalEntry entry;
    entry.autoIncValue = records + 1;
    entry.record = TypicalRecord(records);
    const std::string bytes = reg::EncodeJournalEntry(entry);
    const std::string path = FreshFolder("journal-peer") + "/bare";
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0) {
        throw std::system_error(errno, std::generic_category(), path);
    }
    for (auto _ : state) {
        if (write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()) || fdatasync(fd) != 0) {
            close(fd);
            throw std::system_error(errno, std::generic_category(), path);
        }
    }
    close(fd);
}

// 10,000 commands as a long session makes them: new records, records edited, records deleted.
std::string SessionJournal(int records) {
    const std::vector<reg::Record>& all = Image(records).records;
    std::mt19937 random(7);
    std::uniform_int_distribution<std::size_t> anyRecord(0, all.size() - 1);
    std::string bytes = reg::EncodeJournalHeader({});
    std::int32_t counter = Image(records).autoIncValue;
    for (int i = 0; i < kReplayedEntries; ++i) {
        reg::JournalEntry entry;
        const reg::Record& other = all[anyRecord(random)];
        switch (i % 5) {
            case 0:
            case 1:
                entry.record = other;
                entry.record.ID = counter++;
                break;
            case 2:
            case 3:
                entry.record = other;
                entry.record.Titel = "geändert " + std::to_string(i);
                break;
            default:
                entry.kind = reg::JournalEntryKind::Deleted;
                entry.record.ID = other.ID;
        }
        entry.autoIncValue = counter;
        bytes += reg::EncodeJournalEntry(entry);
    }
    return bytes;
}

// What taking the changes back costs after the file is open: reading the journal, replaying it
// onto the register's records and opening the result.
void ReplayOurs(benchmark::State& state, int records) {
    reg::Register cds1(GermanLocale());
    cds1.Open(Image(records));
    const std::string journal = SessionJournal(records);
    for (auto _ : state) {
        const std::optional<reg::JournalContent> content = reg::DecodeJournal(journal);
        cds1.Open(reg::ReplayJournal({Image(records).records, Image(records).autoIncValue}, content->entries));
        benchmark::DoNotOptimize(cds1.RecordCount());
    }
    state.counters["entries"] = kReplayedEntries;
}

// What each open and save adds: the identity of the file the journal starts from, its content
// read again and hashed.
void IdentifyOurs(benchmark::State& state, int records) {
    const std::string& path = RegisterFile(records, FileEncoding::Utf8);
    for (auto _ : state) {
        benchmark::DoNotOptimize(platform::ReadFileVersion(path));
    }
    state.counters["bytes"] = static_cast<double>(FileSize(path));
}

void RegisterAll() {
    for (const int n : BenchSizes()) {
        Add("Journal.Append", "Ours", n, [n](benchmark::State& s) { AppendOurs(s, n); });
        Add("Journal.Append", "WriteFdatasync", n, [n](benchmark::State& s) { AppendPeer(s, n); });
        Add("Journal.Replay", "Ours", n, [n](benchmark::State& s) { ReplayOurs(s, n); });
        Add("Journal.Identify", "Ours", n, [n](benchmark::State& s) { IdentifyOurs(s, n); });
    }
}

}  // namespace
}  // namespace bench

int main(int argc, char** argv) {
    bench::RegisterAll();
    return bench::RunBenchmarkMain(argc, argv);
}
