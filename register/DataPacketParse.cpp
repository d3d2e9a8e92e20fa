#include "register/DataPacketParse.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/HashIndex.h"
#include "platform/Utf8.h"
#include "register/DataPacketEncoding.h"
#include "register/DataPacketFields.h"
#include "register/DataPacketRows.h"
#include "register/DataPacketValues.h"
#include "register/RegisterError.h"
#include "register/RegisterRoot.h"
#include "register/TextArena.h"

namespace reg::datapacket {

namespace {

constexpr std::size_t kId = IndexOf(Field::ID);
constexpr std::size_t kDatum = IndexOf(Field::Datum);

constexpr long long kChangedVersion = 8;

// What the errors say of content that the reader does not know.
constexpr std::string_view kForeign = ", which register files never have";

std::string_view ParseFault(pugi::xml_parse_status status) {
    switch (status) {
        case pugi::status_unrecognized_tag:
            return "a tag of unknown form";
        case pugi::status_bad_pi:
            return "a broken declaration or processing instruction";
        case pugi::status_bad_comment:
            return "a broken comment";
        case pugi::status_bad_cdata:
            return "a broken CDATA section";
        case pugi::status_bad_doctype:
            return "a broken document type declaration";
        case pugi::status_bad_pcdata:
            return "broken text";
        case pugi::status_bad_start_element:
            return "a broken start tag";
        case pugi::status_bad_attribute:
            return "a broken attribute";
        case pugi::status_bad_end_element:
            return "a broken end tag";
        case pugi::status_end_element_mismatch:
            return "an end tag that does not match its start tag";
        case pugi::status_no_document_element:
            return "no element";
        default:
            return "something unreadable";
    }
}

}  // namespace

void PacketParse::Fail(const std::string& fault) const {
    throw NotARegisterError(FFileName, fault);
}

void PacketParse::FailAt(const char* where, const std::string& fault) const {
    Fail("line " + std::to_string(LineOf(where)) + ": " + fault);
}

std::size_t PacketParse::LineAt(std::size_t offset) const {
    if (FPristine) {
        const std::size_t end = std::min(offset, FPristine->size());
        return 1 + static_cast<std::size_t>(std::count(FPristine->begin(), FPristine->begin() + end, '\n'));
    }
    return 1 + static_cast<std::size_t>(std::lower_bound(FLineBreaks.begin(), FLineBreaks.end(), offset) -
                                        FLineBreaks.begin());
}

std::size_t PacketParse::LineOf(const char* where) const {
    const char* const begin = FText.data();
    const std::less<const char*> before;
    if (before(where, begin) || before(begin + FText.size(), where)) {
        return LineAt(0);
    }
    return LineAt(static_cast<std::size_t>(where - begin));
}

void PacketParse::IndexLines() {
    // The offsets take at most a quarter of the text's size (one per 32 bytes); a text with more
    // line breaks is copied whole instead, so a file of blank lines costs no more than itself.
    const std::size_t limit = FText.size() / 32;
    const char* const begin = FText.data();
    const char* const end = begin + FText.size();
    for (const char* p = begin; (p = static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p))));
         ++p) {
        if (FLineBreaks.size() == limit) {
            FLineBreaks = {};
            FPristine.emplace(Text());
            return;
        }
        FLineBreaks.push_back(static_cast<std::size_t>(p - begin));
    }
}

