#pragma once

#include <string>
#include <string_view>

#include "register/Record.h"
#include "register/RegisterError.h"

namespace reg {

// The register file: the data-packet XML form (root DATAPACKET, METADATA with FIELDS and
// PARAMS, ROWDATA with one ROW per record), written as UTF-8.
std::string WriteDataPacket(const RegisterImage& image);

// Reads a register file's bytes, including the older forms (no encoding declaration,
// Windows-1252 bytes, RowState and CHANGE_LOG). Throws RegisterError with the register's
// texts for missing or mismatched fields ("cds1: Field 'Titel' not found") and an error
// naming `fileName` and the fault for anything that is no register file.
RegisterImage ReadDataPacket(std::string_view bytes, const std::string& fileName, const std::string& registerName = "cds1");

}  // namespace reg
