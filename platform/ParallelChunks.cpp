#include "platform/ParallelChunks.h"

#include <algorithm>
#include <exception>
#include <thread>
#include <vector>

namespace platform {

std::size_t WorkerCores() {
    return std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, 8);
}

void ForEachChunk(std::size_t count, std::size_t smallest,
                  const std::function<void(std::size_t begin, std::size_t end)>& work) {
    const std::size_t cores = WorkerCores();
    const std::size_t chunks = std::min(cores, smallest == 0 ? cores : count / smallest);
    if (chunks <= 1) {
        if (count > 0) {
            work(0, count);
        }
        return;
    }
    std::vector<std::exception_ptr> errors(chunks);
    {
        std::vector<std::jthread> threads;
        threads.reserve(chunks - 1);
        const auto run = [&](std::size_t chunk) {
            try {
                work(count * chunk / chunks, count * (chunk + 1) / chunks);
            } catch (...) {
                errors[chunk] = std::current_exception();
            }
        };
        try {
            for (std::size_t chunk = 1; chunk < chunks; ++chunk) {
                threads.emplace_back(run, chunk);
            }
        } catch (const std::system_error&) {
            // No thread to be had: the chunks not started run here.
            for (std::size_t chunk = threads.size() + 1; chunk < chunks; ++chunk) {
                run(chunk);
            }
        }
        run(0);
    }  // the threads join here
    for (const std::exception_ptr& error : errors) {
        if (error) {
            std::rethrow_exception(error);
        }
    }
}

}  // namespace platform
