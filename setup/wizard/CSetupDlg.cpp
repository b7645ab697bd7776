/*
 * Leads the user through the three pages and runs the installation between the second and the
 * third. m_nPage is the single record of the position, and UpdatePages derives the visible page
 * and buttons from it. Install collects the choices from the pages, then lets the installer work
 * on another thread with this window as its InstallUi. The installer's progress calls come back
 * through OnWindowThread, so the progress counters and widgets are touched on the window's thread
 * only.
 */
#include "setup/wizard/CSetupDlg.h"

#include "platform/gdi/ResourceModule.h"
#include "platform/gdi/SysColour.h"
#include "platform/ui/OffWindowThread.h"
#include "setup/SetupSettings.h"
#include "setup/wizard/CSetupAboutDlg.h"
#include "setup/wizard/WizardTemplates.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QIcon>
#include <QMenu>
#include <QPixmap>
#include <QThread>

namespace {

constexpr const char* kCaption = "VELM 安装程序";
constexpr const char* kMakerAddress = "https://www.example.com/velm/";
constexpr const char* kAboutItem = "关于 Setup(&A)...";
constexpr int kEmblemLeft = 432;
constexpr int kEmblemTop = 6;
constexpr gdi::COLORREF kStripRed = gdi::RGB(255, 0, 0);

} // namespace

CSetupDlg::CSetupDlg(CSetupPayload& payload, setup::SetupSettings& settings, setup::InstallLocations where,
                     QWidget* parent)
    : ui::Dialog(IDD_SETUP_DIALOG, parent), m_link(kMakerAddress), m_payload(payload), m_settings(settings),
      m_where(std::move(where)) {
    RegisterSetupTemplates();
    // Exit ends the dialog directly and does not pass through the m_bInstalling test of OnCancel;
    // during an installation it is the disabled button that holds it back.
    OnCommandId(IDC_NEXT, [this] { OnNext(); });
    OnCommandId(IDC_BACK, [this] { OnBack(); });
    OnCommandId(IDC_EXIT, [this] { EndDialog(IDC_EXIT); });
}

CSetupDlg::~CSetupDlg() = default;

bool CSetupDlg::OnInitDialog() {
    const gdi::Bitmap icon = gdi::LoadBitmap(IDR_SETUP_ICON);
    if (!icon.IsNull()) {
        setWindowIcon(QIcon(QPixmap::fromImage(icon.Image())));
    }
    SubclassDlgItem(IDC_MAKER_LINK, &m_link);
    const gdi::Rect area = GetControlRect(GetDlgItem(IDC_PAGE_AREA));
    // The stored settings supply the first values: edition 0 and no outline option when nothing
    // was saved, and the default folder when the saved path is empty.
    m_dlgEdition = std::make_unique<CDlgEdition>(m_settings.GetInt(setup::kSelect, 0));
    m_dlgInstallPath = std::make_unique<CDlgInstallPath>(m_settings.GetString(setup::kFilePath), m_where.defaultFolder,
                                                         m_settings.GetInt(setup::kOutlineWJ, 0) != 0);
    m_dlgSetupFinish = std::make_unique<CDlgSetupFinish>();
    // The pages become children of this window and all cover the same area, so just one of them
    // may be visible at a time.
    for (ui::Dialog* page :
         std::initializer_list<ui::Dialog*>{m_dlgEdition.get(), m_dlgInstallPath.get(), m_dlgSetupFinish.get()}) {
        page->Create(this);
        page->setGeometry(area.left, area.top, area.Width(), area.Height());
    }
    m_dlgEdition->show();
    SubclassDlgItem(IDC_BACK, &m_btnBack);
    SubclassDlgItem(IDC_NEXT, &m_btnNext);
    SubclassDlgItem(IDC_EXIT, &m_btnExit);
    SetWindowText(kCaption);
    // The strip lies directly above the line.
    const gdi::Rect line = GetControlRect(GetDlgItem(IDC_PROGRESS_LINE));
    // The strip is as high as the line itself: a line from y 400 to 402 gives a strip from 398 to
    // 400.
    m_rcProgress = gdi::Rect{line.left, line.top - line.Height(), line.right, line.top};
    UpdatePages();
    return true;
}

void CSetupDlg::OnPaint(gdi::Dc& dc) {
    const gdi::Rect client = GetClientRect();
    const gdi::COLORREF shadow = gdi::GetSysColor(gdi::COLOR_BTNSHADOW);
    dc.Draw3dRect(client, shadow, shadow);
    dc.DrawBitmap(0, 0, gdi::LoadBitmap(IDB_SETUP_BANNER));
    dc.DrawBitmap(kEmblemLeft, kEmblemTop, gdi::LoadBitmap(IDB_SETUP_EMBLEM));
    const gdi::Rect line = GetControlRect(GetDlgItem(IDC_PROGRESS_LINE));
    dc.Draw3dRect(line, shadow, gdi::GetSysColor(gdi::COLOR_BTNHIGHLIGHT));
    if (m_nProgressTotal > 0) {
        // Dividing as double keeps small steps: a strip 300 wide with 400 steps is filled to 75
        // after 100 of them, where integer division would give 0 throughout.
        const double share = static_cast<double>(m_rcProgress.Width()) / m_nProgressTotal * m_nProgressCount;
        gdi::Rect filled = m_rcProgress;
        filled.right = m_rcProgress.left + static_cast<int>(share);
        dc.FillSolidRect(filled, kStripRed);
    } else {
        // Before a total is known the strip takes the button face colour, which also avoids a
        // division by zero.
        dc.FillSolidRect(m_rcProgress, gdi::GetSysColor(gdi::COLOR_BTNFACE));
    }
}

