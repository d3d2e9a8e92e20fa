#pragma once

#include <cstddef>
#include <memory>
#include <string_view>
#include <utility>

namespace platform {

// Bytes on the heap that are not cleared when allocated, for content that is written over at
// once (a file being read), and that their holder may change in place.
class ByteBuffer {
public:
    ByteBuffer() = default;
    // `size` bytes of undefined content; throws std::bad_alloc when the memory is not there.
    explicit ByteBuffer(std::size_t size);
    explicit ByteBuffer(std::string_view bytes);
    // A buffer moved from is empty.
    ByteBuffer(ByteBuffer&& other) noexcept : FData(std::move(other.FData)), FSize(std::exchange(other.FSize, 0)) {}
    ByteBuffer& operator=(ByteBuffer&& other) noexcept {
        FData = std::move(other.FData);
        FSize = std::exchange(other.FSize, 0);
        return *this;
    }

    char* Data() { return FData.get(); }
    const char* Data() const { return FData.get(); }
    std::size_t Size() const { return FSize; }
    std::string_view View() const { return {FData.get(), FSize}; }
    // Keeps the first bytes up to `size`; bytes added are undefined. Large buffers grow without
    // their bytes being copied where the system can move memory pages instead.
    void Resize(std::size_t size);

private:
    struct Free {
        void operator()(char* data) const;
    };
    std::unique_ptr<char, Free> FData;
    std::size_t FSize = 0;
};

}  // namespace platform
