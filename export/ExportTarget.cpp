#include "export/ExportTarget.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <string_view>

#include "export/ExportRows.h"
#include "platform/FileDescriptor.h"
#include "platform/FileIdentity.h"
#include "register/RegisterRoot.h"

namespace exporter {

namespace {

// Reads the file's beginning, more as long as the first element has not come: a register's
// prolog is short, and an old export is not read whole to tell.
bool IsRegisterFile(const std::string& path) {
    // Without O_NONBLOCK, opening a FIFO would wait for a writer.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        return false;
    }
    const platform::FileDescriptor file(fd);
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        return false;
    }
    std::string start;
    for (std::size_t wanted = 64 * 1024;; wanted *= 2) {
        const std::size_t had = start.size();
        start.resize(wanted);
        std::size_t got = had;
        while (got < wanted) {
            const ssize_t count = ::read(fd, start.data() + got, wanted - got);
            if (count < 0 && errno == EINTR) {
                continue;
            }
            if (count <= 0) {
                break;
            }
            got += static_cast<std::size_t>(count);
        }
        const bool whole = got < wanted;
        start.resize(got);
        if (const std::optional<bool> answer = reg::HasRegisterRoot(start, whole)) {
            return *answer;
        }
    }
}

}  // namespace

void CheckExportTarget(const std::string& target, const std::string& registerFile) {
    if (!registerFile.empty() && platform::IsSameFile(target, registerFile)) {
        throw ExportError("Die Datei " + target +
                          " ist die geöffnete Registerdatei; der Export überschreibt sie nicht");
    }
    if (IsRegisterFile(target)) {
        throw ExportError("Die Datei " + target + " ist eine Registerdatei; der Export überschreibt sie nicht");
    }
}

}  // namespace exporter