void PacketParse::Parse() {
    const std::string_view text = Text();
    const std::size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) {
        Fail("the file is empty");
    }
    if (text[first] != '<') {
        Fail(std::string(kNotXml));
    }

    // No document type declaration is ever processed: its entities could expand without bound
    // or name other files. It can only stand in the prolog, before the first element.
    for (std::size_t at = first; at != std::string_view::npos; at = text.find_first_not_of(" \t\r\n", at)) {
        const std::string_view rest = text.substr(at);
        std::size_t close = std::string_view::npos;
        if (rest.starts_with("<!DOCTYPE")) {
            FailForeign(text.data() + at, "a document type declaration (DOCTYPE)");
        } else if (rest.starts_with("<?")) {
            close = text.find("?>", at + 2);
            at = close == std::string_view::npos ? close : close + 2;
        } else if (rest.starts_with("<!--")) {
            close = text.find("-->", at + 4);
            at = close == std::string_view::npos ? close : close + 3;
        } else {
            break;
        }
    }

    // The parser would write such a reference into its value as a zero byte, a surrogate or worse.
    std::optional<std::pair<std::size_t, std::string>> unholdable;
    if (const std::optional<std::string_view> reference = FirstUnholdableReference(text)) {
        unholdable.emplace(static_cast<std::size_t>(reference->data() - text.data()), *reference);
    }

    // In place, so the buffer is the only copy of the text; pugixml itself knows only XML's own
    // entities and character references and never opens a file.
    const pugi::xml_parse_result result = FDocument.load_buffer_inplace(
        FText.data(), FText.size(), pugi::parse_default | pugi::parse_doctype, pugi::encoding_utf8);
    if (result.status == pugi::status_out_of_memory) {
        throw NotEnoughMemoryError(FFileName);
    }
    if (!result) {
        const auto offset = static_cast<std::size_t>(result.offset);
        // Elements still open at the end: the file was cut off.
        if (result.status == pugi::status_end_element_mismatch && offset + 1 >= FText.size()) {
            Fail("the file breaks off at line " + std::to_string(LineAt(FText.size())));
        }
        Fail("line " + std::to_string(LineAt(offset)) + ": the XML holds " + std::string(ParseFault(result.status)));
    }
    if (unholdable) {
        Fail("line " + std::to_string(LineAt(unholdable->first)) + ": the character reference " +
             Quoted(unholdable->second) + " names no character that XML can hold");
    }
}

pugi::xml_node PacketParse::Root() const {
    pugi::xml_node root;
    for (const pugi::xml_node node : FDocument.children()) {
        if (node.type() == pugi::node_doctype) {
            FailForeign(node.value(), "a document type declaration (DOCTYPE)");
        }
        if (node.type() == pugi::node_element) {
            if (root) {
                FailAt(node.name(), std::string("a second root element '") + node.name() + "'");
            }
            root = node;
        }
    }
    if (!IsRegisterRootElement(root.name())) {
        FailAt(root.name(), std::string("the root element is '") + root.name() + "', not DATAPACKET");
    }
    return root;
}

pugi::xml_node PacketParse::RequiredChild(pugi::xml_node parent, const char* name) const {
    const pugi::xml_node child = parent.child(name);
    if (!child) {
        FailAt(parent.name(), std::string(parent.name()) + " has no " + name);
    }
    return child;
}

void PacketParse::FailForeign(const char* where, const std::string& what) const {
    FailAt(where, what + std::string(kForeign));
}

void PacketParse::FailForeignNode(pugi::xml_node node, const std::string& place) const {
    if (node.type() == pugi::node_element) {
        FailForeign(node.name(), "an element " + Quoted(node.name()) + " " + place);
    }
    // Text is told by the line of its first letter; each line break before it stands in the
    // value as one.
    const char* const text = node.value();
    const std::size_t blanks = std::strspn(text, " \t\r\n");
    const auto breaks = static_cast<std::size_t>(std::count(text, text + blanks, '\n'));
    Fail("line " + std::to_string(LineOf(text) + breaks) + ": text " + place + std::string(kForeign));
}

void PacketParse::CheckPacketChildren(pugi::xml_node root) const {
    bool metadataSeen = false;
    bool rowDataSeen = false;
    for (const pugi::xml_node node : root.children()) {
        const std::string_view name = node.name();
        if (node.type() != pugi::node_element || (name != "METADATA" && name != "ROWDATA")) {
            FailForeignNode(node, "in DATAPACKET");
        }
        // Every file, ours and the older engine's, has one METADATA and then one ROWDATA; what
        // another section or one out of order holds would be read as nothing and lost at the next
        // save.
        if (name == "METADATA") {
            if (metadataSeen) {
                FailAt(node.name(), "a second METADATA section");
            }
            if (rowDataSeen) {
                FailAt(node.name(), "METADATA after the ROWDATA section");
            }
            metadataSeen = true;
        } else {
            if (rowDataSeen) {
                FailAt(node.name(), "a second ROWDATA section");
            }
            rowDataSeen = true;
        }
    }
}

