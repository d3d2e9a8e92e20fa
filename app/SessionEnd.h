#pragma once

#include <QObject>

#include "app/SignalWatch.h"

class QSessionManager;
class TformMain;

namespace app {

// What a logout asks of the program through the desktop's session manager.
class LogoutRequest {
public:
    virtual ~LogoutRequest() = default;
    // Whether the program may show a dialog now; asking may wait for the session manager.
    virtual bool AllowsInteraction() = 0;
    // Done with dialogs: the session manager may go on.
    virtual void Release() = 0;
    // Stops the logout.
    virtual void Cancel() = 0;
};

// A logout asks about unsaved changes exactly as closing the window does; when that closing
// would be refused (a save failed or "Speichern unter" was cancelled), the logout is stopped.
// Without changes, or when no dialog is allowed, nothing is asked: the end that follows then
// keeps the changes as after a signal.
void AnswerLogout(TformMain& formMain, LogoutRequest& request);

// Ends the program on SIGTERM, SIGHUP or SIGINT. Applied changes not yet saved are first written
// as a copy to the first of UnsavedCopyPlaces() that takes it, never to the register file
// itself, and the copy's path goes to standard error; where none takes it, each place's failure.
void EndBySignal(TformMain& formMain, int signalNumber);

// How the main window meets the end of the desktop session and the signals that end a program.
class SessionEnd : public QObject {
    Q_OBJECT

public:
    explicit SessionEnd(TformMain& formMain);

private:
    void CommitData(QSessionManager& manager);

    TformMain& FFormMain;
    SignalWatch FSignals;
};

}  // namespace app
