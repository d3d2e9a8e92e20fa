// The programs end themselves by raise() after a signal. The coverage build links the test
// programs that the tests end by signals with --wrap=raise, so that the call lands here first.

#include "tests/robustness/CoverageFlush.h"

extern "C" int __real_raise(int signalNumber);

extern "C" int __wrap_raise(int signalNumber) {
    robustness::FlushCoverage();
    return __real_raise(signalNumber);
}
