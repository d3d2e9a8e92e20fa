/*
 * Gives a test its own directory on disk, with helpers to fill it and to compare its state before
 * and after. The directory exists from construction to destruction of the object, so a path built
 * by File is of use only that long. Snapshot reads regular files through ReadFile, which throws on
 * one it cannot open, and two of its maps are compared with plain equality. Setting up reports
 * trouble by exception, or by the result in the socket helper, while removal swallows errors
 * because a destructor must not throw.
 */
#include "tests/robustness/ScratchFolder.h"

#include <stdlib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <stdexcept>

namespace robustness {

namespace fs = std::filesystem;

ScratchFolder::ScratchFolder() {
    std::string pattern = (fs::temp_directory_path() / "kolvaro-robustness-XXXXXX").string();
    // mkdtemp overwrites the six X's in place, so the string must be writable and holds the real
    // path only after the call.
    if (mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("cannot make a scratch folder under " + fs::temp_directory_path().string());
    }
    FPath = pattern;
    // Others may pass through: some tests act as an unprivileged user inside.
    chmod(FPath.c_str(), 0755);
}

ScratchFolder::~ScratchFolder() {
    std::error_code ignored;
    for (auto it = fs::recursive_directory_iterator(FPath, ignored); it != fs::recursive_directory_iterator();
         it.increment(ignored)) {
        // The iterator enters a folder only on the next increment, so the owner's bits are added
        // before the descent that needs them. Links are left out because permissions follows them
        // and would change a target outside the folder.
        if (it->is_directory(ignored) && !it->is_symlink(ignored)) {
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
        }
    }
    fs::remove_all(FPath, ignored);
}

std::string ScratchFolder::File(std::string_view name) const {
    return FPath + "/" + std::string(name);
}

std::map<std::string, std::string> Snapshot(const std::string& folder) {
    std::map<std::string, std::string> entries;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder)) {
        // Lexically: a link must be listed under its own name, not its target's.
        const std::string name = entry.path().lexically_relative(folder).string();
        const fs::file_status status = entry.symlink_status();
        // Printed in decimal: mode 0644 appears as 420.
        const std::string mode = std::to_string(static_cast<unsigned>(status.permissions()));
        if (fs::is_symlink(status)) {
            entries[name] = "link " + fs::read_symlink(entry.path()).string();
        } else if (fs::is_directory(status)) {
            entries[name] = "folder " + mode;
        } else if (!fs::is_regular_file(status)) {
            // Never opened: a FIFO would wait for a writer. Its inode tells a node replaced.
            struct stat info {};
            lstat(entry.path().c_str(), &info);
            entries[name] = "node " + std::to_string(static_cast<int>(status.type())) + " " + mode + ", inode " +
                            std::to_string(info.st_ino);
        } else {
            // Size and hash keep a failure message short; any change of content still shows.
            const std::string content = ReadFile(entry.path().string());
            // std::hash promises equal results only within one run, so snapshots are to be
            // compared in the same process and not stored.
            entries[name] = "file " + mode + ", " + std::to_string(content.size()) + " bytes, hash " +
                            std::to_string(std::hash<std::string>{}(content));
        }
    }
    return entries;
}

void WriteFile(const std::string& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Flushing here brings a failed write to light while it can still be thrown; the stream's
    // destructor would drop it silently.
    if (!out.flush()) {
        throw std::runtime_error("cannot write " + path);
    }
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        throw std::runtime_error("cannot read " + path);
    }
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

bool MakeSocketNode(const std::string& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The array starts zeroed and the copy stops one byte short, so the path stays
    // zero-terminated.
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    const bool bound = bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    close(fd);  // the node stays
    return bound;
}

}  // namespace robustness