std::vector<PacketParse::Row> PacketParse::CollectRows(pugi::xml_node rowData) const {
    if (const pugi::xml_attribute attribute = rowData.first_attribute()) {
        FailForeign(attribute.name(), "ROWDATA has an attribute " + Quoted(attribute.name()));
    }
    std::vector<Row> rows;
    for (const pugi::xml_node node : rowData.children()) {
        if (node.type() != pugi::node_element || std::strcmp(node.name(), "ROW") != 0) {
            FailForeignNode(node, "among the rows");
        }
        if (const pugi::xml_node inner = node.first_child()) {
            FailForeignNode(inner, "inside a row");
        }
        Row row;
        row.element = node.name();
        bool hasState = false;
        for (const pugi::xml_attribute attribute : node.attributes()) {
            const std::string_view name = attribute.name();
            if (name == "RowState") {
                if (hasState) {
                    FailAt(attribute.name(), "the row has RowState twice");
                }
                hasState = true;
                long long state = 0;
                if (ParseInteger(attribute.value(), state) != NumberFault::None || state < 0) {
                    FailAt(attribute.value(), "RowState " + Quoted(attribute.value()) + " is not a row state");
                }
                row.state = static_cast<unsigned long long>(state);
            } else if (const std::optional<std::size_t> field = FieldByAttributeName(name)) {
                if (row.values[*field]) {
                    FailAt(attribute.name(), "the row has " + std::string(name) + " twice");
                }
                row.values[*field] = attribute.value();
            } else {
                FailForeign(attribute.name(), "the row has an attribute " + Quoted(name));
            }
        }
        rows.push_back(row);
    }
    return rows;
}

// A changed version holds only what changed; CHANGE_LOG links it to the row it replaces
// ("new old 8", rows numbered from 1), from which it takes each field it lacks, along the chain.
void PacketParse::ApplyChangeLog(const char* changeLog, std::vector<Row>& rows) const {
    if (!changeLog) {
        return;
    }
    const char* const where = changeLog;
    const std::string_view text = where;
    std::vector<long long> numbers;
    for (std::size_t at = text.find_first_not_of(" \t\r\n"); at != std::string_view::npos;) {
        const std::size_t end = std::min(text.find_first_of(" \t\r\n", at), text.size());
        long long number = 0;
        if (ParseInteger(text.substr(at, end - at), number) != NumberFault::None) {
            FailAt(where, "CHANGE_LOG holds " + Quoted(text.substr(at, end - at)) + ", which is not a number");
        }
        numbers.push_back(number);
        at = text.find_first_not_of(" \t\r\n", end);
    }
    if (numbers.size() % 3 != 0) {
        FailAt(where, "CHANGE_LOG holds " + std::to_string(numbers.size()) + " numbers, not a list of triples");
    }

    const auto rowCount = static_cast<long long>(rows.size());
    // older[r] is the row that row r replaces, both counted from 1; 0 for none.
    std::vector<std::size_t> older(rows.size() + 1, 0);
    for (std::size_t i = 0; i < numbers.size(); i += 3) {
        const long long newer = numbers[i];
        const long long old = numbers[i + 1];
        // The old row may be 0 (none), as for an inserted row.
        const long long outside = newer < 1 || newer > rowCount ? newer : old < 0 || old > rowCount ? old : 0;
        if (outside != 0 || newer == 0) {
            FailAt(where, "CHANGE_LOG names row " + std::to_string(outside) + ", but the file has " +
                              std::to_string(rowCount) + (rowCount == 1 ? " row" : " rows"));
        }
        if ((numbers[i + 2] & kChangedVersion) == 0 || old == 0) {
            continue;
        }
        const auto newerRow = static_cast<std::size_t>(newer);
        if (older[newerRow] != 0 && older[newerRow] != static_cast<std::size_t>(old)) {
            FailAt(where, "CHANGE_LOG gives row " + std::to_string(newer) + " two older versions");
        }
        older[newerRow] = static_cast<std::size_t>(old);
    }

    // Each chain is walked once: rows on it are resolved from its far end back.
    enum : unsigned char { kOpen, kOnPath, kResolved };
    std::vector<unsigned char> marks(rows.size() + 1, kOpen);
    std::vector<std::size_t> path;
    for (std::size_t start = 1; start <= rows.size(); ++start) {
        path.clear();
        std::size_t row = start;
        while (marks[row] == kOpen && older[row] != 0) {
            marks[row] = kOnPath;
            path.push_back(row);
            row = older[row];
        }
        if (marks[row] == kOnPath) {
            FailAt(where, "CHANGE_LOG links row " + std::to_string(row) + " back to itself in a circle");
        }
        marks[row] = kResolved;
        for (auto it = path.rbegin(); it != path.rend(); ++it) {
            Row& newer = rows[*it - 1];
            const Row& old = rows[older[*it] - 1];
            for (std::size_t field = 0; field < kFieldCount; ++field) {
                if (!newer.values[field]) {
                    newer.values[field] = old.values[field];
                }
            }
            marks[*it] = kResolved;
        }
    }
}

