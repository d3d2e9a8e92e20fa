/*
 * Carries pieces from the making thread to a writing thread through one shared buffer, FPiece,
 * guarded by FMutex. FFull marks it as taken: Hand waits until it is free and fills it, Run frees
 * it once the sink has returned. Stop lets the loop run out and joins the thread, so Finish can
 * read FError without the lock.
 */
#include "export/PieceWriter.h"

#include <utility>

namespace exporter {

PieceWriter::PieceWriter(const platform::ByteSink& sink, std::size_t capacity) : FSink(sink) {
    FPiece.reserve(capacity);
    FThread = std::thread([this] { Run(); });
}

PieceWriter::~PieceWriter() {
    Stop();
}

void PieceWriter::Hand(std::string& piece) {
    std::unique_lock lock(FMutex);
    FIdle.wait(lock, [this] { return !FFull; });
    if (FError) {
        std::rethrow_exception(FError);
    }
    std::swap(piece, FPiece);
    piece.clear();
    FFull = true;
    FWake.notify_one();
}

void PieceWriter::Finish() {
    Stop();
    if (FError) {
        std::rethrow_exception(FError);
    }
}

void PieceWriter::Run() {
    std::unique_lock lock(FMutex);
    for (;;) {
        FWake.wait(lock, [this] { return FFull || FStopping; });
        // FFull is tested before leaving, so a piece still waiting when FStopping is set gets its
        // turn first.
        if (!FFull) {
            return;
        }
        // After an error the file is given up: the pieces that still come are dropped.
        if (!FError) {
            // FFull stays true while the lock is open, which keeps Hand from swapping the buffer
            // away under the sink.
            lock.unlock();
            std::exception_ptr error;
            try {
                FSink(FPiece);
            } catch (...) {
                error = std::current_exception();
            }
            lock.lock();
            FError = error;
        }
        FFull = false;
        FIdle.notify_one();
    }
}

void PieceWriter::Stop() {
    if (!FThread.joinable()) {
        return;
    }
    {
        const std::lock_guard lock(FMutex);
        FStopping = true;
    }
    FWake.notify_one();
    FThread.join();
}

}  // namespace exporter
