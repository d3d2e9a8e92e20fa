#include "register/Register.h"

#include <algorithm>
#include <array>
#include <limits>
#include <new>
#include <numeric>
#include <optional>
#include <span>
#include <system_error>
#include <type_traits>
#include <utility>

#include "platform/AtomicFile.h"
#include "platform/ParallelChunks.h"
#include "platform/Prefetch.h"
#include "platform/ReadFile.h"
#include "platform/Utf8.h"
#include "register/DataPacket.h"
#include "register/FilterExpression.h"
#include "register/ValueIndex.h"

namespace reg {

namespace {

// Fewer records are filtered faster on one core than threads start.
constexpr std::size_t kRecordsPerThread = 8192;

// How far ahead of the record under test a filter asks for the texts it reads: records stored
// or edited since the load hold their texts in blocks of their own, and a large register's texts
// do not stay in the cache, so testing one record waits on memory unless its texts were asked
// for while the records before it were tested.
constexpr std::size_t kRecordsAhead = 16;

void PrefetchTexts(const Record& record, const std::vector<Field>& fields) {
    for (const Field field : fields) {
        if (const TextValue& value = record.*TextMember(field)) {
            platform::Prefetch((*value).data());
        }
    }
}

// The fields whose "=" filters are answered from an index: the category and date lists offer
// their values, so those filters are picked again and again on the same records. Titles and
// keywords are filtered by beginning or by pattern, which an index of whole values cannot answer.
bool Indexed(Field field) {
    return field == Field::Speziell || KindOf(field) == FieldKind::Date;
}

std::string FitToWidth(std::string_view text, int width) {
    return std::string(platform::FirstCharacters(text, static_cast<std::size_t>(width)));
}

}  // namespace

struct Register::Impl {
    RegisterImage image;
    // By field, made at the first filter that asks for it and dropped whenever the records
    // change (store, delete, open, close).
    std::array<std::unique_ptr<ValueIndex>, kFieldCount> indexes;
    // Indices into image.records of the records in view, ascending; position p is view[p - 1].
    std::vector<std::size_t> view;
    std::size_t current = 0;  // index into view; meaningless while the view is empty
    // FFilter parsed; held only while filtering is on (or set to be on while closed).
    std::optional<FilterExpression> expression;
    Record buffer;  // the open edit's values or the pending record
    bool written = false;
};

Register::Register(const platform::LocaleServices& locale, std::string name)
    : FLocale(locale), FName(std::move(name)), FImpl(std::make_unique<Impl>()) {}

Register::~Register() = default;

void Register::Fail(std::string_view text) const {
    throw RegisterError(FName + ": " + std::string(text));
}

void Register::CheckActive() const {
    if (FState == RegisterState::Closed) {
        Fail("Cannot perform this operation on a closed dataset");
    }
}

Field Register::FieldNamed(std::string_view fieldName) const {
    const std::optional<Field> field = FieldByName(fieldName);
    if (!field) {
        Fail("Field '" + std::string(fieldName) + "' not found");
    }
    return *field;
}

// --- view and position ---

int Register::RecordCount() const {
    CheckActive();
    return static_cast<int>(FImpl->view.size());
}

int Register::RecNo() const {
    CheckActive();
    if (FState == RegisterState::Inserting) {
        return -1;
    }
    return FImpl->view.empty() ? 0 : static_cast<int>(FImpl->current) + 1;
}

void Register::SetRecNo(int position) {
    CheckActive();
    LeaveEdit();
    if (position == RecNo()) {
        return;
    }
    // Any other position outside the view is ignored: the current record stays, no error.
    if (position >= 1 && position <= RecordCount()) {
        FImpl->current = static_cast<std::size_t>(position - 1);
    }
}

void Register::First() {
    CheckActive();
    LeaveEdit();
    FImpl->current = 0;
}

void Register::Last() {
    CheckActive();
    LeaveEdit();
    FImpl->current = FImpl->view.empty() ? 0 : FImpl->view.size() - 1;
}

void Register::Prior() {
    CheckActive();
    LeaveEdit();
    if (FImpl->current > 0) {
        --FImpl->current;
    }
}

void Register::Next() {
    CheckActive();
    LeaveEdit();
    if (FImpl->current + 1 < FImpl->view.size()) {
        ++FImpl->current;
    }
}

// --- editing ---

void Register::Append() {
    CheckActive();
    LeaveEdit();
    FImpl->buffer = Record();
    FImpl->written = false;
    FState = RegisterState::Inserting;
}

void Register::Edit() {
    CheckActive();
    if (FState != RegisterState::Browsing) {
        return;  // an open edit or a pending record goes on
    }
    FImpl->written = false;
    if (FImpl->view.empty()) {
        FImpl->buffer = Record();
        FState = RegisterState::Inserting;
        return;
    }
    FImpl->buffer = FImpl->image.records[FImpl->view[FImpl->current]];
    FState = RegisterState::Editing;
}

void Register::Post() {
    if (FState == RegisterState::Editing || FState == RegisterState::Inserting) {
        StoreOpenRecord();
    }
}

void Register::Delete() {
    CheckActive();
    Impl& impl = *FImpl;
    if (FState == RegisterState::Inserting) {
        DropOpenRecord();
        return;
    }
    if (impl.view.empty()) {
        Fail("Cannot perform this operation on an empty dataset");
    }
    const std::size_t position = impl.current;
    const std::size_t index = impl.view[position];
    RecordsChanged();
    impl.image.records.erase(impl.image.records.begin() + static_cast<std::ptrdiff_t>(index));
    RemoveFromView(index);
    impl.buffer = Record();
    impl.written = false;
    FState = RegisterState::Browsing;
    // The record that took its place, or the new last one.
    impl.current = impl.view.empty() ? 0 : std::min(position, impl.view.size() - 1);
}

void Register::LeaveEdit() {
    if (FState != RegisterState::Editing && FState != RegisterState::Inserting) {
        return;
    }
    if (FImpl->written) {
        StoreOpenRecord();
    } else {
        DropOpenRecord();
    }
}

void Register::DropOpenRecord() {
    // A dropped pending record stood after the last record, so the last record becomes current.
    if (FState == RegisterState::Inserting && !FImpl->view.empty()) {
        FImpl->current = FImpl->view.size() - 1;
    }
    FImpl->buffer = Record();
    FImpl->written = false;
    FState = RegisterState::Browsing;
}

void Register::StoreOpenRecord() {
    Impl& impl = *FImpl;
    std::vector<Record>& records = impl.image.records;
    if (FState == RegisterState::Inserting) {
        if (impl.image.autoIncValue == std::numeric_limits<std::int32_t>::max()) {
            Fail("No further ID can be given");
        }
        RecordsChanged();
        impl.buffer.ID = impl.image.autoIncValue++;
        records.push_back(std::move(impl.buffer));
        if (PassesFilter(records.back())) {
            impl.view.push_back(records.size() - 1);
        }
        // Stored or filtered out, the record stood after the last one.
        impl.current = impl.view.empty() ? 0 : impl.view.size() - 1;
    } else {
        RecordsChanged();
        const std::size_t position = impl.current;
        const std::size_t index = impl.view[position];
        // To the end of the register order, whether or not a value changed.
        std::move(records.begin() + static_cast<std::ptrdiff_t>(index) + 1, records.end(),
                  records.begin() + static_cast<std::ptrdiff_t>(index));
        records.back() = std::move(impl.buffer);
        RemoveFromView(index);
        if (PassesFilter(records.back())) {
            impl.view.push_back(records.size() - 1);
            impl.current = impl.view.size() - 1;
        } else {
            // Filtered out: the record that took its place, as after a deletion.
            impl.current = impl.view.empty() ? 0 : std::min(position, impl.view.size() - 1);
        }
    }
    impl.buffer = Record();
    impl.written = false;
    FState = RegisterState::Browsing;
}

void Register::RemoveFromView(std::size_t index) {
    // The records after `index` moved down by one; a single pass over the view.
    std::vector<std::size_t>& view = FImpl->view;
    auto at = std::lower_bound(view.begin(), view.end(), index);
    auto write = at;
    for (auto read = (at != view.end() && *at == index) ? at + 1 : at; read != view.end(); ++read) {
        *write++ = *read - 1;
    }
    view.erase(write, view.end());
}

// --- fields ---

std::string Register::FieldValues(std::string_view fieldName) const {
    return Text(FieldNamed(fieldName));
}

std::string Register::Text(Field field) const {
    const Record* record = CurrentRecord();
    if (record == nullptr) {
        return {};
    }
    return VisitField(*record, field, [this](const auto& value) -> std::string {
        using Value = std::remove_cvref_t<decltype(value)>;
        if constexpr (std::is_same_v<Value, std::int32_t>) {
            return FState == RegisterState::Inserting ? std::string() : std::to_string(value);
        } else if constexpr (std::is_same_v<Value, std::optional<platform::Date>>) {
            return value ? FLocale.FormatDate(*value) : std::string();
        } else {
            return value.value_or(std::string());
        }
    });
}

std::string Register::AsString(Field field) const {
    return Text(field);
}

void Register::SetFieldValues(std::string_view fieldName, std::string_view text) {
    const Field field = FieldNamed(fieldName);
    const std::string name(FieldName(field));
    if (KindOf(field) == FieldKind::AutoInc) {
        throw RegisterError("Field '" + name + "' cannot be modified");
    }
    if (FState != RegisterState::Editing && FState != RegisterState::Inserting) {
        Fail("Dataset not in edit or insert mode");
    }
    VisitField(FImpl->buffer, field, [&](auto& value) {
        using Value = std::remove_cvref_t<decltype(value)>;
        if constexpr (std::is_same_v<Value, std::optional<platform::Date>>) {
            const std::optional<platform::Date> date = FLocale.ParseDate(text);
            if (!date) {
                throw RegisterError("Invalid value for field '" + name + "'");
            }
            value = *date;
        } else if constexpr (std::is_same_v<Value, TextValue>) {
            const int width = WidthOf(field);
            value = width > 0 ? FitToWidth(text, width) : std::string(text);
        }
    });
    FImpl->written = true;
}

// --- filter ---

bool Register::FilterActive() const {
    return FFiltered && FImpl->expression && !FImpl->expression->PassesAll();
}

bool Register::PassesFilter(const Record& record) const {
    return !FilterActive() || FImpl->expression->Passes(record);
}

void Register::RecordsChanged() {
    ++FRecordsVersion;
    ++FViewVersion;
    for (std::unique_ptr<ValueIndex>& index : FImpl->indexes) {
        index.reset();
    }
}

void Register::RefilterAll() {
    Impl& impl = *FImpl;
    ++FViewVersion;
    const std::vector<Record>& records = impl.image.records;
    impl.current = 0;
    if (!FilterActive()) {
        // Room for the records added next, as the records have.
        impl.view.reserve(RoomForRecords(records.size()));
        impl.view.resize(records.size());
        std::iota(impl.view.begin(), impl.view.end(), std::size_t{0});
        return;
    }
    const FilterExpression& expression = *impl.expression;
    if (const FilterExpression::Equality* equality = expression.AsEquality();
        equality != nullptr && Indexed(equality->field)) {
        std::unique_ptr<ValueIndex>& index = impl.indexes[IndexOf(equality->field)];
        if (!index) {
            index = std::make_unique<ValueIndex>(records, equality->field);
        }
        const std::span<const std::uint32_t> passing = KindOf(equality->field) == FieldKind::Date
                                                           ? index->WithDate(equality->date)
                                                           : index->WithText(equality->folded);
        impl.view.assign(passing.begin(), passing.end());
        return;
    }
    // Each chunk writes only its own records' flags.
    std::vector<unsigned char> passes(records.size());
    const std::vector<Field>& fields = expression.TextFieldsRead();
    platform::ForEachChunk(records.size(), kRecordsPerThread, [&](std::size_t begin, std::size_t end) {
        for (std::size_t index = begin; index < end; ++index) {
            if (index + kRecordsAhead < end) {
                PrefetchTexts(records[index + kRecordsAhead], fields);
            }
            passes[index] = expression.Passes(records[index]) ? 1 : 0;
        }
    });
    impl.view.clear();
    for (std::size_t index = 0; index < records.size(); ++index) {
        if (passes[index] != 0) {
            impl.view.push_back(index);
        }
    }
}

void Register::SetFilter(std::string filterText) {
    if (!Active() || !FFiltered) {
        FFilter = std::move(filterText);
        FImpl->expression.reset();
        return;
    }
    // Read first, so that a text that cannot be read leaves the register as it was.
    FilterExpression expression = FilterExpression::Parse(filterText, FLocale);
    LeaveEdit();
    FFilter = std::move(filterText);
    FImpl->expression = std::move(expression);
    RefilterAll();
}

void Register::SetFiltered(bool filtered) {
    if (!Active()) {
        FFiltered = filtered;
        FImpl->expression.reset();
        return;
    }
    std::optional<FilterExpression> expression;
    if (filtered && !FFiltered) {
        expression = FilterExpression::Parse(FFilter, FLocale);
    }
    LeaveEdit();
    if (filtered != FFiltered) {
        FFiltered = filtered;
        FImpl->expression = std::move(expression);
        RefilterAll();
    }
    FImpl->current = 0;
}

// --- file ---

void Register::Close() {
    Impl& impl = *FImpl;
    RecordsChanged();
    impl.image = RegisterImage();
    impl.view = {};
    impl.current = 0;
    impl.buffer = Record();
    impl.written = false;
    FState = RegisterState::Closed;
}

void Register::LoadFromFile(const std::string& fileName) {
    Close();
    try {
        platform::ByteBuffer bytes;
        try {
            bytes = platform::ReadFileBytes(
                fileName, [&fileName](std::string_view start) { CheckRegisterStart(start, fileName); });
        } catch (const std::system_error&) {
            throw RegisterError("Cannot open file " + fileName);
        }
        Open(ReadDataPacket(std::move(bytes), fileName, FName));
    } catch (const std::bad_alloc&) {
        // Reading, parsing or building the view: whichever step ran out, the load has failed and
        // what it held is freed, so the program can go on.
        Close();
        throw NotEnoughMemoryError(fileName);
    }
}

void Register::SaveToFile(const std::string& fileName) {
    if (!Active()) {
        return;
    }
    LeaveEdit();
    // Written while it is made, so the file's text is never held whole in memory.
    const auto produce = [this](const platform::ByteSink& sink) { WriteDataPacket(FImpl->image, sink); };
    try {
        platform::WriteFileAtomically(fileName, produce, {.keepBackup = true, .sync = true, .rewriteInPlace = true});
    } catch (const std::system_error&) {
        throw RegisterError("Cannot create file " + fileName);
    }
}

void Register::SaveToStream(const std::function<void(std::string_view)>& sink) {
    if (!Active()) {
        return;
    }
    LeaveEdit();
    WriteDataPacket(FImpl->image, sink);
}

void Register::Open(RegisterImage image) {
    Impl& impl = *FImpl;
    if (FFiltered && !impl.expression) {
        impl.expression = FilterExpression::Parse(FFilter, FLocale);  // a kept text that cannot be read
    }
    // The counter never gives an ID that a record already has.
    std::int64_t highestId = 0;
    for (const Record& record : image.records) {
        highestId = std::max<std::int64_t>(highestId, record.ID);
    }
    if (image.autoIncValue <= highestId) {
        image.autoIncValue =
            static_cast<std::int32_t>(std::min<std::int64_t>(highestId + 1, std::numeric_limits<std::int32_t>::max()));
    }
    RecordsChanged();
    impl.image = std::move(image);
    impl.buffer = Record();
    impl.written = false;
    FState = RegisterState::Browsing;
    RefilterAll();
}

// --- direct reads ---

const Record* Register::RecordAt(int position) const {
    if (!Active() || position < 1 || position > static_cast<int>(FImpl->view.size())) {
        return nullptr;
    }
    return &FImpl->image.records[FImpl->view[static_cast<std::size_t>(position - 1)]];
}

const Record* Register::CurrentRecord() const {
    switch (FState) {
        case RegisterState::Closed:
            return nullptr;
        case RegisterState::Editing:
        case RegisterState::Inserting:
            return &FImpl->buffer;
        case RegisterState::Browsing:
            break;
    }
    return FImpl->view.empty() ? nullptr : &FImpl->image.records[FImpl->view[FImpl->current]];
}

std::int32_t Register::AutoIncValue() const {
    return FImpl->image.autoIncValue;
}

const std::vector<Record>& Register::AllRecords() const {
    return FImpl->image.records;
}

}  // namespace reg
