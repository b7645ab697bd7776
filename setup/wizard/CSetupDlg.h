#pragma once

#include "common/widgets/CSkinButton.h"
#include "common/widgets/CStaticLink.h"
#include "platform/ui/Dialog.h"
#include "setup/CInstaller.h"
#include "setup/InstallLocations.h"
#include "setup/InstallUi.h"
#include "setup/wizard/CDlgEdition.h"
#include "setup/wizard/CDlgInstallPath.h"
#include "setup/wizard/CDlgSetupFinish.h"

#include <functional>
#include <memory>

class CSetupPayload;
class QContextMenuEvent;

namespace setup {
class SetupSettings;
}

// The installer's only window: a borderless three-page wizard (edition, folder and options, done) with
// a progress strip above its buttons. Next on page 2 runs the installation on a thread of its own while the
// window keeps painting its strip and shows the installation's questions and messages; its buttons and Esc
// do nothing meanwhile.
class CSetupDlg : public ui::Dialog, public setup::InstallUi {
public:
    CSetupDlg(CSetupPayload& payload, setup::SetupSettings& settings, setup::InstallLocations where,
              QWidget* parent = nullptr);
    ~CSetupDlg() override;

    void OnNext();
    void OnBack();
    void UpdatePages();
    void ShowAbout();

    // The window's side of the installation, called from the installation's thread or the window's.
    void SetProgressTotal(int total) override;
    void StepProgress() override;
    void SetBusy(bool busy) override;

    // Tests slow or fail a step of the installation through its installer before it runs.
    std::function<void(setup::CInstaller&)> m_prepareInstaller;

    int Page() const { return m_nPage; }
    const gdi::Rect& ProgressRect() const { return m_rcProgress; }
    setup::InstallOutcome LastOutcome() const { return m_lastOutcome; }

    CStaticLink m_link;
    CSkinButton m_btnBack;
    CSkinButton m_btnNext;
    CSkinButton m_btnExit;
    std::unique_ptr<CDlgEdition> m_dlgEdition;
    std::unique_ptr<CDlgInstallPath> m_dlgInstallPath;
    std::unique_ptr<CDlgSetupFinish> m_dlgSetupFinish;

protected:
    bool OnInitDialog() override;
    void OnCancel() override;
    void OnPaint(gdi::Dc& dc) override;
    int OnNcHitTest(gdi::Point /*point*/) override { return ui::HTCAPTION; }
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void Install();
    // Runs the step on the window's thread: at once when called there, else posted to it.
    void OnWindowThread(std::function<void()> step);

    CSetupPayload& m_payload;
    setup::SetupSettings& m_settings;
    setup::InstallLocations m_where;
    int m_nPage = 1;
    int m_nProgressTotal = 0;
    int m_nProgressCount = 0;
    gdi::Rect m_rcProgress;
    setup::InstallOutcome m_lastOutcome = setup::InstallOutcome::Stopped;
    bool m_bInstalling = false;
};
