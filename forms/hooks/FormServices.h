#pragma once

#include "forms/hooks/ArchiveSession.h"
#include "forms/hooks/CellDialogs.h"
#include "forms/hooks/ItemView.h"

// What the items of a form use of the program while they are read, stored, laid out, drawn and clicked: the
// view they are shown in, the application's archive session and the archive dialogs. Whoever holds the pages
// hands these in; a service it leaves unnamed answers as the neutral one (an off-screen view at zoom 1, no
// archive, no dialogs), so the model also works on its own.
namespace forms {

class FormServices {
public:
    FormServices() = default;
    // Each service outlives its use, or is null for the neutral one.
    FormServices(ItemView* view, ArchiveSession* session, CellDialogs* dialogs = nullptr)
        : m_view(view), m_session(session), m_dialogs(dialogs) {}

    ItemView& View() const;
    ArchiveSession& Session() const;
    CellDialogs& Dialogs() const;

    // The same session and dialogs for another view (a printout, an exported picture).
    FormServices ForView(ItemView* view) const { return {view, m_session, m_dialogs}; }

private:
    ItemView* m_view = nullptr;
    ArchiveSession* m_session = nullptr;
    CellDialogs* m_dialogs = nullptr;
};

} // namespace forms
