#pragma once

#include "register/Register.h"

namespace app {

// Runs a step that leaves an open edit (a save, the export's walk) and begins the pending new
// record again afterwards, also when the step fails, so the boxes that still show it and the
// record that "Übernehmen" stores stay one and the same.
template <typename Step>
void KeepingPendingRecord(reg::Register& records, Step&& step) {
    if (records.State() != reg::RegisterState::Inserting) {
        step();
        return;
    }
    try {
        step();
    } catch (...) {
        if (records.Active() && records.State() != reg::RegisterState::Inserting) {
            records.Append();
        }
        throw;
    }
    if (records.Active() && records.State() != reg::RegisterState::Inserting) {
        records.Append();
    }
}

}  // namespace app
