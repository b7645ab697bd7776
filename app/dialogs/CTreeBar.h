#pragma once

#include "platform/ui/Dialog.h"

#include <functional>
#include <memory>

// The dialog bar at the frame's left edge that creates and hosts the unit and person tree panel, once,
// at its first sizing, and keeps it filling the bar.
class CTreeBar : public ui::Dialog {
public:
    // Makes the tree panel inside the bar: the frame that holds the tree hands it in.
    using PanelFactory = std::function<std::unique_ptr<QWidget>(QWidget* bar)>;

    explicit CTreeBar(PanelFactory makePanel, QWidget* parent = nullptr);
    ~CTreeBar() override;

    bool Create(QWidget* parent);
    QWidget* Panel() const { return m_pPanel.get(); }
    int PanelsCreated() const { return m_nPanelsCreated; }

protected:
    void OnSize(int type, int cx, int cy) override;
    void OnDestroy() override;

private:
    PanelFactory m_makePanel;
    std::unique_ptr<QWidget> m_pPanel;
    bool m_bPanelTried = false;
    int m_nPanelsCreated = 0;
};
