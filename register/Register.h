#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/LocaleServices.h"
#include "register/Record.h"
#include "register/RegisterError.h"

namespace reg {

class FilterExpression;

enum class RegisterState { Browsing, Editing, Inserting, Closed };

// The in-memory register `cds1`: records in register order (the order of last storing), the
// records in view that the filter lets through, the current position and the editing state.
// Errors are RegisterError with the user-facing text.
class Register {
public:
    // The locale writes and reads dates; it must outlive the register.
    explicit Register(const platform::LocaleServices& locale, std::string name = "cds1");
    ~Register();
    Register(const Register&) = delete;
    Register& operator=(const Register&) = delete;

    const std::string& Name() const { return FName; }
    RegisterState State() const { return FState; }
    bool Active() const { return FState != RegisterState::Closed; }
    // Fails with the closed-register error while the register is closed.
    void CheckActive() const;

    // --- view and position ---
    int RecordCount() const;
    // 1..count; -1 while a new record is pending; 0 for an empty view.
    int RecNo() const;
    // Leaves an open edit; a position outside 1..count changes nothing.
    void SetRecNo(int position);
    void First();
    void Last();
    void Prior();
    void Next();

    // --- editing ---
    void Append();
    void Edit();
    // Stores the open record at the end of the register order. When it no longer passes the
    // filter, the record that took its place in the view (or the new last one) becomes current.
    void Post();
    // Drops a pending record; otherwise removes the current record, and the record that took
    // its place (or the new last one) becomes current.
    void Delete();

    // --- fields ---
    // Reads a field of the current (or pending) record as text: the empty text for no value
    // or no current record, a date in the short date format.
    std::string FieldValues(std::string_view fieldName) const;
    // Writes a field of the open record from text (cut to the field's width, dates read by
    // the locale). `ID` is never written.
    void SetFieldValues(std::string_view fieldName, std::string_view text);
    std::string Text(Field field) const;
    std::string AsString(Field field) const;

    // --- filter ---
    const std::string& Filter() const { return FFilter; }
    // While filtering is on, a text that cannot be read is refused with a RegisterError before
    // anything changes; while it is off (or the register is closed) the text is only kept.
    void SetFilter(std::string filterText);
    bool Filtered() const { return FFiltered; }
    // Switching on reads the kept text and may refuse it the same way.
    void SetFiltered(bool filtered);

    // --- file ---
    void LoadFromFile(const std::string& fileName);
    void SaveToFile(const std::string& fileName);
    // The bytes that SaveToFile writes, handed to `sink` in pieces; leaves an open edit first.
    // Hands nothing while the register is closed.
    void SaveToStream(const std::function<void(std::string_view)>& sink);

    // --- direct reads for the refresh routines, equal to walking the view by position ---
    // The record at a position 1..count of the view, or nullptr.
    const Record* RecordAt(int position) const;
    // The current or pending record, or nullptr.
    const Record* CurrentRecord() const;
    std::int32_t AutoIncValue() const;
    // Every record in register order, whatever the filter lets through.
    const std::vector<Record>& AllRecords() const;
    // Counters that move whenever the records (stored, deleted, opened, closed) or, for the
    // second, also the records in view change; equal counts mean nothing of that changed, so a
    // refresh routine may keep what it read.
    std::uint64_t RecordsVersion() const { return FRecordsVersion; }
    std::uint64_t ViewVersion() const { return FViewVersion; }

    // Replaces the register by an image, as a successful load does (used by the loader and
    // by tests and benchmarks that build registers in memory).
    void Open(RegisterImage image);

private:
    struct Impl;

    [[noreturn]] void Fail(std::string_view text) const;  // "<name>: <text>"
    Field FieldNamed(std::string_view fieldName) const;
    bool FilterActive() const;
    void LeaveEdit();
    void StoreOpenRecord();
    void DropOpenRecord();
    bool PassesFilter(const Record& record) const;
    void RefilterAll();
    void RemoveFromView(std::size_t index);
    void Close();
    // Called before any change to the records: drops everything made from them (the value
    // indexes) and tells the views and lists that read them by version.
    void RecordsChanged();

    const platform::LocaleServices& FLocale;
    std::string FName;
    RegisterState FState = RegisterState::Browsing;
    std::string FFilter;
    bool FFiltered = false;
    std::uint64_t FRecordsVersion = 0;
    std::uint64_t FViewVersion = 0;
    std::unique_ptr<Impl> FImpl;
};

}  // namespace reg
