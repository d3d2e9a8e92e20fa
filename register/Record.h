#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/Date.h"
#include "register/FieldTable.h"

namespace reg {

// Exact, case-sensitive field names; nullopt for a name the register lacks.
std::optional<Field> FieldByName(std::string_view name);

class TextArena;

// Keeps the texts of a load alive for the texts of one record that stand in them. A copy of a
// record copies its texts into blocks of their own, so the copy holds nothing; a move takes the
// hold with the texts.
class TextArenaHold {
public:
    TextArenaHold() = default;
    explicit TextArenaHold(std::shared_ptr<const TextArena> arena) : FArena(std::move(arena)) {}
    TextArenaHold(const TextArenaHold&) noexcept {}
    TextArenaHold& operator=(const TextArenaHold& other) noexcept {
        // The record copied onto itself keeps its texts where they are.
        if (this != &other) {
            FArena.reset();
        }
        return *this;
    }
    TextArenaHold(TextArenaHold&&) noexcept = default;
    TextArenaHold& operator=(TextArenaHold&&) noexcept = default;
    ~TextArenaHold() = default;

    const TextArena* Arena() const { return FArena.get(); }
    // Where the texts stand does not make records differ.
    friend bool operator==(const TextArenaHold&, const TextArenaHold&) { return true; }

private:
    std::shared_ptr<const TextArena> FArena;
};

// One resolution. A field without value is nullopt; texts are UTF-8, line breaks as CR LF.
// The texts of records read from a file stand together in the load's TextArena, which the
// records hold; a text written, or copied with its record, gets a block of its own.
struct Record {
#define KOLVARO_RECORD_MEMBER(name, kind, width) FieldValue<FieldKind::kind> name{};
    KOLVARO_REGISTER_FIELDS(KOLVARO_RECORD_MEMBER)
#undef KOLVARO_RECORD_MEMBER
    // Declared after the fields, so that an assignment replaces the texts before the hold.
    TextArenaHold sharedTexts{};

    bool operator==(const Record&) const = default;
};

// Calls visit(field, member) for each field of `record` (a Record or a const Record), in
// register order.
template <class R, class Visit>
void ForEachField(R& record, Visit&& visit) {
#define KOLVARO_VISIT_MEMBER(name, kind, width) visit(Field::name, record.name);
    KOLVARO_REGISTER_FIELDS(KOLVARO_VISIT_MEMBER)
#undef KOLVARO_VISIT_MEMBER
}

// visit(member) for the field's member of `record`; every call of visit returns the same type.
template <class R, class Visit>
decltype(auto) VisitField(R& record, Field field, Visit&& visit) {
    switch (field) {
#define KOLVARO_VISIT_CASE(name, kind, width) \
    case Field::name:                         \
        return visit(record.name);
        KOLVARO_REGISTER_FIELDS(KOLVARO_VISIT_CASE)
#undef KOLVARO_VISIT_CASE
    }
    __builtin_unreachable();
}

// The field's member of `record` when it holds a Value, else nullptr.
template <class Value, class R>
auto* ValueIn(R& record, Field field) {
    using Pointer = std::conditional_t<std::is_const_v<R>, const Value*, Value*>;
    return VisitField(record, field, [](auto& member) -> Pointer {
        if constexpr (std::is_same_v<std::remove_cvref_t<decltype(member)>, Value>) {
            return &member;
        } else {
            return nullptr;
        }
    });
}

namespace detail {

template <class Value, class Member>
constexpr Value Record::*MemberIf(Member Record::*member) {
    if constexpr (std::is_same_v<Member, Value>) {
        return member;
    } else {
        return nullptr;
    }
}

// By field, the member of a text field (nullptr for the others).
inline constexpr auto kTextMembers = [] {
    std::array<TextValue Record::*, kFieldCount> members{};
#define KOLVARO_TEXT_MEMBER(name, kind, width) members[IndexOf(Field::name)] = MemberIf<TextValue>(&Record::name);
    KOLVARO_REGISTER_FIELDS(KOLVARO_TEXT_MEMBER)
#undef KOLVARO_TEXT_MEMBER
    return members;
}();

}  // namespace detail

// The member of a text field, for code that reads one field of many records: one load, where
// VisitField branches.
constexpr TextValue Record::*TextMember(Field field) {
    return detail::kTextMembers[IndexOf(field)];
}

void PrintTo(const Record& record, std::ostream* os);

// The records a register read from a file has room for: the first record added after opening
// would otherwise move every record to a larger block. Room not yet used is address space only.
constexpr std::size_t RoomForRecords(std::size_t read) {
    return read + std::max<std::size_t>(64, read / 16);
}

// A whole register as its file holds it: records in register order and the counter.
struct RegisterImage {
    std::vector<Record> records;
    std::int32_t autoIncValue = 1;  // the ID the next stored record gets

    bool operator==(const RegisterImage&) const = default;
};

}  // namespace reg
