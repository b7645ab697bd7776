#pragma once

#include "common/widgets/CSkinButton.h"
#include "platform/gdi/Bitmap.h"
#include "platform/gdi/Geometry.h"
#include "platform/ui/Dialog.h"

#include <QImage>
#include <functional>
#include <memory>
#include <string>

class CVELMApp;
extern CVELMApp theApp;

// The full-screen login window: the edition's login picture (or the default picture with the edition's
// line under it), the user and password boxes placed on it, and a painted login area that acts as the
// login button. OK means a user is logged in and the application's user fields are filled.
class CDlgLogin : public ui::Dialog {
public:
    explicit CDlgLogin(QWidget* parent = nullptr, CVELMApp& app = theApp);
    ~CDlgLogin() override;

    // The login check on the typed name and password: the message to show, empty on success.
    [[nodiscard]] std::string CheckLogin();
    // Enables the two boxes once the data service answers (network mode).
    void EnableInputs();

    // Whether the data channel is connected; the socket client names it (network mode).
    static void SetChannelProbe(std::function<bool()> probe);

    // The layout, for tests and for the socket client.
    const gdi::Rect& UserBoxRect() const { return m_rcUser; }
    const gdi::Rect& PasswordBoxRect() const { return m_rcPassword; }
    const gdi::Rect& LoginAreaRect() const { return m_rcLogin; }
    const gdi::Point& PictureOrigin() const { return m_ptOrigin; }

    std::string m_strUserName;
    std::string m_strTypedPassword;

protected:
    bool OnInitDialog() override;
    void OnPaint(gdi::Dc& dc) override;
    void OnDestroy() override;
    bool PreTranslateMessage(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    void DoDataExchange();
    void LayOut();
    void LayOutOnEditionPicture();
    void LayOutOnDefaultPicture();
    void TryLogin();

    CVELMApp& m_app;
    gdi::Bitmap m_bmpPicture; // bitmap 206 of the program
    gdi::Bitmap m_bmpLine;    // bitmap 203 of the resource module
    gdi::Point m_ptOrigin{0, 0};
    CSkinButton m_btnClose;
    gdi::Rect m_rcUser;
    gdi::Rect m_rcPassword;
    gdi::Rect m_rcLogin;
    std::string m_strEditionPicture;
    std::unique_ptr<QImage> m_pEditionPicture;
};
