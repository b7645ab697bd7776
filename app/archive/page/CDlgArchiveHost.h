#pragma once

#include "app/view/ArchiveHost.h"
#include "common/widgets/CSkinButton.h"

#include <QWidget>

#include <string>

class CDlgGLZLView;
class CVELMApp;
class WindowServices;

// The archive panel the main view shows while a person is selected: a title band with the person's
// name and a close button over the archive page.
class CDlgArchiveHost : public QWidget, public ArchiveHost {
public:
    static constexpr int kBandHeight = 37;
    static constexpr int kPageTop = 43;
    static constexpr int IDC_CLOSE = 1170;

    CDlgArchiveHost(CVELMApp& app, WindowServices& windows, QWidget* parent);
    ~CDlgArchiveHost() override;

    QWidget* Widget() override { return this; }
    void ReloadForSelection() override;
    int SortMode() const override;
    void OnSortCommand(int id) override;

    const std::string& Title() const { return m_strTitle; }
    CDlgGLZLView* Page() const { return m_pPage; }
    CSkinButton& CloseButton() { return m_btnClose; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void OnClose();

    CVELMApp& m_app;
    WindowServices& m_windows;
    std::string m_strTitle = "管理资料...";
    CSkinButton m_btnClose;
    CDlgGLZLView* m_pPage = nullptr;
};
