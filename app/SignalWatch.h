#pragma once

#include <QObject>

#include <csignal>
#include <initializer_list>
#include <vector>

class QSocketNotifier;

namespace app {

// Turns the signals that end a program (SIGTERM from a logout or `kill`, SIGHUP, SIGINT) into a
// Qt signal in the event loop: the handler only writes the signal's number into a pipe, which a
// socket notifier reads, so the work that follows runs as any other event. A signal that was
// ignored when the watch began (as `nohup` leaves SIGHUP) stays ignored. One watch at a time.
class SignalWatch : public QObject {
    Q_OBJECT

public:
    explicit SignalWatch(std::initializer_list<int> signalNumbers, QObject* parent = nullptr);
    ~SignalWatch() override;
    SignalWatch(const SignalWatch&) = delete;
    SignalWatch& operator=(const SignalWatch&) = delete;

    // Ends the process as the signal's default action does, so that whoever started it learns
    // what ended it.
    [[noreturn]] static void EndAsSignalled(int signalNumber);

signals:
    void Caught(int signalNumber);

private:
    void ReadPipe();

    struct Watched {
        int signalNumber;
        struct sigaction previous;
    };
    std::vector<Watched> FWatched;
    int FReadEnd = -1;
    int FWriteEnd = -1;
    QSocketNotifier* FNotifier = nullptr;
};

}  // namespace app
