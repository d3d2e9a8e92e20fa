#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "register/Record.h"

namespace bench {

inline constexpr std::uint64_t kDefaultSeed = 19850101;

// The register sizes the benchmarks measure.
inline constexpr int kSmallRegister = 1000;
inline constexpr int kMediumRegister = 10000;
inline constexpr int kLargeRegister = 100000;

// A register as decades of use leave it: about 300 categories spelled in several cases, a quarter
// general resolutions, dates over 40 years (some missing), titles of 10 to 50 characters, up to six
// keywords from a pool of 20,000 with stray blanks and case variants, descriptions of up to 2,000
// characters over several CR LF lines (about 1,000 bytes of text per record on average). The same
// count and seed give the same register on every machine.
reg::RegisterImage GenerateRegister(int recordCount, std::uint64_t seed = kDefaultSeed);

// Values the benchmarks filter by. Each occurs in every generated register of 1,000 records or
// more, is ASCII (so SQLite's NOCASE folds it like the register does) and is no prefix of a
// longer category.
struct Probes {
    std::string category;    // a category's main spelling
    std::string keyword;     // a keyword of the pool, as the filter command quotes it
    std::string searchText;  // a word that a few descriptions contain, in lower case
};
const Probes& GeneratorProbes();

// The keyword pool, index 0..kKeywordPoolSize-1, in its main spelling.
inline constexpr int kKeywordPoolSize = 20000;
std::string PoolKeyword(int index);

enum class FileEncoding { Utf8, Windows1252 };

// The register file's bytes. Windows1252 is the older form: the same document without encoding
// declaration, every character as one Windows-1252 byte.
std::string RegisterFileBytes(const reg::RegisterImage& image, FileEncoding encoding);

// UTF-8 to Windows-1252; throws std::invalid_argument for a character the code page lacks, so a
// generator change that would lose text is noticed.
std::string Utf8ToWindows1252(std::string_view utf8);

// Turns a UTF-8 data packet into the older form (see RegisterFileBytes).
std::string ToOlderDataPacket(std::string_view utf8Packet);

void WriteWholeFile(const std::string& path, std::string_view bytes);

}  // namespace bench
