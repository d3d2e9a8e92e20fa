#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "filtering/CheckedPlace.h"
#include "filtering/TextWords.h"
#include "platform/HashIndex.h"

namespace filtering {

// Distinct texts in the order first met, each copied once into one buffer behind its length; for
// the date texts. Categories and keywords go through a TextTable.
class DistinctTexts {
public:
    // Adds a non-empty text unless an equal one is already there; true when added.
    bool Add(std::string_view text) {
        if (text.empty()) {
            return false;
        }
        bool added = false;
        FIndex.FindOrAdd(
            ExactHash(text), [&](std::uint32_t place) { return SameText<false>(StoredAt(place), text); },
            [&] {
                const std::uint32_t place = CheckedPlace(FBuffer.size(), "too much distinct text for a choice list");
                CheckedPlace(place + sizeof(std::uint32_t) + text.size(), "too much distinct text for a choice list");
                const auto length = static_cast<std::uint32_t>(text.size());
                FBuffer.append(reinterpret_cast<const char*>(&length), sizeof length);
                FBuffer.append(text);
                FPlaces.push_back(place);
                added = true;
                return place;
            });
        return added;
    }

    std::size_t Count() const { return FPlaces.size(); }
    // A view into the collector's own buffer, valid while it takes no more texts.
    std::string_view TextAt(std::size_t index) const { return StoredAt(FPlaces[index]); }

private:
    std::string_view StoredAt(std::size_t place) const {
        std::uint32_t length = 0;
        std::memcpy(&length, FBuffer.data() + place, sizeof length);
        return std::string_view(FBuffer).substr(place + sizeof length, length);
    }

    std::string FBuffer;
    std::vector<std::uint32_t> FPlaces;  // in the order first met
    platform::HashIndex FIndex;          // places in FBuffer
};

}  // namespace filtering
