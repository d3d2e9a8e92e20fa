/*
 * Turns a journal's header and entries into bytes and back. The two encoders fill a Writer with a
 * payload and wrap it in a frame of length, checksum and payload; DecodeJournal walks the frames
 * from the front and takes each payload apart with a Reader. A payload carries no field names or
 * widths, so each write needs a read of the same type at the same place. Damage is told by return
 * values, and reading ends at the first frame that doesn't fit.
 */
#include "register/JournalFormat.h"

#include <cstring>
#include <type_traits>

namespace reg {

namespace {

// A journal never leaves the machine that wrote it, so numbers are kept in its byte order.
constexpr std::string_view kMagic = "KOLVJRN1";
// The length and the checksum lie side by side without padding: 4 + 8 = 12 bytes.
constexpr std::size_t kFrameHead = sizeof(std::uint32_t) + sizeof(std::uint64_t);
constexpr char kHeaderKind = 'H';
// Far above any entry a command writes; a length beyond it is damage, not a record.
constexpr std::uint32_t kLargestPayload = 1U << 30;

class Writer {
public:
    // The argument's type alone decides how many bytes are written, so changing the type at a call
    // changes the format.
    template <class Number>
    void Put(Number value) {
        static_assert(std::is_arithmetic_v<Number>);
        FBytes.append(reinterpret_cast<const char*>(&value), sizeof value);
    }
    void PutText(std::string_view text) {
        Put(static_cast<std::uint32_t>(text.size()));
        FBytes.append(text);
    }
    // The payload written so far as one frame.
    std::string Frame() const {
        std::string frame;
        const auto length = static_cast<std::uint32_t>(FBytes.size());
        const std::uint64_t checksum = platform::ContentHash(FBytes);
        frame.append(reinterpret_cast<const char*>(&length), sizeof length);
        frame.append(reinterpret_cast<const char*>(&checksum), sizeof checksum);
        frame += FBytes;
        return frame;
    }

private:
    std::string FBytes;
};

// Takes values off the front of a view. It owns no bytes, so they must outlive it.
class Reader {
public:
    explicit Reader(std::string_view bytes) : FBytes(bytes) {}
    template <class Number>
    bool Get(Number& value) {
        if (FBytes.size() < sizeof value) {
            return false;
        }
        std::memcpy(&value, FBytes.data(), sizeof value);
        FBytes.remove_prefix(sizeof value);
        return true;
    }
    // A length beyond what is left is refused before any text is copied. By then the length itself
    // is consumed, so after a failure the rest can't be read sensibly.
    bool GetText(std::string& text) {
        std::uint32_t length = 0;
        if (!Get(length) || FBytes.size() < length) {
            return false;
        }
        text.assign(FBytes.substr(0, length));
        FBytes.remove_prefix(length);
        return true;
    }
    bool AtEnd() const { return FBytes.empty(); }

private:
    std::string_view FBytes;
};

void PutField(Writer& out, std::int32_t value) {
    out.Put(value);
}
void PutField(Writer& out, const std::optional<platform::Date>& value) {
    out.Put(static_cast<std::uint8_t>(value.has_value()));
    if (value) {
        out.Put(value->Serial());
    }
}
// The leading byte keeps "no value" apart from the empty text: the first is the single byte 0, the
// second a 1 followed by a length of 0, five bytes in all.
void PutField(Writer& out, const TextValue& value) {
    out.Put(static_cast<std::uint8_t>(value.has_value()));
    if (value) {
        out.PutText(*value);
    }
}

bool GetField(Reader& in, std::int32_t& value) {
    return in.Get(value);
}
bool GetField(Reader& in, std::optional<platform::Date>& value) {
    std::uint8_t present = 0;
    std::int32_t serial = 0;
    // A presence byte other than 0 or 1 counts as damage; the serial is read only after a 1, as
    // PutField wrote it.
    if (!in.Get(present) || present > 1 || (present == 1 && !in.Get(serial))) {
        return false;
    }
    value = present == 1 ? std::optional(platform::Date::FromSerial(serial)) : std::nullopt;
    return true;
}
bool GetField(Reader& in, TextValue& value) {
    std::uint8_t present = 0;
    std::string text;
    if (!in.Get(present) || present > 1 || (present == 1 && !in.GetText(text))) {
        return false;
    }
    value = present == 1 ? TextValue(text) : TextValue(std::nullopt);
    return true;
}

void PutVersion(Writer& out, const platform::FileVersion& version) {
    // Without an identity, default values fill its place, so the layout stays the same and
    // GetVersion can read every number before it drops them.
    const platform::FileIdentity identity = version.identity.value_or(platform::FileIdentity{});
    out.Put(static_cast<std::uint8_t>(version.identity.has_value()));
    out.Put(identity.device);
    out.Put(identity.inode);
    out.Put(identity.size);
    out.Put(identity.modifiedSeconds);
    out.Put(identity.modifiedNanoseconds);
    out.Put(version.contentHash);
}

bool GetVersion(Reader& in, platform::FileVersion& version) {
    std::uint8_t exists = 0;
    platform::FileIdentity identity;
    const bool read = in.Get(exists) && exists <= 1 && in.Get(identity.device) && in.Get(identity.inode) &&
                      in.Get(identity.size) && in.Get(identity.modifiedSeconds) &&
                      in.Get(identity.modifiedNanoseconds) && in.Get(version.contentHash);
    version.identity = exists == 1 ? std::optional(identity) : std::nullopt;
    return read;
}

// The payload of the frame at the start of `bytes`, when the frame is whole and its checksum fits.
std::optional<std::string_view> NextFrame(std::string_view bytes) {
    // Must come first: the subtraction further down is unsigned and would wrap around for fewer
    // than 12 bytes.
    if (bytes.size() < kFrameHead) {
        return std::nullopt;
    }
    std::uint32_t length = 0;
    std::uint64_t checksum = 0;
    // Copied out because a frame may start at any offset, aligned for these types or not.
    std::memcpy(&length, bytes.data(), sizeof length);
    std::memcpy(&checksum, bytes.data() + sizeof length, sizeof checksum);
    // With 20 bytes left, 8 can be payload, so a length of 9 means a frame cut off.
    if (length > kLargestPayload || bytes.size() - kFrameHead < length) {
        return std::nullopt;
    }
    const std::string_view payload = bytes.substr(kFrameHead, length);
    if (platform::ContentHash(payload) != checksum) {
        return std::nullopt;
    }
    return payload;
}

bool DecodeEntry(std::string_view payload, JournalEntry& entry) {
    Reader in(payload);
    char kind = 0;
    if (!in.Get(kind) || !in.Get(entry.timeNs) || !in.Get(entry.autoIncValue)) {
        return false;
    }
    bool read = false;
    switch (kind) {
        case static_cast<char>(JournalEntryKind::Stored):
            read = true;
            // Fields come in the order ForEachField visits them, the same as in encoding. After
            // the first failure, the remaining fields are skipped.
            ForEachField(entry.record, [&](Field, auto& member) { read = read && GetField(in, member); });
            break;
        case static_cast<char>(JournalEntryKind::Deleted):
            read = in.Get(entry.record.ID);
            break;
        case static_cast<char>(JournalEntryKind::CopyNote):
            read = in.GetText(entry.copyPath);
            break;
        default:
            return false;
    }
    entry.kind = static_cast<JournalEntryKind>(kind);
    // Bytes left over mean that the payload was not laid out as this kind, so the entry is
    // refused.
    return read && in.AtEnd();
}

}  // namespace

std::string EncodeJournalHeader(const JournalHeader& header) {
    Writer out;
    out.Put(kHeaderKind);
    out.PutText(header.fileName);
    PutVersion(out, header.version);
    return std::string(kMagic) + out.Frame();
}

std::string EncodeJournalEntry(const JournalEntry& entry) {
    Writer out;
    out.Put(static_cast<char>(entry.kind));
    out.Put(entry.timeNs);
    out.Put(entry.autoIncValue);
    switch (entry.kind) {
        case JournalEntryKind::Stored:
            ForEachField(entry.record, [&](Field, const auto& member) { PutField(out, member); });
            break;
        case JournalEntryKind::Deleted:
            out.Put(entry.record.ID);
            break;
        case JournalEntryKind::CopyNote:
            // For the path "/a" the payload is 1 + 8 + 4 + 4 + 2 = 19 bytes, and its frame 31.
            out.PutText(entry.copyPath);
            break;
    }
    return out.Frame();
}

std::optional<JournalContent> DecodeJournal(std::string_view bytes) {
    if (!bytes.starts_with(kMagic)) {
        return std::nullopt;
    }
    std::size_t at = kMagic.size();
    const std::optional<std::string_view> headerPayload = NextFrame(bytes.substr(at));
    if (!headerPayload) {
        return std::nullopt;
    }
    JournalContent content;
    Reader header(*headerPayload);
    char kind = 0;
    // The kind byte keeps an entry's frame from being taken for a header.
    if (!header.Get(kind) || kind != kHeaderKind || !header.GetText(content.header.fileName) ||
        !GetVersion(header, content.header.version) || !header.AtEnd()) {
        return std::nullopt;
    }
    at += kFrameHead + headerPayload->size();
    content.wholeLength = at;
    // At the end of the bytes the rest is empty, so NextFrame gives nullopt and the loop ends as
    // it does at a torn frame.
    while (const std::optional<std::string_view> payload = NextFrame(bytes.substr(at))) {
        JournalEntry entry;
        // An entry that fails here ends the reading although its checksum fits; wholeLength stays
        // before it, and FindLeftJournals cuts the file there.
        if (!DecodeEntry(*payload, entry)) {
            break;
        }
        content.entries.push_back(std::move(entry));
        at += kFrameHead + payload->size();
        content.wholeLength = at;
    }
    return content;
}

}  // namespace reg
