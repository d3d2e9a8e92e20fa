/*
 * Handles an end of the program that comes from outside. A logout reaches AnswerLogout through
 * CommitData and may ask the user about unsaved changes; a caught signal reaches EndBySignal,
 * which asks nothing, tries to keep a copy and ends the process.
 */
#include "app/SessionEnd.h"

#include <QGuiApplication>
#include <QSessionManager>

#include <cstdio>
#include <ctime>
#include <exception>

#include "app/EmergencySave.h"
#include "app/TformMain.h"

namespace app {

namespace {

class QtLogoutRequest : public LogoutRequest {
public:
    explicit QtLogoutRequest(QSessionManager& manager) : FManager(manager) {}
    bool AllowsInteraction() override { return FManager.allowsInteraction(); }
    void Release() override { FManager.release(); }
    void Cancel() override { FManager.cancel(); }

private:
    QSessionManager& FManager;
};

}  // namespace

void AnswerLogout(TformMain& formMain, LogoutRequest& request) {
    // Changes are tested first, so without any the session manager is not asked, which could mean
    // waiting for it.
    if (!formMain.HasUnsavedChanges() || !request.AllowsInteraction()) {
        return;
    }
    const bool mayEnd = formMain.MayClose();
    // Released only after MayClose, which may show dialogs, and whichever way it was answered.
    request.Release();
    if (!mayEnd) {
        request.Cancel();
    }
}

void EndBySignal(TformMain& formMain, int signalNumber) {
    reg::Register& cds1 = formMain.DataSet();
    if (formMain.HasUnsavedChanges() && cds1.Active()) {
        const UnsavedCopyOutcome outcome =
            KeepUnsavedCopy(cds1, formMain.FileName(), UnsavedCopyPlaces(formMain.FileName()), std::time(nullptr));
        if (outcome.copy) {
            std::fprintf(stderr, "%s\n", outcome.copy->c_str());
            formMain.NoteUnsavedCopy(*outcome.copy);
        } else {
            for (const std::string& failure : outcome.failures) {
                std::fprintf(stderr, "kolvaro: %s\n", failure.c_str());
            }
        }
    }
    // Ending by a signal or _exit does not flush stdio buffers, so it happens here.
    std::fflush(stderr);
    SignalWatch::EndAsSignalled(signalNumber);
}

SessionEnd::SessionEnd(TformMain& formMain) : FFormMain(formMain), FSignals({SIGTERM, SIGHUP, SIGINT}) {
    connect(&FSignals, &SignalWatch::Caught, this, [this](int signalNumber) { EndBySignal(FFormMain, signalNumber); });
    // Without a QGuiApplication the cast gives null and only the signals are handled.
    if (auto* application = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        connect(application, &QGuiApplication::commitDataRequest, this, &SessionEnd::CommitData);
    }
}

void SessionEnd::CommitData(QSessionManager& manager) {
    QtLogoutRequest request(manager);
    AnswerLogout(FFormMain, request);
}

}  // namespace app
