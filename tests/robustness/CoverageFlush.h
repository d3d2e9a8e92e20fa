#pragma once

namespace robustness {

// A --coverage build writes what a process entered when it exits; a child that ends by _exit or
// by a signal writes nothing. Children call this before such an end so that the coverage run
// counts them. Does nothing in other builds.
void FlushCoverage();

}  // namespace robustness
