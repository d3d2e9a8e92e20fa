#include "app/SignalWatch.h"

#include <QSocketNotifier>

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <stdexcept>
#include <system_error>

namespace app {

namespace {

// A signal handler is given nothing but the signal's number, so the pipe it writes to has to be
// reachable without context. Lock-free, so the handler may read it.
std::atomic<int> handlerPipe{-1};
static_assert(std::atomic<int>::is_always_lock_free);

void OnSignal(int signalNumber) {
    const int savedErrno = errno;
    const auto byte = static_cast<unsigned char>(signalNumber);
    // A full pipe already holds a signal that the loop has yet to read; this one may be lost.
    [[maybe_unused]] const ssize_t written = write(handlerPipe.load(), &byte, 1);
    errno = savedErrno;
}

}  // namespace

SignalWatch::SignalWatch(std::initializer_list<int> signalNumbers, QObject* parent) : QObject(parent) {
    std::array<int, 2> ends{};
    if (pipe2(ends.data(), O_CLOEXEC | O_NONBLOCK) != 0) {
        throw std::system_error(errno, std::generic_category(), "pipe2");
    }
    FReadEnd = ends[0];
    FWriteEnd = ends[1];
    int expected = -1;
    if (!handlerPipe.compare_exchange_strong(expected, FWriteEnd)) {
        close(FReadEnd);
        close(FWriteEnd);
        throw std::logic_error("a signal watch is already running");
    }
    FNotifier = new QSocketNotifier(FReadEnd, QSocketNotifier::Read, this);
    connect(FNotifier, &QSocketNotifier::activated, this, &SignalWatch::ReadPipe);

    for (const int signalNumber : signalNumbers) {
        struct sigaction current {};
        sigaction(signalNumber, nullptr, &current);
        if (current.sa_handler == SIG_IGN) {
            continue;
        }
        struct sigaction handler {};
        handler.sa_handler = OnSignal;
        sigemptyset(&handler.sa_mask);
        // A read or write that the signal interrupts goes on, so no load or save fails by it.
        handler.sa_flags = SA_RESTART;
        Watched watched{signalNumber, {}};
        sigaction(signalNumber, &handler, &watched.previous);
        FWatched.push_back(watched);
    }
}

SignalWatch::~SignalWatch() {
    for (const Watched& watched : FWatched) {
        sigaction(watched.signalNumber, &watched.previous, nullptr);
    }
    handlerPipe.store(-1);
    delete FNotifier;
    close(FReadEnd);
    close(FWriteEnd);
}

void SignalWatch::ReadPipe() {
    std::array<unsigned char, 64> bytes{};
    const ssize_t count = read(FReadEnd, bytes.data(), bytes.size());
    if (count <= 0) {
        return;
    }
    // The first signal decides; what came with it asks for the same end.
    emit Caught(bytes[0]);
}

void SignalWatch::EndAsSignalled(int signalNumber) {
    struct sigaction defaultAction {};
    defaultAction.sa_handler = SIG_DFL;
    sigemptyset(&defaultAction.sa_mask);
    sigaction(signalNumber, &defaultAction, nullptr);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signalNumber);
    sigprocmask(SIG_UNBLOCK, &only, nullptr);
    raise(signalNumber);
    // Reached only for a signal whose default is not to end the process.
    _exit(128 + signalNumber);
}

}  // namespace app
