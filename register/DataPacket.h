#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "platform/ByteBuffer.h"
#include "register/Record.h"
#include "register/RegisterError.h"

namespace reg {

// The register file: the data-packet XML form (root DATAPACKET, METADATA with FIELDS and
// PARAMS, ROWDATA with one ROW per record), written as UTF-8.
std::string WriteDataPacket(const RegisterImage& image);
// The same bytes handed to `sink` in pieces of up to about a megabyte, so that a file can be
// written without the whole text in memory.
void WriteDataPacket(const RegisterImage& image, const std::function<void(std::string_view)>& sink);

// Reads a register file's bytes, including the older forms (no encoding declaration,
// Windows-1252 bytes, RowState and CHANGE_LOG). Throws RegisterError with the register's
// texts for missing or mismatched fields ("cds1: Field 'Titel' not found") and an error
// naming `fileName` and the fault for anything that is no register file.
RegisterImage ReadDataPacket(std::string_view bytes, const std::string& fileName,
                             const std::string& registerName = "cds1");
// The same for bytes that are handed over: a UTF-8 file is parsed where it stands, without a
// copy, and its bytes are used up.
RegisterImage ReadDataPacket(platform::ByteBuffer bytes, const std::string& fileName,
                             const std::string& registerName = "cds1");

// Throws the error ReadDataPacket would throw for `fileName` when a file's first bytes already
// show that it is no register file; first bytes that may begin one pass. So a file of gigabytes
// can be refused before it is read whole.
void CheckRegisterStart(std::string_view firstBytes, const std::string& fileName);

}  // namespace reg
