#pragma once

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "app/ChangeJournal.h"
#include "app/EmergencySave.h"
#include "platform/DialogService.h"
#include "platform/LocaleServices.h"
#include "register/Register.h"

namespace app {

// The question that offers a journal back; `copyPath` names the emergency copy that holds the
// same changes.
std::string RecoveryQuestion(const std::string& fileName, int changes, std::int64_t lastChangeNs,
                             const std::string& copyPath, const platform::LocaleServices& locale);

// Offers back what programs that ended without letting go of their changes (killed, crashed, the
// power gone) left in journals for `fileName`, just after the register was loaded from it (or
// started without a file) and `journal` started from it. A journal that starts from the file as
// it is now is asked about; its changes are first written as an emergency copy to the first of
// `places` that takes it, unless one already holds them, so that no answer (nor a crash while the
// question is open) loses them. Yes gives the
// register with the changes made again, and `journal` goes on in that journal; No removes it. A
// journal that starts from another version of the file is never replayed onto it: the records
// its changes hold go into an emergency copy, a message says where, and it is removed.
std::optional<reg::RegisterImage> OfferLeftChanges(const reg::Register& cds1, const std::string& fileName,
                                                   ChangeJournal& journal, const std::vector<UnsavedCopyPlace>& places,
                                                   platform::DialogService& dialogs,
                                                   const platform::LocaleServices& locale);

}  // namespace app
