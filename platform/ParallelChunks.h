#pragma once

#include <cstddef>
#include <functional>

namespace platform {

// The number of cores that work on one task side by side: those of the machine, at most eight.
// Beyond eight, memory bandwidth rather than cores bounds a scan of texts.
std::size_t WorkerCores();

// Runs `work(begin, end)` over [0, count) in chunks on several cores and waits for all of them.
// A filter over a register of a million records is bound by reading its texts; the cores of the
// machine read them side by side. Counts below `smallest` run on the calling thread alone, where
// starting threads would cost more than it saves. The first exception of a chunk is rethrown
// here once every chunk has ended; `work` must only write what its own chunk owns.
void ForEachChunk(std::size_t count, std::size_t smallest,
                  const std::function<void(std::size_t begin, std::size_t end)>& work);

}  // namespace platform
