#include "register/DataPacketRows.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/Utf8.h"
#include "register/DataPacketFields.h"
#include "register/DataPacketForm.h"
#include "register/DataPacketValues.h"

namespace reg::datapacket {

namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

bool IsNameStart(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == ':';
}

bool IsNameChar(char c) {
    return IsNameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.';
}

// Bytes that end a plain run of an attribute value: the quotes, a reference, a blank the parser
// turns into a space, and what has no place there.
constexpr std::array<bool, 256> kValueStops = [] {
    std::array<bool, 256> stops{};
    for (const unsigned char c : {'"', '\'', '&', '<', '\0', '\t', '\r', '\n'}) {
        stops[c] = true;
    }
    return stops;
}();

// Whether XML can hold the character (as the reader's reference check has it).
bool IsXmlCharacter(std::uint32_t c) {
    return c == '\t' || c == '\n' || c == '\r' || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
           (c >= 0x10000 && c <= 0x10FFFF);
}

// Readies this thread's allocator for about `bytes` of texts in a few steps. A thread's malloc
// arena grows its heap one request at a time, each growth a call into the kernel that holds the
// process's memory map locked: the records of a piece would take thousands, and the cores would
// mostly wait for each other. Blocks taken and given back leave the heap grown; a small block
// taken after them keeps their room from being handed back to the system before the texts
// fill it.
class AllocatorReserve {
public:
    explicit AllocatorReserve(std::size_t bytes) {
        // Below the size from which malloc maps each block on its own.
        constexpr std::size_t kBlock = 96 * 1024;
        std::vector<void*> blocks;
        blocks.reserve(bytes / kBlock + 1);
        for (std::size_t taken = 0; taken < bytes; taken += kBlock) {
            void* const block = std::malloc(kBlock);
            if (!block) {
                break;
            }
            blocks.push_back(block);
        }
        FPin = std::malloc(1);
        for (void* const block : blocks) {
            std::free(block);
        }
    }
    ~AllocatorReserve() { std::free(FPin); }
    AllocatorReserve(const AllocatorReserve&) = delete;
    AllocatorReserve& operator=(const AllocatorReserve&) = delete;

private:
    void* FPin = nullptr;
};

class RowScanner {
public:
    RowScanner(const char* begin, const char* end) : FP(begin), FEnd(end) {}

    bool Read(PlainRows& out);

private:
    bool ReadRow(PlainRows& out);
    bool ReadValue(char quote);
    bool ReadReference();
    void SkipBlanks() {
        while (FP < FEnd && IsBlank(*FP)) {
            ++FP;
        }
    }

