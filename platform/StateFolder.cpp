#include "platform/StateFolder.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <vector>

namespace platform {

namespace {

std::string HomeFromUserDatabase() {
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr ||
        found->pw_dir == nullptr) {
        return "/";
    }
    // `pw_dir` points into `buffer`; the returned string copies it before the buffer goes.
    return found->pw_dir;
}

}  // namespace

std::string HomeFolder(const char* home) {
    return home != nullptr && home[0] != '\0' ? home : HomeFromUserDatabase();
}

std::string HomeFolder() {
    return HomeFolder(std::getenv("HOME"));
}

std::string ProgramStateFolder(const char* xdgStateHome, const char* home) {
    std::filesystem::path base;
    if (xdgStateHome != nullptr && xdgStateHome[0] == '/') {
        base = xdgStateHome;
    } else {
        base = std::filesystem::path(HomeFolder(home)) / ".local" / "state";
    }
    return (base / "kolvaro").lexically_normal().string();
}

std::string ProgramStateFolder() {
    return ProgramStateFolder(std::getenv("XDG_STATE_HOME"), std::getenv("HOME"));
}

void MakeFolders(const std::string& folder) {
    std::filesystem::path made;
    // For "/a/b" the parts are "/", "a" and "b", so `made` grows from "/" over "/a" to "/a/b",
    // parents first.
    for (const std::filesystem::path& part : std::filesystem::path(folder)) {
        made /= part;
        if (mkdir(made.c_str(), 0700) != 0 && errno != EEXIST) {
            throw std::system_error(errno, std::generic_category(), "mkdir " + made.string());
        }
    }
    // mkdir reports EEXIST for a plain file too, so the type is checked here. stat follows links:
    // a link to a folder passes.
    struct stat status {};
    if (stat(folder.c_str(), &status) != 0) {
        throw std::system_error(errno, std::generic_category(), "stat " + folder);
    }
    if (!S_ISDIR(status.st_mode)) {
        throw std::system_error(ENOTDIR, std::generic_category(), folder);
    }
}

std::string ShortenedStem(const std::string& stem, std::size_t suffixBytes) {
    if (stem.size() + suffixBytes <= kMaxNameBytes) {
        return stem;
    }
    std::size_t length = suffixBytes < kMaxNameBytes ? kMaxNameBytes - suffixBytes : 0;
    // Never through a character: step back over the continuation bytes of the one cut.
    while (length > 0 && (static_cast<unsigned char>(stem[length]) & 0xC0) == 0x80) {
        --length;
    }
    return stem.substr(0, length);
}

std::string StampedCopyName(const std::string& stem, const std::tm& localTime, int attempt,
                            const std::string& extension) {
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "-%Y%m%d-%H%M%S", &localTime);
    std::string suffix = stamp;
    if (attempt > 1) {
        suffix += '-';
        suffix += std::to_string(attempt);
    }
    suffix += extension;
    return ShortenedStem(stem, suffix.size()) + suffix;
}

}  // namespace platform
