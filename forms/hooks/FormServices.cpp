#include "forms/hooks/FormServices.h"

#include "platform/ui/core/WorkRunner.h"

namespace forms {

namespace {

ItemView g_neutralView;
ArchiveSession g_neutralSession;
// Chooses nothing, so it has no long work to run.
class NeutralDialogs : public CellDialogs {
public:
    ui::WorkRunner& Runner() override { return ui::DirectRunner(); }
};

NeutralDialogs g_neutralDialogs;

ItemView* g_view = nullptr;
ArchiveSession* g_session = nullptr;
CellDialogs* g_dialogs = nullptr;

} // namespace

ItemView& ActiveView() {
    return g_view ? *g_view : g_neutralView;
}

ArchiveSession& Session() {
    return g_session ? *g_session : g_neutralSession;
}

CellDialogs& Dialogs() {
    return g_dialogs ? *g_dialogs : g_neutralDialogs;
}

void SetActiveView(ItemView* view) {
    g_view = view;
}

void SetSession(ArchiveSession* session) {
    g_session = session;
}

void SetDialogs(CellDialogs* dialogs) {
    g_dialogs = dialogs;
}

ServicesScope::ServicesScope(ItemView* view, ArchiveSession* session, CellDialogs* dialogs)
    : m_view(g_view), m_session(g_session), m_dialogs(g_dialogs) {
    g_view = view;
    g_session = session;
    g_dialogs = dialogs;
}

ServicesScope::~ServicesScope() {
    g_view = m_view;
    g_session = m_session;
    g_dialogs = m_dialogs;
}

} // namespace forms
