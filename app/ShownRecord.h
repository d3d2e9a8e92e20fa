#pragma once

#include <string>

#include "register/Register.h"

namespace app {

// What ShowRecord puts into the controls, read from the register.
struct ShownRecord {
    std::string datum;
    std::string speziell;
    std::string titel;
    std::string stichworte;
    std::string beschreibung;  // memo text: a stored CR LF is one LF
    std::string recNo;         // decimal, "-1" while a new record is pending
    std::string recordCount;
    bool deleteEnabled = false;
    bool nextLastEnabled = false;
    bool priorFirstEnabled = false;

    bool operator==(const ShownRecord&) const = default;
};

ShownRecord ReadShownRecord(const reg::Register& records);

}  // namespace app
