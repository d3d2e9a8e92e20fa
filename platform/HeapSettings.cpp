#include "platform/HeapSettings.h"

#include <malloc.h>

namespace platform {

void SetUpHeap() {
    // Opening a register frees the previous one's strings just before it allocates as many
    // again; handing that memory back to the system each time costs a page fault per page.
    mallopt(M_TRIM_THRESHOLD, 512 * 1024 * 1024);
    // The worker threads (reading, the export's pieces) run for one command and allocate little,
    // but each would get a heap of its own whose pages outlive its work and raise the window's
    // peak ("peak resident size in the window after opening, a search, an edit and an export"),
    // for no speed that one heap does not give too.
    mallopt(M_ARENA_MAX, 1);
}

}  // namespace platform
