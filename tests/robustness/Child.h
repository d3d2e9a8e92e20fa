#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace robustness {

// The unprivileged user that tests run as when the test runs as root (as CI does).
constexpr uid_t kNobody = 65534;

// Runs `work` in a child process and returns what it returned, or "hung" when it did not end
// within `deadline` (the child is then killed).
std::string InChild(const std::function<std::string()>& work,
                    std::chrono::milliseconds deadline = std::chrono::minutes(1));

// Root writes wherever it likes; an unprivileged user sees the permissions as a user does. Run
// as root, `work` runs in a child as nobody with `groups` as its supplementary groups; run as
// another user, it runs here as that user (`groups` then cannot be had).
std::string AsUnprivilegedUser(const std::function<std::string()>& work, const std::vector<gid_t>& groups = {});

}  // namespace robustness
