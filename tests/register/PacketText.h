#pragma once

#include <string>

namespace regtest {

// A register file of the given ROW lines (line 3 onwards) and PARAMS attributes, behind the
// given XML declaration.
inline std::string Packet(
    const std::string& rows, const std::string& params = R"(AUTOINCVALUE="100")",
    const std::string& declaration = R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)") {
    return declaration +
           R"(
<DATAPACKET Version="2.0"><METADATA><FIELDS>)"
           R"(<FIELD attrname="ID" fieldtype="i4" readonly="true" SUBTYPE="Autoinc"/>)"
           R"(<FIELD attrname="Speziell" fieldtype="string" WIDTH="50"/>)"
           R"(<FIELD attrname="Datum" fieldtype="date"/>)"
           R"(<FIELD attrname="Titel" fieldtype="string" WIDTH="50"/>)"
           R"(<FIELD attrname="Stichworte" fieldtype="string" WIDTH="99"/>)"
           R"(<FIELD attrname="Beschreibung" fieldtype="bin.hex" SUBTYPE="Text"/>)"
           R"(</FIELDS><PARAMS )" +
           params + R"(/></METADATA><ROWDATA>
)" + rows + "</ROWDATA></DATAPACKET>\n";
}

}  // namespace regtest