void CSetupDlg::contextMenuEvent(QContextMenuEvent* event) {
    QMenu menu(this);
    menu.addAction(QString::fromUtf8(kAboutItem), [this] { ShowAbout(); });
    menu.exec(event->globalPos());
}

void CSetupDlg::ShowAbout() {
    CSetupAboutDlg about(this);
    about.DoModal();
}

// Can be called at any time, since it sets the state from m_nPage alone. Next is hidden on page 3
// and not shown again here, so there is no way back from that page.
void CSetupDlg::UpdatePages() {
    m_dlgEdition->setVisible(m_nPage == 1);
    m_btnBack.setVisible(m_nPage != 1);
    m_dlgInstallPath->setVisible(m_nPage == 2);
    m_btnNext.setText(QString::fromUtf8(m_nPage == 2 ? "安装" : "下一步"));
    if (m_nPage == 3) {
        m_btnBack.hide();
        m_btnNext.hide();
    }
    m_dlgSetupFinish->setVisible(m_nPage == 3);
}

// Counts up to 3 before installing but leaves the screen alone, so page 2 stays visible during the
// work. Install then shows page 3 or sets the number back to 2.
void CSetupDlg::OnNext() {
    ++m_nPage;
    if (m_nPage == 3) {
        Install();
        return;
    }
    UpdatePages();
}

void CSetupDlg::OnBack() {
    --m_nPage;
    UpdatePages();
}

void CSetupDlg::Install() {
    // The page's members may be older than its controls, for typing alone does not change them.
    m_dlgInstallPath->UpdateData(true);
    setup::InstallRequest request;
    request.edition = m_dlgEdition->GetSelectedEdition();
    request.editionName = m_dlgEdition->GetSelectedEditionName();
    request.folder = m_dlgInstallPath->m_strFilePath;
    request.outlineWJ = m_dlgInstallPath->m_bOutlineWJ;
    request.velmServer = m_dlgInstallPath->m_bVELMServer;
    setup::CInstaller installer(m_payload, m_settings, m_where, *this);
    // Must come after the installer is built and before it runs, so that the hook can change its
    // steps.
    if (m_prepareInstaller) {
        m_prepareInstaller(installer);
    }
    // Unpacking, the database upgrade and the final flush of the folder take as long as the disk makes them.
    m_bInstalling = true;
    for (QWidget* button : std::initializer_list<QWidget*>{&m_btnBack, &m_btnNext, &m_btnExit}) {
        button->setEnabled(false);
    }
    // The lambda refers to locals of this method and its result is read right below, so the call
    // must not return before the installer has finished.
    ui::RunOffWindowThread([&] { m_lastOutcome = installer.Run(request); });
    for (QWidget* button : std::initializer_list<QWidget*>{&m_btnBack, &m_btnNext, &m_btnExit}) {
        button->setEnabled(true);
    }
    m_bInstalling = false;
    switch (m_lastOutcome) {
    case setup::InstallOutcome::Finished:
        UpdatePages();
        break;
    // The installation was given up but the wizard goes on: the user is back on page 2, with the
    // choices still in the controls, and can try again.
    case setup::InstallOutcome::Stopped:
        m_nPage = 2;
        UpdatePages();
        break;
    case setup::InstallOutcome::Ended:
        EndDialog(IDC_EXIT);
        break;
    }
}

void CSetupDlg::OnCancel() {
    // Esc or the window's closing would take the window from under the installation.
    if (!m_bInstalling) {
        ui::Dialog::OnCancel();
    }
}

// Posted steps run later, in the order they were posted, and the caller does not wait for them.
void CSetupDlg::OnWindowThread(std::function<void()> step) {
    if (QThread::currentThread() == thread()) {
        step();
    } else {
        QMetaObject::invokeMethod(this, std::move(step), Qt::QueuedConnection);
    }
}

void CSetupDlg::SetProgressTotal(int total) {
    // The total is captured by value because a posted step runs after this method has returned.
    // Resetting the count lets a second installation start with an empty strip.
    OnWindowThread([this, total] {
        m_nProgressTotal = total;
        m_nProgressCount = 0;
    });
}

void CSetupDlg::StepProgress() {
    OnWindowThread([this] {
        ++m_nProgressCount;
        // Each step shows at once.
        repaint(m_rcProgress.left, m_rcProgress.top, m_rcProgress.Width(), m_rcProgress.Height());
    });
}

void CSetupDlg::SetBusy(bool busy) {
    // Qt keeps override cursors on a stack, so each call with true needs one with false.
    OnWindowThread([busy] {
        if (busy) {
            QApplication::setOverrideCursor(Qt::WaitCursor);
        } else {
            QApplication::restoreOverrideCursor();
        }
    });
}
