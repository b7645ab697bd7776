#pragma once

#include "forms/hooks/ArchiveSession.h"
#include "forms/hooks/CellDialogs.h"
#include "forms/hooks/ItemView.h"

// The services the drawn items reach while they are laid out, drawn, clicked, stored and read: the active
// form view, the application's archive session and the archive dialogs. The application names them; when
// none is named, neutral ones answer (an off-screen view at zoom 1, no archive, no dialogs).
namespace forms {

ItemView& ActiveView();
ArchiveSession& Session();
CellDialogs& Dialogs();

// Each setter takes a service that outlives its use, or null for the neutral one.
void SetActiveView(ItemView* view);
void SetSession(ArchiveSession* session);
void SetDialogs(CellDialogs* dialogs);

// Names services for the life of the scope and restores the previous ones (tests, off-screen views).
class ServicesScope {
public:
    ServicesScope(ItemView* view, ArchiveSession* session, CellDialogs* dialogs = nullptr);
    ~ServicesScope();
    ServicesScope(const ServicesScope&) = delete;
    ServicesScope& operator=(const ServicesScope&) = delete;

private:
    ItemView* m_view;
    ArchiveSession* m_session;
    CellDialogs* m_dialogs;
};

} // namespace forms
