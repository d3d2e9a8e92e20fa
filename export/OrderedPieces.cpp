#include "export/OrderedPieces.h"

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/ParallelChunks.h"

namespace exporter {

namespace {

// The state the makers and the writer share; `mutex` guards all but the slots' bytes, which
// belong to a maker until the slot is ready and to the writer until it is written.
class Pieces {
public:
    Pieces(std::size_t count, std::size_t slots, const std::function<void(std::size_t piece, std::string& out)>& make)
        : FCount(count), FSlots(slots), FMake(make) {}

    // A maker: takes the next piece whose slot is free until none is left or the work stops.
    void Make() {
        std::unique_lock lock(FMutex);
        for (;;) {
            FFreed.wait(lock, [this] { return FStopping || FNext >= FCount || FNext < FWritten + FSlots.size(); });
            if (FStopping || FNext >= FCount) {
                return;
            }
            const std::size_t piece = FNext++;
            Slot& slot = FSlots[piece % FSlots.size()];
            lock.unlock();
            std::exception_ptr error;
            try {
                slot.bytes.clear();
                FMake(piece, slot.bytes);
            } catch (...) {
                error = std::current_exception();
            }
            lock.lock();
            if (error) {
                Stop(error);
                return;
            }
            slot.ready = true;
            FMade.notify_all();
        }
    }

    // The writer: each piece to the sink in turn, as soon as it is made.
    void Write(const platform::ByteSink& sink) {
        for (std::size_t piece = 0; piece < FCount; ++piece) {
            Slot& slot = FSlots[piece % FSlots.size()];
            {
                std::unique_lock lock(FMutex);
                FMade.wait(lock, [&] { return slot.ready || FError; });
                if (FError) {
                    return;
                }
            }
            try {
                sink(slot.bytes);
            } catch (...) {
                const std::lock_guard lock(FMutex);
                Stop(std::current_exception());
                return;
            }
            {
                const std::lock_guard lock(FMutex);
                slot.ready = false;
                ++FWritten;
            }
            FFreed.notify_all();
        }
    }

    // Ends the work early; the makers leave at their next piece. Takes the mutex itself.
    void Abandon() {
        {
            const std::lock_guard lock(FMutex);
            FStopping = true;
        }
        FFreed.notify_all();
    }

    std::exception_ptr Error() const { return FError; }

private:
    struct Slot {
        std::string bytes;
        bool ready = false;
    };

    // With the mutex held.
    void Stop(std::exception_ptr error) {
        if (!FError) {
            FError = std::move(error);
        }
        FStopping = true;
        FMade.notify_all();
        FFreed.notify_all();
    }

    const std::size_t FCount;
    std::vector<Slot> FSlots;
    const std::function<void(std::size_t piece, std::string& out)>& FMake;
    std::mutex FMutex;
    std::condition_variable FMade, FFreed;
    std::size_t FNext = 0, FWritten = 0;
    bool FStopping = false;
    std::exception_ptr FError;
};

// On the calling thread alone, one piece after the other.
void MakePiecesHere(std::size_t count, const std::function<void(std::size_t piece, std::string& out)>& make,
                    const platform::ByteSink& sink) {
    std::string out;
    for (std::size_t piece = 0; piece < count; ++piece) {
        out.clear();
        make(piece, out);
        sink(out);
    }
}

}  // namespace

void MakePiecesInOrder(std::size_t count, const std::function<void(std::size_t piece, std::string& out)>& make,
                       const platform::ByteSink& sink) {
    // The calling thread writes; the other cores make.
    const std::size_t makers = std::min(count, std::max<std::size_t>(platform::WorkerCores(), 2) - 1);
    if (count <= 1) {
        MakePiecesHere(count, make, sink);
        return;
    }
    // A piece for each maker to make, one being written and one made ahead: the writer is the
    // slower, so more would only hold memory.
    Pieces pieces(count, makers + 2, make);
    {
        std::vector<std::jthread> threads;
        threads.reserve(makers);
        // Declared after the threads, so it ends the work before they are joined, also when the
        // sink's error leaves this block.
        struct AbandonAtEnd {
            Pieces& pieces;
            ~AbandonAtEnd() { pieces.Abandon(); }
        } abandon{pieces};
        try {
            for (std::size_t maker = 0; maker < makers; ++maker) {
                threads.emplace_back([&pieces] { pieces.Make(); });
            }
        } catch (const std::system_error&) {
            // No more threads to be had: the ones started go on alone.
        }
        if (threads.empty()) {
            MakePiecesHere(count, make, sink);
            return;
        }
        pieces.Write(sink);
    }
    if (pieces.Error()) {
        std::rethrow_exception(pieces.Error());
    }
}

}  // namespace exporter
