#include "tests/robustness/CoverageFlush.h"

#include <unistd.h>

#include <cstdlib>

#include "tests/robustness/Child.h"

#ifdef KOLVARO_COVERAGE
extern "C" void __gcov_dump();
extern "C" void __gcov_reset();
#endif

namespace robustness {

void FlushCoverage() {
#ifdef KOLVARO_COVERAGE
    if (geteuid() == kNobody) {
        // Nobody may not write the build folder's count files; scripts/coverage names a folder
        // that all may write, and gcov then writes the same tree of files below it.
        const char* const folder = std::getenv("KOLVARO_NOBODY_COUNTS");
        if (folder == nullptr || setenv("GCOV_PREFIX", folder, 1) != 0) {
            return;
        }
    }
    __gcov_dump();
    // So that a later flush or the exit does not count the same entries twice.
    __gcov_reset();
#endif
}

}  // namespace robustness
