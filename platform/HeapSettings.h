#pragma once

namespace platform {

// Sets the C library's heap for the program's way of using memory. Call at the start of main,
// before any thread runs: the window and the benchmarks that stand for it both call it, so the
// figures measure the heap the users get.
void SetUpHeap();

}  // namespace platform
