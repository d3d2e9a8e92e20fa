#pragma once

// The reader's two ways apart, so that tests can hold the fast one to the reference. ReadDataPacket
// takes the fast one where it can and the reference otherwise.

#include <cstddef>
#include <optional>
#include <string>

#include "platform/ByteBuffer.h"
#include "register/Record.h"

namespace reg::datapacket {

// The whole file in one parse: the reference for every result and every error.
RegisterImage ReadWhole(platform::ByteBuffer bytes, const std::string& fileName, const std::string& registerName);

// The rows read in pieces of at least `smallestPiece` bytes on several cores; nullopt where the
// file is not plain enough for that or holds a fault, which only the whole parse words.
std::optional<RegisterImage> ReadInPieces(platform::ByteBuffer bytes, const std::string& fileName,
                                          const std::string& registerName, std::size_t smallestPiece);

}  // namespace reg::datapacket