std::int32_t PacketParse::ReadId(const char* value) const {
    long long id = 0;
    switch (ParseInteger(value, id)) {
        case NumberFault::NotANumber:
            FailAt(value, "ID " + Quoted(value) + " is not a number");
        case NumberFault::OutOfRange:
            FailAt(value, "ID " + Quoted(value) + " is out of range");
        case NumberFault::None:
            break;
    }
    if (id < 0) {
        FailAt(value, "ID " + Quoted(value) + " is negative");
    }
    if (id > kMaxId) {
        FailAt(value, "ID " + Quoted(value) + " is out of range");
    }
    return static_cast<std::int32_t>(id);
}

// The row that record `index` was made of: each row that is meant as a record makes one, in order.
const PacketParse::Row& PacketParse::RecordRow(const std::vector<Row>& rows, std::size_t index) {
    for (const Row& row : rows) {
        if ((row.state & kNoRecordStates) == 0 && index-- == 0) {
            return row;
        }
    }
    return rows.back();
}

RegisterImage PacketParse::BuildImage(const char* autoIncValue, const std::vector<Row>& rows) const {
    RegisterImage image;
    const auto recordCount = static_cast<std::size_t>(
        std::count_if(rows.begin(), rows.end(), [](const Row& row) { return (row.state & kNoRecordStates) == 0; }));
    image.records.reserve(RoomForRecords(recordCount));
    // The records by ID, to find a doubled one.
    platform::HashIndex ids(recordCount);
    long long highestId = 0;
    // The texts come to about as many bytes as the text they are parsed from.
    TextArenaBuilder texts(FText.size());
    std::string scratch;

    for (const Row& row : rows) {
        // Rows that are no record are checked all the same: a broken value breaks the file.
        std::optional<std::int32_t> id;
        if (row.values[kId]) {
            id = ReadId(row.values[kId]);
            highestId = std::max<long long>(highestId, *id);
        }
        std::optional<platform::Date> date;
        if (const char* value = row.values[kDatum]; value && *value != '\0') {
            date = ParseDate(value);
            if (!date) {
                FailAt(value, std::string(FieldName(Field::Datum)) + " " + Quoted(value) +
                                  " is not a date of the form yyyymmdd");
            }
        }
        if ((row.state & kNoRecordStates) != 0) {
            continue;
        }
        if (!id) {
            FailAt(row.element, "a row without ID");
        }
        const auto next = static_cast<std::uint32_t>(image.records.size());
        const std::uint32_t same = ids.FindOrAdd(
            IdHash(*id), [&](std::uint32_t index) { return image.records[index].ID == *id; }, [next] { return next; });
        if (same != next) {
            FailAt(row.values[kId], "ID " + std::to_string(*id) + " is already used in line " +
                                        std::to_string(LineOf(RecordRow(rows, same).values[kId])));
        }

        Record& record = image.records.emplace_back();
        record.ID = *id;
        record.Datum = date;
        const auto text = [this, &row, &texts, &scratch](TextValue& target, Field field) {
            const char* const value = row.values[IndexOf(field)];
            if (!value) {
                return;
            }
            // Parsed values stand in the text, so the scan may look ahead to its end; anything
            // else is scanned only as far as it reaches.
            const char* const limit = FText.data() + FText.size();
            const std::less<const char*> before;
            const bool inText = !before(value, FText.data()) && before(value, limit);
            texts.Put(target, field, ReadText(value, inText ? limit : value + std::strlen(value) + 1, scratch));
        };
        ForEachField(record, [&text](Field field, auto& member) {
            if constexpr (std::is_same_v<std::remove_cvref_t<decltype(member)>, TextValue>) {
                text(member, field);
            }
        });
    }
    texts.Finish(image.records);

    image.autoIncValue = Counter(autoIncValue, highestId);
    return image;
}

