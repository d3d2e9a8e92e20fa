#include "platform/ByteBuffer.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

namespace platform {

void ByteBuffer::Free::operator()(char* data) const {
    std::free(data);
}

ByteBuffer::ByteBuffer(std::size_t size) {
    Resize(size);
}

ByteBuffer::ByteBuffer(std::string_view bytes) : ByteBuffer(bytes.size()) {
    if (!bytes.empty()) {
        std::memcpy(FData.get(), bytes.data(), bytes.size());
    }
}

void ByteBuffer::Resize(std::size_t size) {
    // realloc keeps an mmap'ed block's pages and remaps them; never asked for 0 bytes, whose
    // result may be a null pointer.
    void* const data = std::realloc(FData.get(), std::max<std::size_t>(size, 1));
    if (data == nullptr) {
        throw std::bad_alloc();
    }
    FData.release();  // realloc has freed the old block or kept it as the new one
    FData.reset(static_cast<char*>(data));
    FSize = size;
}

}  // namespace platform
