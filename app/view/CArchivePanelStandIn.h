#pragma once

#include "app/view/ArchiveHost.h"

#include <QWidget>
#include <functional>
#include <string>

// The archive panel until the archive subsystem brings its own: the title band with the selected
// person's name and a note that the archive list is not part of this build.
class CArchivePanelStandIn : public QWidget, public ArchiveHost {
public:
    explicit CArchivePanelStandIn(std::function<std::string()> selectedName, QWidget* parent = nullptr);

    QWidget* Widget() override { return this; }
    void ReloadForSelection() override;
    const std::string& Title() const { return m_strTitle; }
    int Reloads() const { return m_nReloads; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::function<std::string()> m_selectedName;
    std::string m_strTitle;
    int m_nReloads = 0;
};
