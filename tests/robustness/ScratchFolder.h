#pragma once

#include <map>
#include <string>
#include <string_view>

namespace robustness {

// A fresh folder under the temporary folder, removed with everything in it (folders made
// read-only by a test included).
class ScratchFolder {
public:
    ScratchFolder();
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::string& Path() const { return FPath; }
    std::string File(std::string_view name) const;

private:
    std::string FPath;
};

// Every entry below `folder` (relative path to kind, mode, size and a hash of the content; a link
// to its target; a FIFO, socket or device to its kind and inode), so that a test can tell whether anything there
// changed, appeared or vanished.
std::map<std::string, std::string> Snapshot(const std::string& folder);

// Plain writing for setting a scene up, outside the code under test.
void WriteFile(const std::string& path, std::string_view bytes);
std::string ReadFile(const std::string& path);

// A socket node at `path` that nobody listens on; false when none could be made.
bool MakeSocketNode(const std::string& path);

}  // namespace robustness
