#include "forms/hooks/FormServices.h"

#include "platform/ui/core/WorkRunner.h"

namespace forms {

namespace {

// Chooses nothing, so it has no long work to run.
class NeutralDialogs : public CellDialogs {
public:
    ui::WorkRunner& Runner() override { return ui::DirectRunner(); }
};

} // namespace

ItemView& FormServices::View() const {
    static ItemView neutral;
    return m_view ? *m_view : neutral;
}

ArchiveSession& FormServices::Session() const {
    static ArchiveSession neutral;
    return m_session ? *m_session : neutral;
}

CellDialogs& FormServices::Dialogs() const {
    static NeutralDialogs neutral;
    return m_dialogs ? *m_dialogs : neutral;
}

} // namespace forms
