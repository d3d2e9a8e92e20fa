#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "platform/Date.h"
#include "register/Record.h"

namespace regtest {

// Builds a record field by field, for tables of cases: Rec(1).Titel("Bau").Datum(2004, 12, 24).
// Fields left out hold no value.
class Rec {
public:
    explicit Rec(std::int32_t id = 0) { FRecord.ID = id; }

    Rec& Speziell(std::string text) {
        FRecord.Speziell = std::move(text);
        return *this;
    }
    Rec& Datum(int year, int month, int day) {
        FRecord.Datum = platform::Date::FromYmd(year, month, day);
        return *this;
    }
    Rec& Titel(std::string text) {
        FRecord.Titel = std::move(text);
        return *this;
    }
    Rec& Stichworte(std::string text) {
        FRecord.Stichworte = std::move(text);
        return *this;
    }
    Rec& Beschreibung(std::string text) {
        FRecord.Beschreibung = std::move(text);
        return *this;
    }

    operator reg::Record() const { return FRecord; }  // NOLINT: implicit, so tables read as records

private:
    reg::Record FRecord;
};

}  // namespace regtest