std::int32_t PacketParse::Counter(const char* autoIncValue, long long highestId) const {
    // The counter never falls to or below an ID the file holds, so no ID is given twice.
    long long counter = highestId + 1;
    if (autoIncValue) {
        long long value = 0;
        const NumberFault fault = ParseInteger(autoIncValue, value);
        if (fault == NumberFault::NotANumber) {
            FailAt(autoIncValue, "AUTOINCVALUE " + Quoted(autoIncValue) + " is not a number");
        }
        if (fault == NumberFault::OutOfRange || value > std::numeric_limits<std::int32_t>::max()) {
            FailAt(autoIncValue, "AUTOINCVALUE " + Quoted(autoIncValue) + " is out of range");
        }
        counter = std::max(counter, value);
    }
    return static_cast<std::int32_t>(counter);
}

std::span<char> PacketParse::TakeText() {
    if (FBytes.Size() == 0) {
        Fail("the file is empty");
    }
    FText = TakeUtf8Text(FBytes, FConverted, FFileName);
    return FText;
}

PacketParse::Frame PacketParse::ParseFrame() {
    IndexLines();
    Parse();
    const pugi::xml_node root = Root();
    CheckPacketChildren(root);
    const pugi::xml_node metadata = RequiredChild(root, "METADATA");
    CheckFieldDefinitions(RequiredChild(metadata, "FIELDS"), FRegisterName);
    return {.metadata = metadata, .rowData = RequiredChild(root, "ROWDATA")};
}

RegisterImage PacketParse::Read() {
    const auto [metadata, rowData] = ParseFrame();
    std::vector<Row> rows = CollectRows(rowData);
    const pugi::xml_node params = metadata.child("PARAMS");
    const auto value = [&params](const char* name) {
        const pugi::xml_attribute attribute = params.attribute(name);
        return attribute ? attribute.value() : nullptr;
    };
    const char* const changeLog = value("CHANGE_LOG");
    const char* const autoIncValue = value("AUTOINCVALUE");
    // Every value read from here on stands in the buffer, not in the tree: the tree goes before
    // the records are made, so both are never held at once.
    FDocument.reset();
    ApplyChangeLog(changeLog, rows);
    return BuildImage(autoIncValue, rows);
}

std::optional<long long> PacketParse::ReadFrame(std::size_t rowDataAt) {
    // The frame was cut from the file's text: it is UTF-8 already, whatever its declaration says.
    FText = {FBytes.Data(), FBytes.Size()};
    const auto [metadata, rowData] = ParseFrame();
    if (rowData.first_child() || rowData.name() != FText.data() + rowDataAt) {
        return std::nullopt;
    }
    const pugi::xml_node params = metadata.child("PARAMS");
    if (params.attribute("CHANGE_LOG")) {
        return std::nullopt;
    }
    const pugi::xml_attribute autoIncValue = params.attribute("AUTOINCVALUE");
    return Counter(autoIncValue ? autoIncValue.value() : nullptr, 0);
}

}  // namespace reg::datapacket
