#pragma once

#include <exception>
#include <utility>

#include "platform/DialogService.h"

namespace platform {

// Runs a handler body; an error ends the body and is shown in the general error box, and the
// program carries on. An exception must never leave a Qt slot.
// Returns whether the body ran to its end.
template <typename Body>
bool RunGuarded(DialogService& dialogs, Body&& body) noexcept {
    const char* errorText = nullptr;
    std::exception_ptr error;  // keeps the exception, and so its text, alive for the box
    try {
        std::forward<Body>(body)();
        return true;
    } catch (const std::exception& e) {
        error = std::current_exception();
        errorText = e.what();
    } catch (...) {
        errorText = "Unbekannter Fehler";
    }
    try {
        ShowErrorBox(dialogs, ErrorBoxText(errorText));
    } catch (...) {
        // Nothing is left to tell the user with.
    }
    return false;
}

}  // namespace platform
