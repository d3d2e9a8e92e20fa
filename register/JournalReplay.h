#pragma once

#include <vector>

#include "register/JournalFormat.h"
#include "register/Record.h"

namespace reg {

// The register that the journal's commands leave when run on `start` in their order: a stored
// record replaces the record of its ID, if any, and goes to the end of the register order; a
// deleted ID is taken out (an ID the register lacks changes nothing); the counter is the last
// change's. Notes change nothing.
RegisterImage ReplayJournal(RegisterImage start, const std::vector<JournalEntry>& entries);

// How many of the entries changed the register.
int ChangeCount(const std::vector<JournalEntry>& entries);

}  // namespace reg
