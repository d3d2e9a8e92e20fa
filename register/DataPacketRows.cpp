#include "register/DataPacketRows.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

#include "platform/MemoryPages.h"
#include "platform/TextScan.h"
#include "platform/Utf8.h"
#include "platform/XmlCharacters.h"
#include "register/DataPacketFields.h"
#include "register/DataPacketForm.h"
#include "register/DataPacketValues.h"
#include "register/TextArena.h"

namespace reg::datapacket {

namespace {

constexpr std::size_t kId = IndexOf(Field::ID);
constexpr std::size_t kDatum = IndexOf(Field::Datum);

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

bool IsNameStart(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == ':';
}

bool IsNameChar(char c) {
    return IsNameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.';
}

// Reads rows in one of two passes: the check, which makes no record, or the making of the records
// of rows that passed it.
class RowScanner {
public:
    RowScanner(const char* begin, const char* end) : FP(begin), FEnd(end) {}

    bool Check(PlainRowsCheck& check);
    void Make(std::span<Record> records, char* released, TextArenaBuilder& texts);

private:
    // `record` is null in the check, which also takes `check`.
    bool ReadRow(Record* record, PlainRowsCheck* check, bool& isRecord);
    // Without `keep` the value is only checked; FValue is then of no use.
    bool ReadValue(char quote, bool keep);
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
    std::string FScratch;                // a text that had to change to be kept
    TextArenaBuilder* FTexts = nullptr;  // while making records
};

bool RowScanner::Check(PlainRowsCheck& check) {
    for (;;) {
        SkipBlanks();
        if (FP == FEnd) {
            return true;
        }
        bool isRecord = false;
        if (!ReadRow(nullptr, &check, isRecord)) {
            return false;
        }
        check.recordCount += isRecord ? 1 : 0;
    }
}

void RowScanner::Make(std::span<Record> records, char* released, TextArenaBuilder& texts) {
    FTexts = &texts;
    // Pages are given back a megabyte at a time: each time costs a call and a flush of the
    // cores' address caches.
    constexpr std::ptrdiff_t kReleaseStep = 1 << 20;
    auto next = records.begin();
    Record spare;  // for a row that is no record after the last record
    for (;;) {
        SkipBlanks();
        if (FP - released >= kReleaseStep || FP == FEnd) {
            char* const upTo = released + (FP - released);
            platform::ReleasePages(released, upTo);
            released = upTo;
        }
        if (FP == FEnd) {
            return;
        }
        Record& record = next != records.end() ? *next : spare;
        bool isRecord = false;
        ReadRow(&record, nullptr, isRecord);
        if (isRecord) {
            ++next;
        } else {
            record = Record();
        }
    }
}

bool RowScanner::ReadRow(Record* record, PlainRowsCheck* check, bool& isRecord) {
    if (FEnd - FP < 4 || std::memcmp(FP, "<ROW", 4) != 0) {
        return false;
    }
    FP += 4;
    std::array<bool, kFieldCount> seen{};
    bool seenState = false;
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
        const std::optional<std::size_t> field = FieldByAttributeName(attribute);
        const bool isRowState = attribute == "RowState";
        // An attribute of no field is refused, as is RowState twice.
        if ((!field && !isRowState) || (isRowState && std::exchange(seenState, true))) {
            return false;
        }
        if (!ReadValue(quote, isRowState || (field && (record || *field == kId || *field == kDatum)))) {
            return false;
        }
        if (isRowState) {
            long long value = 0;
            if (ParseInteger(FValue, value) != NumberFault::None || value < 0) {
                return false;
            }
            state = static_cast<unsigned long long>(value);
        } else if (field) {
            if (seen[*field]) {
                return false;
            }
            seen[*field] = true;
            if (*field == kId) {
                id = FValue;
                continue;
            }
            if (*field == kDatum) {
                datum = FValue;
                continue;
            }
            if (!record) {
                continue;
            }
            if (const auto member = TextMember(kAllFields[*field])) {
                const char* const value = FValue.c_str();
                FTexts->Put(record->*member, kAllFields[*field], ReadText(value, value + FValue.size() + 1, FScratch));
            }
        }
    }

    // Rows that are no record are checked all the same, as the reader does.
    std::int32_t rowId = 0;
    if (seen[kId]) {
        long long value = 0;
        if (ParseInteger(id, value) != NumberFault::None || value < 0 || value > kMaxId) {
            return false;
        }
        rowId = static_cast<std::int32_t>(value);
    }
    std::optional<platform::Date> date;
    if (!datum.empty()) {
        date = ParseDate(datum);
        if (!date) {
            return false;
        }
    }
    isRecord = (state & kNoRecordStates) == 0;
    if (isRecord && !seen[kId]) {
        return false;
    }
    if (check) {
        check->highestId = std::max<long long>(check->highestId, rowId);
        if (isRecord) {
            check->ids.push_back(rowId);
        }
    }
    if (record && isRecord) {
        record->ID = rowId;
        record->Datum = date;
    }
    return true;
}

bool RowScanner::ReadValue(char quote, bool keep) {
    FValue.clear();
    for (;;) {
        const char* const run = FP;
        FP = platform::FindStop<platform::ValueStops>(FP, FEnd);
        if (keep) {
            FValue.append(run, static_cast<std::size_t>(FP - run));
        }
        if (FP == FEnd) {
            return false;
        }
        const char c = *FP;
        if (c == quote) {
            ++FP;
            return true;
        }
        switch (c) {
            case '&':
                if (!ReadReference()) {
                    return false;
                }
                continue;
            case '\r':
                FValue += ' ';
                if (FEnd - FP >= 2 && FP[1] == '\n') {
                    ++FP;
                }
                break;
            case '\t':
            case '\n':
                FValue += ' ';
                break;
            case '<':
            case '\0':
                return false;
            default:  // the other quote and the other controls
                FValue += c;
                break;
        }
        ++FP;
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
    const std::optional<platform::CharacterReference> reference = platform::ReadCharacterReference(rest);
    if (!reference || !platform::IsXmlCharacter(reference->value)) {
        return false;
    }
    platform::AppendUtf8(FValue, reference->value);
    FP += reference->length;
    return true;
}

}  // namespace

std::optional<PlainRowsCheck> CheckPlainRows(std::string_view rows) {
    PlainRowsCheck check;
    RowScanner scanner(rows.data(), rows.data() + rows.size());
    if (!scanner.Check(check)) {
        return std::nullopt;
    }
    return check;
}

void MakePlainRecords(std::span<char> rows, std::span<Record> records) {
    // The texts come to fewer bytes than the rows; the block's pages beyond them are never used.
    TextArenaBuilder texts(rows.size());
    RowScanner(rows.data(), rows.data() + rows.size()).Make(records, rows.data(), texts);
    texts.Finish(records);
}

}  // namespace reg::datapacket
