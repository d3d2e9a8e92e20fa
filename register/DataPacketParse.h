#pragma once

// The whole parse of a register file, in one tree: the reference for every result and every
// error. The reading in pieces (DataPacketReader.cpp) takes its text from it and falls back on it.

#include <pugixml.hpp>

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ByteBuffer.h"
#include "register/FieldTable.h"
#include "register/Record.h"

namespace reg::datapacket {

// Fibonacci hashing: the top bits of the product spread neighbouring IDs.
inline std::uint32_t IdHash(std::int32_t id) {
    constexpr std::uint64_t kGoldenRatio = 0x9E3779B97F4A7C15u;
    return static_cast<std::uint32_t>((static_cast<std::uint64_t>(static_cast<std::uint32_t>(id)) * kGoldenRatio) >>
                                      32);
}

// The fault of a text that does not begin with markup.
inline constexpr std::string_view kNotXml = "it is not XML";

class PacketParse {
public:
    PacketParse(platform::ByteBuffer bytes, const std::string& fileName, const std::string& registerName)
        : FBytes(std::move(bytes)), FFileName(fileName), FRegisterName(registerName) {}

    // The file's text as the UTF-8 that is parsed, where Read parses it; once, before Read.
    // Throws the not-a-register error for an empty file.
    std::span<char> TakeText();
    // The whole file in one parse.
    RegisterImage Read();
    // The frame's lowest counter, for the frame of a file whose ROWDATA start tag stands at
    // `rowDataAt` and holds the rows; nullopt where the frame is not that or has a CHANGE_LOG, whose
    // links need the rows in one list. Throws what the whole file's parse would throw for the frame.
    // The bytes are the frame's UTF-8 text, taken as they are.
    std::optional<long long> ReadFrame(std::size_t rowDataAt);

private:
    // One ROW as it stands: its attribute values (nullptr where it lacks one), which point into
    // the parsed buffer, and its RowState.
    struct Row {
        std::array<const char*, kFieldCount> values{};
        const char* element = nullptr;
        unsigned long long state = 0;
    };
    // Parses the text and checks what every read checks first: the field definitions and that
    // there is a ROWDATA section.
    struct Frame {
        pugi::xml_node metadata;
        pugi::xml_node rowData;
    };
    Frame ParseFrame();
    void IndexLines();
    void Parse();
    pugi::xml_node Root() const;
    pugi::xml_node RequiredChild(pugi::xml_node parent, const char* name) const;
    // DATAPACKET holds nothing but one METADATA and then one ROWDATA.
    void CheckPacketChildren(pugi::xml_node root) const;
    std::vector<Row> CollectRows(pugi::xml_node rowData) const;
    void ApplyChangeLog(const char* changeLog, std::vector<Row>& rows) const;
    RegisterImage BuildImage(const char* autoIncValue, const std::vector<Row>& rows) const;
    std::int32_t Counter(const char* autoIncValue, long long highestId) const;
    std::int32_t ReadId(const char* value) const;
    static const Row& RecordRow(const std::vector<Row>& rows, std::size_t index);

    [[noreturn]] void Fail(const std::string& fault) const;
    // `where` points into the parsed buffer; the fault is told with its line.
    [[noreturn]] void FailAt(const char* where, const std::string& fault) const;
    // Content that no register file has: the reader would not keep it at the next save.
    [[noreturn]] void FailForeign(const char* where, const std::string& what) const;
    // An element by its name, or text; `place` says where it stands.
    [[noreturn]] void FailForeignNode(pugi::xml_node node, const std::string& place) const;
    std::size_t LineAt(std::size_t offset) const;
    std::size_t LineOf(const char* where) const;

    std::string_view Text() const { return {FText.data(), FText.size()}; }

    platform::ByteBuffer FBytes;  // the file; for UTF-8 also the text that is parsed
    const std::string& FFileName;
    const std::string& FRegisterName;
    std::string FConverted;  // the text of a UTF-16 file or of another declared encoding
    // The UTF-8 text without byte-order mark, parsed in place: pugixml ends every name and value
    // with a zero byte there and shortens values where it resolves references, so the strings
    // stay where they stood in the file.
    std::span<char> FText;
    pugi::xml_document FDocument;
    // Where the text's line breaks stood before the parse overwrote some of them, for the line
    // numbers of errors; a text that is mostly line breaks is kept whole instead.
    std::vector<std::size_t> FLineBreaks;
    std::optional<std::string> FPristine;
};

}  // namespace reg::datapacket
