#include "platform/PreviousVersion.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <filesystem>
#include <functional>
#include <regex>
#include <system_error>
#include <tuple>
#include <utility>
#include <vector>

#include "platform/ByteBuffer.h"
#include "platform/ReadFile.h"
#include "platform/StateFolder.h"
#include "platform/TemporaryFile.h"

namespace platform {

namespace {

namespace fs = std::filesystem;

// "Beschluesse.xml" gives "Beschluesse", ".xml".
std::pair<std::string, std::string> StemAndExtension(const std::string& target) {
    const std::string name = NameOf(target);
    const std::size_t dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0) {
        return {name, ""};
    }
    return {name.substr(0, dot), name.substr(dot)};
}

std::string CopyToStateFolder(const std::string& target, std::string_view bytes) {
    const std::string folder = StateBackupFolder();
    const auto [stem, extension] = StemAndExtension(target);
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    const std::string path = WriteNewFile(
        folder, [&](int attempt) { return StampedCopyName(stem, local, attempt, extension); },
        [bytes](const ByteSink& sink) { sink(bytes); }, 0600);
    PruneStateBackups(folder, target);
    return path;
}

}  // namespace

std::string StateBackupFolder() {
    return ProgramStateFolder() + "/backups";
}

std::string KeepPreviousVersion(const std::string& target, const struct stat& existing, std::string_view bytes,
                                bool sync) {
    const std::string backup = target + "~";
    try {
        TemporaryFile copy;
        copy.Create(backup, &existing, target);
        copy.Write(bytes);
        if (sync) {
            copy.Sync();
        }
        copy.Close();
        copy.RenameTo(backup, AtomicFileStep::Backup);
        if (sync) {
            SyncFolder(FolderOf(backup));
        }
        return backup;
    } catch (const std::system_error&) {
        // A folder that takes no new file, or a name that cannot be had: the state folder then.
    }
    return CopyToStateFolder(target, bytes);
}

std::string NamePreviousVersion(const std::string& kept, const std::string& target, bool sync) {
    const std::string backup = target + "~";
    if (::rename(kept.c_str(), backup.c_str()) == 0) {
        if (sync) {
            SyncFolder(FolderOf(backup));
        }
        return backup;
    }
    const ByteBuffer bytes = ReadFileBytes(kept);
    const std::string copy = CopyToStateFolder(target, bytes.View());
    ::unlink(kept.c_str());
    return copy;
}

void PruneStateBackups(const std::string& folder, const std::string& target, int keep) {
    const auto [stem, extension] = StemAndExtension(target);
    static const std::regex stamp(R"(-(\d{8}-\d{6})(?:-(\d{1,6}))?$)");
    // Newest first by the time the copy was written; copies of one tick by their name's stamp and
    // attempt, which count up as they are made.
    using Copy = std::tuple<std::int64_t, std::string, int, fs::path>;
    std::vector<Copy> copies;
    std::error_code error;
    for (auto it = fs::directory_iterator(folder, error); !error && it != fs::directory_iterator();
         it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (!name.ends_with(extension) || !it->is_regular_file(error) || it->is_symlink(error)) {
            continue;
        }
        const std::string body = name.substr(0, name.size() - extension.size());
        std::smatch match;
        if (!std::regex_search(body, match, stamp)) {
            continue;
        }
        const std::string head = body.substr(0, static_cast<std::size_t>(match.position(0)));
        if (head != ShortenedStem(stem, name.size() - head.size())) {
            continue;  // another file's copies, or no copy at all
        }
        struct stat status {};
        if (::lstat(it->path().c_str(), &status) != 0) {
            continue;
        }
        const std::int64_t written =
            static_cast<std::int64_t>(status.st_mtim.tv_sec) * 1'000'000'000 + status.st_mtim.tv_nsec;
        copies.emplace_back(written, match[1].str(), match[2].matched ? std::stoi(match[2].str()) : 1, it->path());
    }
    if (static_cast<int>(copies.size()) <= keep) {
        return;
    }
    std::sort(copies.begin(), copies.end(), std::greater<>());
    for (std::size_t i = static_cast<std::size_t>(keep); i < copies.size(); ++i) {
        ::unlink(std::get<3>(copies[i]).c_str());
    }
}

}  // namespace platform
