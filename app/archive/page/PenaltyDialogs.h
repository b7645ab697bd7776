#pragma once

#include "archive/page/ArchiveRows.h"

#include <functional>

class WindowServices;

// The disciplinary-record dialog in its new and edit forms, brought by the dialogs of new records.
// Until it is registered the page draws its links grey and ignores them.
struct PenaltyDialogs {
    // The new form: true when it stored a record and left the application's archive fields set for it
    // (new-archive and edit flags 1), so that the archive window opens on it.
    std::function<bool(WindowServices&)> runNew;
    // The edit form of the record: true when it stored the changes.
    std::function<bool(WindowServices&, const archive::PenaltyRow& record)> runEdit;
};

PenaltyDialogs& PenaltyDialogHooks();
