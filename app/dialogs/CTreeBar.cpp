/*
 * Hosts a panel made by the factory it is given, and passes each new size on to it.
 */
#include "app/dialogs/CTreeBar.h"

#include "app/dialogs/AppTemplates.h"

CTreeBar::CTreeBar(PanelFactory makePanel, QWidget* parent)
    : ui::Dialog(IDD_TREE_BAR, parent), m_makePanel(std::move(makePanel)) {
    RegisterAppTemplates();
}

CTreeBar::~CTreeBar() = default;

bool CTreeBar::Create(QWidget* parent) {
    return ui::Dialog::Create(parent);
}

void CTreeBar::OnSize(int, int cx, int cy) {
    if (!m_bPanelTried && IsWindowCreated()) {
        // Set before the factory runs, so a sizing during creation cannot make a second panel, and
        // a factory that returns nothing is not asked again.
        m_bPanelTried = true;
        if (m_makePanel) {
            m_pPanel = m_makePanel(this);
        }
        if (m_pPanel) {
            ++m_nPanelsCreated;
            m_pPanel->setParent(this);
            m_pPanel->setGeometry(0, 0, 100, 100);
            m_pPanel->show();
        }
    }
    if (m_pPanel) {
        m_pPanel->setGeometry(0, 0, cx, cy);
    }
}

void CTreeBar::OnDestroy() {
    // The panel is also a Qt child of the bar; deleting it here takes it off the child list, so it
    // is not deleted twice.
    m_pPanel.reset();
    ui::Dialog::OnDestroy();
}
