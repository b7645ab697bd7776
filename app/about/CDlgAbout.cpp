/*
 * Shows the About dialog from a template described in code. The constructor registers the template
 * and gives all three links the same readme path; OnInitDialog sets the caption and ties the
 * button and link members to their controls by id; OnDrawExtra paints the banner and the picture.
 * OnAppAbout runs the dialog modally, and ShowAboutBox does the same through the global theApp.
 */
#include "app/about/CDlgAbout.h"

#include "app/about/AboutCaption.h"
#include "app/login/PasswordDialogs.h"
#include "app/shell/CVELMApp.h"
#include "app/shell/StartupServices.h"
#include "platform/gdi/Dc.h"
#include "platform/gdi/ResourceModule.h"
#include "platform/ui/DialogTemplate.h"
#include "platform/sys/ProgramFile.h"

#include <mutex>

namespace {

constexpr int kPicture = 252;
constexpr int kLinkProject = 1132;
// 1160 and 1161 are also control ids in the server settings template; an id has to be unique only
// within its own dialog.
constexpr int kLinkSetup = 1160;
constexpr int kLinkLimits = 1161;
constexpr int kPictureLeft = 24;
constexpr int kPictureGap = 14;
constexpr const char* kReadme = "README.md";

void RegisterAboutTemplate() {
    static std::once_flag once;
    std::call_once(once, [] {
        using ui::ControlKind;
        ui::DialogTemplate t;
        t.id = IDD_ABOUTBOX;
        t.cx = 302;
        t.cy = 171;
        t.style = ui::kPopup | ui::kCentred;
        t.controls = {
            {ControlKind::Static, 0, "领导干部廉政档案管理系统", 80, 74, 210, 10},
            {ControlKind::Static, 0, "版本 V4.7.1", 80, 87, 210, 9},
            {ControlKind::Static, kLinkProject, "项目说明：README.md", 80, 102, 210, 9},
            {ControlKind::Static, kLinkSetup, "安装与运行：README.md 中的“Set-up”", 80, 114, 210, 9},
            {ControlKind::Static, kLinkLimits, "已知限制：README.md 中的“What the system does not do”", 80, 126, 210,
             9},
            {ControlKind::Button, ui::IDOK, "确定", 244, 151, 46, 14},
            {ControlKind::Button, IDC_SKIN_CLOSE, "", 284, 4, 12, 12, ui::kNoTabStop},
        };
        ui::DialogTemplates::Add(std::move(t));
    });
}

std::string ReadmePath(const CVELMApp& app) {
    const std::string folder = app.Services() != nullptr ? app.Services()->ProgramFolder() : sys::ProgramFolder(true);
    // The file name is appended without a separator, so the folder text must already end in one.
    return folder + kReadme;
}

} // namespace

CDlgAbout::CDlgAbout(QWidget* parent, CVELMApp& app)
    : CSkinDialog(IDD_ABOUTBOX, parent), m_linkProject(ReadmePath(app)), m_linkSetup(ReadmePath(app)),
      m_linkLimits(ReadmePath(app)), m_app(app) {
    // The base constructor has taken the template id by now, so this order holds only as long as
    // the base looks the template up later than in its constructor.
    RegisterAboutTemplate();
}

CDlgAbout::~CDlgAbout() = default;

bool CDlgAbout::OnInitDialog() {
    // The caption depends on the running mode and is set before the base class initialises, so
    // that the base already finds it.
    m_strCaption = AboutCaption(m_app.m_bSocketMode, m_app.m_bReportClient, m_app.m_bSQLServer);
    SetWindowText(m_strCaption);
    CSkinDialog::OnInitDialog();
    SubclassDlgItem(ui::IDOK, &m_btnOK);
    SubclassDlgItem(kLinkProject, &m_linkProject);
    SubclassDlgItem(kLinkSetup, &m_linkSetup);
    SubclassDlgItem(kLinkLimits, &m_linkLimits);
    return true;
}

void CDlgAbout::OnDrawExtra(gdi::Dc& dc) {
    const int below = login::DrawDialogBanner(*this, dc);
    const gdi::Bitmap picture = gdi::LoadBitmap(kPicture);
    if (!picture.IsNull()) {
        // The picture starts 14 below the value the banner call returns: with below at 60 its top
        // is at 74. Pure magenta pixels are left out, and a picture that did not load is skipped.
        dc.DrawBitmapTransparent(kPictureLeft, below + kPictureGap, picture, gdi::RGB(255, 0, 255));
    }
}

void CVELMApp::OnAppAbout() {
    CDlgAbout about(nullptr, *this);
    about.DoModal();
}

void ShowAboutBox() {
    theApp.OnAppAbout();
}
