#pragma once

#include <condition_variable>
#include <cstddef>
#include <exception>
#include <mutex>
#include <string>
#include <thread>

#include "platform/AtomicFile.h"

namespace exporter {

// Gives the pieces of a document to `sink` on a second thread, so that the next piece is made while
// the last one is copied into the file, a good part of an export's time (docs/performance.md, row
// "export"). One piece waits at most; the sink's error comes back on the making thread, at the
// next piece or at the end.
class PieceWriter {
public:
    // Pieces are handed over by swapping buffers; `capacity` is reserved for the writer's own.
    PieceWriter(const platform::ByteSink& sink, std::size_t capacity);
    // Writes the piece that waits, if any, and ends the thread; an error then is dropped.
    ~PieceWriter();
    PieceWriter(const PieceWriter&) = delete;
    PieceWriter& operator=(const PieceWriter&) = delete;

    // Takes `piece` to be written and leaves an empty buffer in its place. Throws the error of
    // an earlier piece.
    void Hand(std::string& piece);

    // Waits until every piece is written; throws the sink's error.
    void Finish();

private:
    void Run();
    void Stop();

    const platform::ByteSink& FSink;
    std::mutex FMutex;
    std::condition_variable FWake, FIdle;
    std::string FPiece;
    bool FFull = false, FStopping = false;
    std::exception_ptr FError;
    std::thread FThread;
};

}  // namespace exporter
