/*
 * Runs the login window from opening to a confirmed login. OnInitDialog fits the window to the
 * primary screen and lets LayOut choose a picture and, with it, the rectangles shared by the edit
 * boxes and the mouse handlers. Enter in the password box or a left click in the login rectangle
 * leads to TryLogin, which copies the boxes into members, checks them and ends the dialog only
 * when no message comes back. The channel probe is a single object shared by all login windows.
 */
#include "app/login/CDlgLogin.h"

#include "app/dialogs/CSkinDialog.h"
#include "app/login/LoginCheck.h"
#include "app/login/LoginLayout.h"
#include "app/login/LoginTemplates.h"
#include "app/shell/CVELMApp.h"
#include "app/shell/SettingNames.h"
#include "app/shell/StartupServices.h"
#include "common/file/CFuncFile.h"
#include "platform/gdi/ResourceModule.h"

#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScreen>

#include <mutex>

namespace {

constexpr int kBitmapCloseHover = 144;
constexpr int kBitmapClose = 145;
constexpr gdi::COLORREF kLoginBackground = gdi::RGB(200, 18, 7);
constexpr gdi::COLORREF kEdition16Theme = gdi::RGB(24, 167, 202);
constexpr gdi::COLORREF kDefaultTheme = gdi::RGB(204, 0, 0);
constexpr int kCloseRightInset = 25;
constexpr int kLineOffsetX = 76;
constexpr int kLineOffsetY = 381;

struct Probe {
    std::mutex mutex;
    std::function<bool()> isConnected;
};

// Created at the first use, so SetChannelProbe can be called before a login window exists.
Probe& ChannelProbe() {
    static Probe probe;
    return probe;
}

// False while no probe is set. The mutex stays locked while the probe runs, so a probe must not
// call SetChannelProbe: that would lock the same non-recursive mutex twice.
bool IsChannelConnected() {
    std::lock_guard lock(ChannelProbe().mutex);
    return ChannelProbe().isConnected && ChannelProbe().isConnected();
}

QRect ToQRect(const gdi::Rect& r) {
    return QRect(r.left, r.top, r.right - r.left, r.bottom - r.top);
}

// The right and bottom edges lie outside, which matches ToQRect: an area from 323 to 371 is 48
// pixels wide and is hit at 370 but not at 371.
bool Contains(const gdi::Rect& r, const QPoint& p) {
    return p.x() >= r.left && p.x() < r.right && p.y() >= r.top && p.y() < r.bottom;
}

} // namespace

CDlgLogin::CDlgLogin(QWidget* parent, CVELMApp& app) : ui::Dialog(IDD_DLG_LOGIN, parent), m_app(app) {
    RegisterLoginTemplates();
    // Without tracking, Qt reports mouse moves only while a button is held, and the hand cursor
    // would not appear when the pointer merely passes over the login area.
    setMouseTracking(true);
}

CDlgLogin::~CDlgLogin() = default;

void CDlgLogin::SetChannelProbe(std::function<bool()> probe) {
    std::lock_guard lock(ChannelProbe().mutex);
    ChannelProbe().isConnected = std::move(probe);
}

bool CDlgLogin::OnInitDialog() {
    ui::Dialog::OnInitDialog();
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        setGeometry(screen->geometry());
    }
    if (SubclassDlgItem(IDC_SKIN_CLOSE, &m_btnClose)) {
        m_btnClose.SetBitmaps(kBitmapCloseHover, gdi::RGB(0, 0, 0), kBitmapClose, gdi::RGB(145, 0, 0));
        // Keeps the button out of the focus chain, so that Enter in the name box, which moves on
        // with focusNextChild, does not land on it.
        m_btnClose.setFocusPolicy(Qt::NoFocus);
        OnCommandId(IDC_SKIN_CLOSE, [this] { OnCancel(); });
    }
    for (int id : {IDC_LOGIN_USER, IDC_LOGIN_PASSWORD}) {
        if (auto* edit = GetDlgItemAs<QLineEdit>(id)) {
            edit->setFrame(false);
        }
    }
    m_strUserName = m_app.GetProfileString(shell::kSettings, shell::kUserName, "admin");
    SetDlgItemText(IDC_LOGIN_USER, m_strUserName);
    // Has to follow setGeometry, because the close button and all rectangles are computed from the
    // window's present size.
    LayOut();
    // In network mode the boxes stay disabled until EnableInputs is called, unless the channel is
    // already up.
    if (m_app.m_bSocketMode != 0 && !IsChannelConnected()) {
        EnableDlgItem(IDC_LOGIN_USER, false);
        EnableDlgItem(IDC_LOGIN_PASSWORD, false);
    }
    if (QWidget* password = GetDlgItem(IDC_LOGIN_PASSWORD)) {
        password->setFocus();
    }
    return true;
}

