#include "platform/FileVersion.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "platform/FileDescriptor.h"
#include "platform/ParallelChunks.h"
#include "platform/SystemError.h"

namespace platform {

namespace {

constexpr std::uint64_t kMultiplier = 0x9E3779B97F4A7C15ULL;

std::uint64_t Mix(std::uint64_t value) {
    value ^= value >> 32;
    value *= 0xD6E8FEB86659FD93ULL;
    value ^= value >> 32;
    return value;
}

// The identity of `path`; nothing for a missing file, an error for one that cannot be looked at.
std::optional<FileIdentity> IdentityOrMissing(const std::string& path) {
    struct stat status {};
    if (stat(path.c_str(), &status) != 0) {
        if (errno == ENOENT) {
            return std::nullopt;
        }
        FailWithErrno("stat", path);
    }
    return FileIdentity::Of(status);
}

// A file of a large register is hashed in blocks of this size on several cores, and the blocks'
// hashes in their order make the whole one; fixed, so that the hash does not depend on the cores.
constexpr std::size_t kBlock = 1 << 20;

std::uint64_t BlockHash(std::string_view bytes) {
    // Four independent lanes of 8 bytes keep the multiplier busy; the tail goes into the first.
    std::uint64_t lanes[4] = {0x243F6A8885A308D3ULL, 0x13198A2E03707344ULL, 0xA4093822299F31D0ULL,
                              0x082EFA98EC4E6C89ULL};
    const char* at = bytes.data();
    std::size_t left = bytes.size();
    while (left >= 32) {
        for (std::uint64_t& lane : lanes) {
            std::uint64_t word = 0;
            std::memcpy(&word, at, 8);
            lane = (lane ^ word) * kMultiplier;
            lane ^= lane >> 29;
            at += 8;
        }
        left -= 32;
    }
    while (left > 0) {
        std::uint64_t word = 0;
        const std::size_t take = left < 8 ? left : 8;
        std::memcpy(&word, at, take);
        lanes[0] = (lanes[0] ^ word) * kMultiplier;
        lanes[0] ^= lanes[0] >> 29;
        at += take;
        left -= take;
    }
    std::uint64_t hash = bytes.size();
    for (const std::uint64_t lane : lanes) {
        hash = Mix(hash ^ lane) * kMultiplier;
    }
    return Mix(hash);
}

// The hash of `size` bytes whose block i `block(i, scratch)` gives, a view that may live in
// `scratch`; each core keeps one block's scratch, so a file is hashed without holding all of it.
template <class Block>
std::uint64_t HashInBlocks(std::uint64_t size, const Block& block) {
    std::string scratch;
    if (size <= kBlock) {
        return BlockHash(block(0, scratch));
    }
    std::vector<std::uint64_t> hashes((size + kBlock - 1) / kBlock);
    ForEachChunk(hashes.size(), 4, [&](std::size_t begin, std::size_t end) {
        std::string own;
        for (std::size_t i = begin; i < end; ++i) {
            hashes[i] = BlockHash(block(i, own));
        }
    });
    const std::uint64_t combined =
        BlockHash({reinterpret_cast<const char*>(hashes.data()), hashes.size() * sizeof(std::uint64_t)});
    return Mix(combined ^ size);
}

}  // namespace

std::uint64_t ContentHash(std::string_view bytes) {
    return HashInBlocks(bytes.size(), [&](std::size_t i, std::string&) { return bytes.substr(i * kBlock, kBlock); });
}

FileVersion ReadFileVersion(const std::string& path) {
    for (int attempt = 0; attempt < 4; ++attempt) {
        const std::optional<FileIdentity> before = IdentityOrMissing(path);
        if (!before) {
            return {};
        }
        // Never waits for a writer, as a FIFO would make it.
        const FileDescriptor file(open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
        struct stat status {};
        if (file.Get() < 0 || fstat(file.Get(), &status) != 0) {
            FailWithErrno("open", path);
        }
        if (!S_ISREG(status.st_mode)) {
            Fail(EINVAL, "read " + path);
        }
        const auto size = static_cast<std::uint64_t>(before->size);
        std::atomic<bool> shorter = false;
        const std::uint64_t hash = HashInBlocks(size, [&](std::size_t i, std::string& scratch) {
            const std::uint64_t start = i * kBlock;
            scratch.resize(std::min<std::uint64_t>(kBlock, size - start));
            std::size_t got = 0;
            while (got < scratch.size()) {
                const ssize_t read =
                    pread(file.Get(), scratch.data() + got, scratch.size() - got, static_cast<off_t>(start + got));
                if (read < 0 && errno == EINTR) {
                    continue;
                }
                if (read < 0) {
                    FailWithErrno("read", path);
                }
                if (read == 0) {
                    shorter = true;
                    break;
                }
                got += static_cast<std::size_t>(read);
            }
            return std::string_view(scratch.data(), got);
        });
        // The file opened is the one looked at, and it held still while it was read.
        if (!shorter && FileIdentity::Of(status) == *before && IdentityOrMissing(path) == before) {
            return {before, hash};
        }
    }
    Fail(EAGAIN, "read " + path);
}

}  // namespace platform
