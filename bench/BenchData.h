#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/RegisterGenerator.h"
#include "platform/LocaleServices.h"
#include "register/Record.h"
#include "register/Register.h"

namespace bench {

// German conventions, as the program's users have them.
const platform::LocaleServices& GermanLocale();

// The folder benchmark files go to: $KOLVARO_BENCH_DIR, else a fresh folder under the system's
// temporary folder that is removed when the program ends.
const std::string& BenchFolder();
std::string BenchFile(const std::string& name);

// The register sizes a run measures: the small, medium and large register, and the size that
// $KOLVARO_BENCH_RECORDS names when it is another one (300000, 1000000, ...).
std::vector<int> BenchSizes();

// The generated register of a size, made on first use and kept for the whole run.
const reg::RegisterImage& Image(int records);
// Its register file in the given form, written on first use.
const std::string& RegisterFile(int records, FileEncoding encoding);
std::uintmax_t FileSize(const std::string& path);

// Runs one benchmark body; an exception marks the benchmark as failed (and the run's exit code)
// instead of ending the program, so one broken work does not hide the figures of the others.
void RunGuarded(benchmark::State& state, const std::function<void()>& body);
bool AnyBenchmarkFailed();

// Seconds of a steady clock, for manually timed iterations.
double Now();

// A whole benchmark program: Google Benchmark's flags, then 0 or 1 by AnyBenchmarkFailed.
int RunBenchmarkMain(int argc, char** argv);

}  // namespace bench
