#pragma once

namespace platform {

// Gives the whole memory pages within [begin, end) back to the system: memory of ours whose bytes
// are read for the last time, so that what replaces them does not come on top. The pages stay
// ours and read as zero bytes, if read at all; bytes of the pages at either end stay.
void ReleasePages(char* begin, char* end);

}  // namespace platform
