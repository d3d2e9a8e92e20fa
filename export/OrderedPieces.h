#pragma once

#include <cstddef>
#include <functional>
#include <string>

#include "platform/AtomicFile.h"

namespace exporter {

// Makes the pieces 0..count-1 of a file on several cores and gives them to `sink` in their order,
// on the calling thread, while the next ones are made: making a large document costs more than
// writing it, and the disk is kept busy all along (docs/performance.md, "export"). `make(piece,
// out)` appends a piece's bytes to `out`, which comes empty; it runs on other threads, several at
// once, and must only read what they share. Only a few pieces are held at a time, in buffers that
// are used again. The first error, of `make` or of the sink, is rethrown here once every thread
// has ended, and no piece after a failed one reaches the sink.
void MakePiecesInOrder(std::size_t count, const std::function<void(std::size_t piece, std::string& out)>& make,
                       const platform::ByteSink& sink);

}  // namespace exporter
