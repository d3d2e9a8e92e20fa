#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <stdexcept>

namespace filtering {

// A place or count as 32 bits, as the choice lists keep them; throws std::length_error with
// `what` when it does not fit. The largest value is left out, so a place always fits a
// platform::HashIndex.
inline std::uint32_t CheckedPlace(std::size_t place, const char* what) {
    if (place >= std::numeric_limits<std::uint32_t>::max()) {
        throw std::length_error(what);
    }
    return static_cast<std::uint32_t>(place);
}

}  // namespace filtering