void CDlgLogin::LayOut() {
    m_strEditionPicture = login::EditionPictureName(m_app.m_iAppType);
    if (!m_strEditionPicture.empty()) {
        if (m_app.m_iAppType == 16) {
            m_app.m_crTheme = kEdition16Theme;
        }
        // Folder and file name are joined without a separator, so the folder has to bring its own
        // at the end. Without services the path is relative to the current directory.
        const std::string folder = m_app.Services() != nullptr ? m_app.Services()->ProgramFolder() : std::string();
        m_strEditionPicture = folder + m_strEditionPicture;
        if (!CFuncFile::PathExists(m_strEditionPicture)) {
            // The empty name makes the edition step below be skipped. The theme is set back too,
            // since edition 16 has changed it by now.
            m_strEditionPicture.clear();
            m_app.m_crTheme = kDefaultTheme;
        }
    }
    if (QWidget* close = GetDlgItem(IDC_SKIN_CLOSE)) {
        close->move(width() - kCloseRightInset, close->y());
    }
    if (!m_strEditionPicture.empty()) {
        LayOutOnEditionPicture();
    }
    // Tests the loaded image and not the name, so a file that exists but cannot be decoded also
    // ends in the default layout.
    if (m_pEditionPicture == nullptr) {
        LayOutOnDefaultPicture();
    }
    if (QWidget* user = GetDlgItem(IDC_LOGIN_USER)) {
        user->setGeometry(ToQRect(m_rcUser));
    }
    if (QWidget* password = GetDlgItem(IDC_LOGIN_PASSWORD)) {
        password->setGeometry(ToQRect(m_rcPassword));
    }
}

void CDlgLogin::LayOutOnEditionPicture() {
    auto picture = std::make_unique<QImage>(QString::fromStdString(m_strEditionPicture));
    if (picture->isNull()) {
        return;
    }
    // Set only after a successful load: LayOut and OnPaint both take a non-null pointer as the
    // sign that the edition picture is in use.
    m_pEditionPicture = std::move(picture);
    const login::LoginLayout layout = login::EditionLoginLayout(m_app.m_iAppType, GetClientRect());
    m_ptOrigin = layout.origin;
    m_rcUser = layout.user;
    m_rcPassword = layout.password;
    m_rcLogin = layout.login;
}

void CDlgLogin::LayOutOnDefaultPicture() {
    m_bmpPicture = gdi::LoadBitmap(login::kDefaultPicture);
    if (m_app.m_hResModule != nullptr) {
        m_bmpLine = m_app.m_hResModule->LoadBitmap(login::kEditionLine);
    }
    // The bitmap must be loaded before this call, because its width and height decide where the
    // picture is centred.
    const login::LoginLayout layout =
        login::DefaultLoginLayout(GetClientRect(), m_bmpPicture.Width(), m_bmpPicture.Height());
    m_ptOrigin = layout.origin;
    m_rcUser = layout.user;
    m_rcPassword = layout.password;
    m_rcLogin = layout.login;
}

void CDlgLogin::OnPaint(gdi::Dc& dc) {
    const gdi::Rect client = GetClientRect();
    if (m_pEditionPicture != nullptr) {
        // The picture is drawn into the whole client area, the same area whose fractions gave the
        // boxes and the login area their places.
        dc.DrawImage(client, *m_pEditionPicture);
        return;
    }
    dc.FillSolidRect(client, kLoginBackground);
    if (!m_bmpPicture.IsNull()) {
        dc.DrawBitmap(m_ptOrigin.x, m_ptOrigin.y, m_bmpPicture);
    }
    if (!m_bmpLine.IsNull()) {
        dc.DrawBitmap(m_ptOrigin.x + kLineOffsetX, m_ptOrigin.y + kLineOffsetY, m_bmpLine);
    }
}

void CDlgLogin::OnDestroy() {
    m_pEditionPicture.reset();
    m_bmpPicture = gdi::Bitmap();
    m_bmpLine = gdi::Bitmap();
}

void CDlgLogin::DoDataExchange() {
    m_strUserName = GetDlgItemText(IDC_LOGIN_USER);
    m_strTypedPassword = GetDlgItemText(IDC_LOGIN_PASSWORD);
}

// Works on the two members and not on the boxes, so they must be filled first; TryLogin does that
// through DoDataExchange.
std::string CDlgLogin::CheckLogin() {
    return login::CheckLogin(m_app, m_strUserName, m_strTypedPassword);
}

void CDlgLogin::EnableInputs() {
    EnableDlgItem(IDC_LOGIN_USER, true);
    EnableDlgItem(IDC_LOGIN_PASSWORD, true);
}

void CDlgLogin::TryLogin() {
    DoDataExchange();
    // Empty input is answered here, before any database work starts and before the name is stored
    // as the next login's default.
    if (m_strUserName.empty() || m_strTypedPassword.empty()) {
        ui::MessageBox("用户名或密码不能为空！", "提示", ui::MB_ICONWARNING);
        return;
    }
    const std::string message = CheckLogin();
    if (!message.empty()) {
        ui::MessageBox(message, "提示", ui::MB_ICONERROR);
        return;
    }
    EndDialog(ui::IDOK);
}

bool CDlgLogin::PreTranslateMessage(QKeyEvent* event) {
    // Escape is swallowed so that it does not close the window; the close button still cancels it.
    if (event->key() == Qt::Key_Escape) {
        return true;
    }
    if (event->key() != Qt::Key_Return && event->key() != Qt::Key_Enter) {
        return false;
    }
    QWidget* password = GetDlgItem(IDC_LOGIN_PASSWORD);
    // Enter logs in only from the password box; from anywhere else it moves the focus on, so a
    // user can type the name, Enter, the password, Enter.
    if (password != nullptr && focusWidget() == password) {
        TryLogin();
    } else {
        focusNextChild();
    }
    return true;
}

void CDlgLogin::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && Contains(m_rcLogin, event->position().toPoint())) {
        TryLogin();
        return;
    }
    ui::Dialog::mousePressEvent(event);
}

void CDlgLogin::mouseMoveEvent(QMouseEvent* event) {
    setCursor(Contains(m_rcLogin, event->position().toPoint()) ? Qt::PointingHandCursor : Qt::ArrowCursor);
    ui::Dialog::mouseMoveEvent(event);
}
