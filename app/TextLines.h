#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace app {

// Lines of UTF-8 text end to end in one buffer: 100,000 lines cost two allocations, not
// 100,000, and lines filled again into the same object reuse them.
class TextLines {
public:
    std::size_t size() const { return FEnds.size(); }
    bool empty() const { return FEnds.empty(); }
    std::string_view operator[](std::size_t line) const {
        const std::size_t begin = line == 0 ? 0 : FEnds[line - 1];
        return std::string_view(FText).substr(begin, FEnds[line] - begin);
    }
    void push_back(std::string_view line) {
        FText.append(line);
        FEnds.push_back(FText.size());
    }
    // Keeps the buffers' capacity.
    void clear() {
        FText.clear();
        FEnds.clear();
    }
    void reserve(std::size_t lines) { FEnds.reserve(lines); }
    // Takes one line out; the lines after it move up.
    void erase(std::size_t line) {
        const std::size_t begin = line == 0 ? 0 : FEnds[line - 1];
        const std::size_t length = FEnds[line] - begin;
        FText.erase(begin, length);
        for (std::size_t after = line + 1; after < FEnds.size(); ++after) {
            FEnds[after - 1] = FEnds[after] - length;
        }
        FEnds.pop_back();
    }

    // Replaces the lines by `lines` lines in two steps, for lines written side by side: the
    // caller first writes each line's length to LengthsToWrite()[i], then, after PlaceLines,
    // each line's bytes to LineBytes(i).
    std::size_t* LengthsToWrite(std::size_t lines) {
        FEnds.resize(lines);
        return FEnds.data();
    }
    void PlaceLines() {
        std::size_t end = 0;
        for (std::size_t& length : FEnds) {
            end += length;
            length = end;
        }
        FText.resize(end);
    }
    char* LineBytes(std::size_t line) { return FText.data() + (line == 0 ? 0 : FEnds[line - 1]); }

    bool operator==(const TextLines&) const = default;

private:
    std::string FText;
    std::vector<std::size_t> FEnds;  // FEnds[i]: where line i ends in FText
};

}  // namespace app
