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

// A program's command line and environment as execve takes them, made before a fork so that the
// child allocates nothing: `program` with `arguments`, and this process's environment with
// `settings` ("NAME=value") in place of the variables they name.
class ExecLine {
public:
    ExecLine(const std::string& program, const std::vector<std::string>& arguments,
             const std::vector<std::string>& settings);
    ExecLine(const ExecLine&) = delete;
    ExecLine& operator=(const ExecLine&) = delete;

    // Runs the program in place of this process; ends it with status 127 when it cannot.
    [[noreturn]] void Exec() const;

private:
    std::vector<std::string> FArguments;
    std::vector<std::string> FEnvironment;
    std::vector<char*> FArgv;
    std::vector<char*> FEnvp;
};

}  // namespace robustness
