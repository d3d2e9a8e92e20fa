/*
 * Runs a piece of work in a forked child and brings its text back through a pipe, under a
 * deadline. AsUnprivilegedUser builds on that: as root it gives up its rights inside such a child,
 * so the test process itself stays root. ExecLine is separate and prepares the arrays for execve
 * in its constructor, leaving Exec with nothing but the call.
 */
#include "tests/robustness/Child.h"

#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string_view>

#include "tests/robustness/CoverageFlush.h"

extern char** environ;

namespace robustness {

std::string InChild(const std::function<std::string()>& work, std::chrono::milliseconds deadline) {
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) {
        return "pipe failed";
    }
    const pid_t child = fork();
    if (child == 0) {
        close(pipeEnds[0]);
        std::string result;
        try {
            result = work();
        } catch (const std::exception& error) {
            result = std::string("the child threw: ") + error.what();
        }
        const char* data = result.data();
        // A write may take less than it was given: if it takes 4096 of 10000 bytes, the next one
        // starts there with 5904 left.
        for (std::size_t left = result.size(); left > 0;) {
            const ssize_t written = write(pipeEnds[1], data, left);
            if (written <= 0) {
                break;
            }
            data += written;
            left -= static_cast<std::size_t>(written);
        }
        FlushCoverage();
        _exit(0);
    }
    // The parent's copy of the write end must go, or read would never report the end of the data
    // and finished work would count as hung.
    close(pipeEnds[1]);
    if (child < 0) {
        close(pipeEnds[0]);
        return "fork failed";
    }
    const auto end = std::chrono::steady_clock::now() + deadline;
    std::string result;
    bool hung = false;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        pollfd ready{pipeEnds[0], POLLIN, 0};
        if (left.count() <= 0 || poll(&ready, 1, static_cast<int>(left.count())) <= 0) {
            hung = true;
            break;
        }
        char buffer[4096];
        const ssize_t got = read(pipeEnds[0], buffer, sizeof buffer);
        if (got <= 0) {
            break;
        }
        result.append(buffer, static_cast<std::size_t>(got));
    }
    close(pipeEnds[0]);
    if (hung) {
        // Comes before waitpid, which would otherwise wait for as long as the work hangs.
        kill(child, SIGKILL);
    }
    waitpid(child, nullptr, 0);
    return hung ? "hung" : result;
}

std::string AsUnprivilegedUser(const std::function<std::string()>& work, const std::vector<gid_t>& groups) {
    if (geteuid() != 0) {
        return work();
    }
    return InChild([&] {
        // The user is changed last, because without root the process could no longer set its
        // groups.
        const bool dropped =
            setgroups(groups.size(), groups.data()) == 0 && setgid(kNobody) == 0 && setuid(kNobody) == 0;
        return dropped ? work() : std::string("cannot drop root");
    });
}

ExecLine::ExecLine(const std::string& program, const std::vector<std::string>& arguments,
                   const std::vector<std::string>& settings) {
    FArguments.push_back(program);
    FArguments.insert(FArguments.end(), arguments.begin(), arguments.end());
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string_view name(*entry, std::strcspn(*entry, "="));
        // The "=" must follow the name directly: for the entry "PATH=/bin" the setting "PATH=/x"
        // takes its place, while "PATHX=1" leaves it in.
        if (std::none_of(settings.begin(), settings.end(), [&](const std::string& setting) {
                return setting.starts_with(name) && setting.size() > name.size() && setting[name.size()] == '=';
            })) {
            FEnvironment.emplace_back(*entry);
        }
    }
    FEnvironment.insert(FEnvironment.end(), settings.begin(), settings.end());
    // Pointers are taken once both string vectors have their final size; growing them later could
    // move the strings and leave the pointers dangling.
    for (std::string& argument : FArguments) {
        FArgv.push_back(argument.data());
    }
    FArgv.push_back(nullptr);
    for (std::string& entry : FEnvironment) {
        FEnvp.push_back(entry.data());
    }
    FEnvp.push_back(nullptr);
}

void ExecLine::Exec() const {
    execve(FArgv[0], FArgv.data(), FEnvp.data());
    _exit(127);
}

}  // namespace robustness