    const char* FP;
    const char* const FEnd;
    // The value as the parser leaves it: blanks made spaces (CR LF one), references resolved.
    std::string FValue;
};

bool RowScanner::Read(PlainRows& out) {
    // One record per "<ROW" at most: the vector is allocated once.
    std::size_t rows = 0;
    const std::string_view text(FP, static_cast<std::size_t>(FEnd - FP));
    for (std::size_t at = text.find("<ROW"); at != std::string_view::npos; at = text.find("<ROW", at + 4)) {
        ++rows;
    }
    out.records.reserve(rows);
    for (;;) {
        SkipBlanks();
        if (FP == FEnd) {
            return true;
        }
        if (!ReadRow(out)) {
            return false;
        }
    }
}

bool RowScanner::ReadRow(PlainRows& out) {
    if (FEnd - FP < 4 || std::memcmp(FP, "<ROW", 4) != 0) {
        return false;
    }
    FP += 4;
    Record& record = out.records.emplace_back();
    std::array<bool, kFieldCount> seen{};
    std::string id;
    std::string datum;
    unsigned long long state = 0;
    for (;;) {
        const char* const before = FP;
        SkipBlanks();
        if (FP == FEnd) {
            return false;
        }
        if (*FP == '/') {
            if (FEnd - FP < 2 || FP[1] != '>') {
                return false;
            }
            FP += 2;
            break;
        }
        // An attribute follows a blank; this also turns away "<ROWS" and "<ROW>".
        if (FP == before || !IsNameStart(*FP)) {
            return false;
        }
        const char* const name = FP;
        while (FP < FEnd && IsNameChar(*FP)) {
            ++FP;
        }
        const std::string_view attribute(name, static_cast<std::size_t>(FP - name));
        SkipBlanks();
        if (FP == FEnd || *FP != '=') {
            return false;
        }
        ++FP;
        SkipBlanks();
        if (FP == FEnd || (*FP != '"' && *FP != '\'')) {
            return false;
        }
        const char quote = *FP++;
        if (!ReadValue(quote)) {
            return false;
        }
        if (attribute == "RowState") {
            long long value = 0;
            if (ParseInteger(FValue, value) != NumberFault::None || value < 0) {
                return false;
            }
            state = static_cast<unsigned long long>(value);
        } else if (const std::optional<std::size_t> field = FieldByAttributeName(attribute)) {
            if (seen[*field]) {
                return false;
            }
            seen[*field] = true;
            const char* const value = FValue.c_str();
            const char* const limit = value + FValue.size() + 1;
            switch (*field) {
                case kId:
                    id = FValue;
                    break;
                case kDatum:
                    datum = FValue;
                    break;
                case kSpeziell:
                    AssignText(record.Speziell, value, limit);
                    break;
                case kTitel:
                    AssignText(record.Titel, value, limit);
                    break;
                case kStichworte:
                    AssignText(record.Stichworte, value, limit);
                    break;
                case kBeschreibung:
                    AssignText(record.Beschreibung, value, limit);
                    break;
                default:
                    return false;
            }
        }
    }

    // Rows that are no record are checked all the same, as the reader does.
    if (seen[kId]) {
        long long value = 0;
        if (ParseInteger(id, value) != NumberFault::None || value < 0 || value > kMaxId) {
            return false;
        }
        record.ID = static_cast<std::int32_t>(value);
        out.highestId = std::max(out.highestId, value);
    }
    if (!datum.empty()) {
        record.Datum = ParseDate(datum);
        if (!record.Datum) {
            return false;
        }
    }
    if ((state & kNoRecordStates) != 0) {
        out.records.pop_back();
        return true;
    }
    return seen[kId];
}

bool RowScanner::ReadValue(char quote) {
    FValue.clear();
    for (;;) {
        const char* const run = FP;
        while (FP < FEnd && !kValueStops[static_cast<unsigned char>(*FP)]) {
            ++FP;
        }
        FValue.append(run, static_cast<std::size_t>(FP - run));
        if (FP == FEnd) {
            return false;
        }
        const char c = *FP;
        if (c == quote) {
            ++FP;
            return true;
        }
        switch (c) {
            case '"':
            case '\'':
                FValue += c;
                ++FP;
                break;
            case '&':
                if (!ReadReference()) {
                    return false;
                }
                break;
            case '\r':
                FValue += ' ';
                ++FP;
                if (FP < FEnd && *FP == '\n') {
                    ++FP;
                }
                break;
            case '\t':
            case '\n':
                FValue += ' ';
                ++FP;
                break;
            default:  // '<' and the zero byte
                return false;
        }
    }
}

bool RowScanner::ReadReference() {
    static constexpr std::pair<std::string_view, char> kEntities[] = {
        {"&lt;", '<'}, {"&gt;", '>'}, {"&amp;", '&'}, {"&apos;", '\''}, {"&quot;", '"'}};
    const std::string_view rest(FP, static_cast<std::size_t>(FEnd - FP));
    for (const auto& [entity, character] : kEntities) {
        if (rest.starts_with(entity)) {
            FValue += character;
            FP += entity.size();
            return true;
        }
    }
    if (!rest.starts_with("&#")) {
        return false;
    }
    const bool hex = rest.size() > 2 && rest[2] == 'x';
    std::size_t i = hex ? 3 : 2;
    const std::size_t digits = i;
    std::uint32_t value = 0;
    for (; i < rest.size() && i - digits < 8; ++i) {
        const char c = rest[i];
        if (c >= '0' && c <= '9') {
            value = value * (hex ? 16 : 10) + static_cast<std::uint32_t>(c - '0');
        } else if (hex && ((c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'))) {
            value = value * 16 + static_cast<std::uint32_t>((c | 0x20) - 'a' + 10);
        } else {
            break;
        }
    }
    if (i == digits || i == rest.size() || rest[i] != ';' || !IsXmlCharacter(value)) {
        return false;
    }
    platform::AppendUtf8(FValue, value);
    FP += i + 1;
    return true;
}

}  // namespace

std::optional<PlainRows> ReadPlainRows(std::string_view rows) {
    PlainRows out;
    const AllocatorReserve reserve(rows.size());
    RowScanner scanner(rows.data(), rows.data() + rows.size());
    if (!scanner.Read(out)) {
        return std::nullopt;
    }
    return out;
}

}  // namespace reg::datapacket
