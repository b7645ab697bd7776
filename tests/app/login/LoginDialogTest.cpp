/*
 * Checks where the login window puts its picture and boxes, and how it and the two password
 * dialogs answer clicks, keys and wrong input. The layout tests are plain arithmetic, while the
 * dialog tests run on the database the fixture makes. DoModal blocks, so each of them first queues
 * a script that runs against the open dialog and has to bring it to an end. What a script reads
 * goes out through captured locals and is compared after DoModal returns. Where a test expects
 * message boxes, they are recorded so that it can count them.
 */
#include "../shell/ShellTestSupport.h"

#include "app/login/CDlgAdminPwd.h"
#include "app/login/CDlgLogin.h"
#include "app/login/CDlgOfflinePwd.h"
#include "app/login/LoginLayout.h"
#include "app/login/LoginTemplates.h"
#include "platform/ui/DialogSeam.h"
#include "platform/ui/MessageBoxPresenter.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

// The login window and the password dialogs on a database of the system, driven by their control ids.
class LoginDialogs : public ShellTest {
protected:
    // The base set-up comes first because the application object used here belongs to it. A fatal
    // failure in SetUp makes GoogleTest skip the test body, so no dialog runs without its
    // database.
    void SetUp() override {
        ShellTest::SetUp();
        const std::string path = P("login.db");
        MakeDatabase(path);
        ASSERT_TRUE(m_app->m_adoDatabase.Connect(kDbAccessOdbc, path, "", "Admin",
                                                 crypto::BuiltInSecret(crypto::Secret::DatabasePassword)));
        m_app->m_pDataAccess = &m_app->m_adoDatabase;
        std::string error;
        m_app->m_hResModule = resources::LoadDrapnel(VELM_PROGRAM_DIR, error);
    }

    // setText replaces the whole content, so typing "9" and then "1" leaves "1". ASSERT_NE returns
    // from this helper only; the script that called it runs on.
    static void Type(ui::Dialog& dialog, int id, const QString& text) {
        auto* edit = dialog.GetDlgItemAs<QLineEdit>(id);
        ASSERT_NE(edit, nullptr);
        edit->setFocus();
        edit->setText(text);
    }

    // Sends the click to the dialog itself, at the middle of the rectangle, since the login area
    // is addressed by its rectangle and not by a control id.
    static void ClickAt(ui::Dialog& dialog, const gdi::Rect& r) {
        QTest::mouseClick(&dialog, Qt::LeftButton, Qt::NoModifier,
                          QPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2));
    }
};

TEST(LoginLayout, DefaultPictureIsCentredAndRaised) {
    // Centred, x is (1024 - 482) / 2 = 271; y would be (768 - 380) / 2 = 194 and is raised by 50
    // to 144. The box offsets below are counted from this origin.
    const login::LoginLayout layout = login::DefaultLoginLayout({0, 0, 1024, 768}, 482, 380);
    EXPECT_EQ(layout.origin.x, 271);
    EXPECT_EQ(layout.origin.y, 144);
    EXPECT_EQ(layout.user.left, 271 + 164);
    EXPECT_EQ(layout.user.bottom, 144 + 317);
    EXPECT_EQ(layout.password.top, 144 + 332);
    EXPECT_EQ(layout.login.right, 271 + 371);
    // A screen smaller than the picture puts the origin left of and above the client area.
    EXPECT_EQ(login::DefaultLoginLayout({0, 0, 481, 300}, 482, 380).origin.x, 0);
    // The halving rounds towards zero: (481 - 482) / 2 gives 0 and (479 - 482) / 2 gives -1, where
    // rounding down would give -1 and -2. The height gives (300 - 380) / 2 - 50 = -90.
    EXPECT_EQ(login::DefaultLoginLayout({0, 0, 479, 300}, 482, 380).origin.x, -1);
    EXPECT_EQ(login::DefaultLoginLayout({0, 0, 479, 300}, 482, 380).origin.y, -90);
}

TEST(LoginLayout, OnlySomeEditionsHaveAPicture) {
    for (int edition : {1, 13, 16, 18, 21, 22}) {
        EXPECT_FALSE(login::EditionPictureName(edition).empty()) << edition;
    }
    for (int edition : {0, 2, 8, 19, 24}) {
        EXPECT_TRUE(login::EditionPictureName(edition).empty()) << edition;
    }
}

TEST_F(LoginDialogs, TheWindowFillsTheScreenWithTheBoxesOnThePicture) {
    // Edition 16 has a picture name, but this test saves no file under it, so the boxes are
    // expected where the default 482 by 380 picture puts them.
    m_app->m_iAppType = 16;
    ui::DialogSeam seam;
    QImage shot;
    gdi::Rect user, password, loginArea;
    gdi::Point origin;
    std::string shownUser;
    QWidget* focus = nullptr;
    QWidget* passwordBox = nullptr;
    seam.QueueScript([&](ui::Dialog& dialog) {
        auto& login = static_cast<CDlgLogin&>(dialog);
        user = login.UserBoxRect();
        password = login.PasswordBoxRect();
        loginArea = login.LoginAreaRect();
        origin = login.PictureOrigin();
        shownUser = login.GetDlgItemText(IDC_LOGIN_USER);
        focus = login.focusWidget();
        passwordBox = login.GetDlgItem(IDC_LOGIN_PASSWORD);
        SaveScreen(login, "login");
        shot = Render(login);
        login.EndDialog(ui::IDCANCEL);
    });
    CDlgLogin dialog(nullptr, *m_app);
    EXPECT_EQ(dialog.DoModal(), ui::IDCANCEL);

    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    ASSERT_EQ(shot.size(), screen.size());
    const login::LoginLayout expected = login::DefaultLoginLayout({0, 0, screen.width(), screen.height()}, 482, 380);
    EXPECT_EQ(origin.x, expected.origin.x);
    EXPECT_EQ(origin.y, expected.origin.y);
    EXPECT_EQ(user.left, expected.user.left);
    EXPECT_EQ(password.top, expected.password.top);
    EXPECT_EQ(loginArea.right, expected.login.right);
    EXPECT_EQ(shownUser, "admin");
    EXPECT_EQ(focus, passwordBox);
    // Outside the picture the login red; the edition's missing picture falls back to the default theme.
    EXPECT_EQ(PixelAt(shot, 2, 2), gdi::RGB(200, 18, 7));
    EXPECT_EQ(m_app->m_crTheme, gdi::RGB(204, 0, 0));
}

TEST_F(LoginDialogs, AnEditionWithItsOwnPictureStretchesItAndPlacesTheBoxesOnIt) {
    m_app->m_iAppType = 16;
    // One colour looks the same however far it is stretched, so a single pixel near the corner
    // shows that the picture reaches there; in the default layout that pixel is the login red.
    QImage picture(400, 300, QImage::Format_RGB32);
    picture.fill(QColor(24, 167, 202));
    ASSERT_TRUE(picture.save(QString::fromStdString(P("program/" + login::EditionPictureName(16))), "JPG"));
    ui::DialogSeam seam;
    QImage shot;
    gdi::Rect user;
    seam.QueueScript([&](ui::Dialog& dialog) {
        auto& login = static_cast<CDlgLogin&>(dialog);
        user = login.UserBoxRect();
        shot = Render(login);
        login.EndDialog(ui::IDCANCEL);
    });
    CDlgLogin dialog(nullptr, *m_app);
    dialog.DoModal();
    const login::LoginLayout expected = login::EditionLoginLayout(16, {0, 0, shot.width(), shot.height()});
    EXPECT_EQ(user.left, expected.user.left);
    EXPECT_EQ(user.top, expected.user.top);
    EXPECT_EQ(m_app->m_crTheme, gdi::RGB(24, 167, 202));
    const QColor corner = shot.pixelColor(2, 2);
    // JPEG is lossy, so the painted pixels may be off by up to 8 in each channel, while the theme
    // colour above has to match exactly.
    EXPECT_NEAR(corner.red(), 24, 8);
    EXPECT_NEAR(corner.green(), 167, 8);
    EXPECT_NEAR(corner.blue(), 202, 8);
}

TEST_F(LoginDialogs, EmptyInputsAreRefusedBeforeTheDatabaseIsAsked) {
    ui::DialogSeam seam;
    ui::MessageBoxSeam messages;
    seam.QueueScript([&](ui::Dialog& dialog) {
        auto& login = static_cast<CDlgLogin&>(dialog);
        // Only the password is missing: the user box already holds admin. One empty box is enough
        // for the refusal.
        ClickAt(login, login.LoginAreaRect());
        // The close button cancels.
        login.OnCommand(IDC_SKIN_CLOSE);
    });
    CDlgLogin dialog(nullptr, *m_app);
    EXPECT_EQ(dialog.DoModal(), ui::IDCANCEL);
    ASSERT_EQ(messages.Shown().size(), 1u);
    EXPECT_EQ(messages.Last().text, "用户名或密码不能为空！");
    EXPECT_EQ(messages.Last().Icon(), ui::MB_ICONWARNING);
    EXPECT_FALSE(m_services->settings.HasEntry("Settings", "m_strUserName"));
}

TEST_F(LoginDialogs, AWrongPasswordKeepsTheWindowAndTheRightOneClosesIt) {
    EXPECT_TRUE(m_services->settings.WriteProfileString("Settings", "m_strUserName", "张三"));
    ui::DialogSeam seam;
    ui::MessageBoxSeam messages;
    seam.QueueScript([&](ui::Dialog& dialog) {
        auto& login = static_cast<CDlgLogin&>(dialog);
        EXPECT_EQ(login.GetDlgItemText(IDC_LOGIN_USER), "张三");
        Type(login, IDC_LOGIN_USER, "admin");
        Type(login, IDC_LOGIN_PASSWORD, "9");
        ClickAt(login, login.LoginAreaRect());
        EXPECT_TRUE(login.IsRunningModal());
        // Enter in the user box moves on; Escape does nothing; Enter in the password box logs in.
        Type(login, IDC_LOGIN_PASSWORD, "1");
        QWidget* userBox = login.GetDlgItem(IDC_LOGIN_USER);
        userBox->setFocus();
        QTest::keyClick(userBox, Qt::Key_Escape);
        EXPECT_TRUE(login.IsRunningModal());
        // The right password is already typed, so if Enter tried to log in from here, the window
        // would close and the next check would fail.
        QTest::keyClick(userBox, Qt::Key_Return);
        EXPECT_TRUE(login.IsRunningModal());
        EXPECT_NE(login.focusWidget(), userBox);
        QWidget* passwordBox = login.GetDlgItem(IDC_LOGIN_PASSWORD);
        passwordBox->setFocus();
        QTest::keyClick(passwordBox, Qt::Key_Return);
    });
    CDlgLogin dialog(nullptr, *m_app);
    EXPECT_EQ(dialog.DoModal(), ui::IDOK);
    // The single message comes from the password 9; neither Escape nor Enter in the user box added
    // one.
    ASSERT_EQ(messages.Shown().size(), 1u);
    EXPECT_EQ(messages.Last().text, "用户名或密码错误，请重新输入！");
    EXPECT_EQ(messages.Last().Icon(), ui::MB_ICONERROR);
    EXPECT_EQ(m_app->m_strLoginUser, "admin");
    EXPECT_EQ(m_services->settings.GetProfileString("Settings", "m_strUserName"), "admin");
}

TEST_F(LoginDialogs, NetworkModeKeepsTheBoxesDisabledUntilTheChannelIsUp) {
    m_app->m_bSocketMode = 1;
    ui::DialogSeam seam;
    seam.QueueScript([&](ui::Dialog& dialog) {
        auto& login = static_cast<CDlgLogin&>(dialog);
        EXPECT_FALSE(login.GetDlgItem(IDC_LOGIN_USER)->isEnabled());
        EXPECT_FALSE(login.GetDlgItem(IDC_LOGIN_PASSWORD)->isEnabled());
        login.EnableInputs();
        EXPECT_TRUE(login.GetDlgItem(IDC_LOGIN_USER)->isEnabled());
        EXPECT_TRUE(login.GetDlgItem(IDC_LOGIN_PASSWORD)->isEnabled());
        login.EndDialog(ui::IDCANCEL);
    });
    // Scripts are taken in the order queued, one for each DoModal: this one meets the second
    // dialog, whose boxes are enabled from the start because the probe already reports the channel
    // up.
    seam.QueueScript([&](ui::Dialog& dialog) {
        EXPECT_TRUE(dialog.GetDlgItem(IDC_LOGIN_PASSWORD)->isEnabled());
        dialog.EndDialog(ui::IDCANCEL);
    });
    CDlgLogin first(nullptr, *m_app);
    first.DoModal();
    CDlgLogin::SetChannelProbe([] { return true; });
    CDlgLogin second(nullptr, *m_app);
    second.DoModal();
    // The probe is static and would outlast this test, so it is cleared for the dialogs of later
    // ones.
    CDlgLogin::SetChannelProbe({});
}

TEST_F(LoginDialogs, AdministratorPasswordDialog) {
    ui::DialogSeam seam;
    ui::MessageBoxSeam messages;
    seam.QueueScript([&](ui::Dialog& dialog) {
        EXPECT_EQ(static_cast<CSkinDialog&>(dialog).m_strCaption, "管理员密码验证...");
        Type(dialog, IDC_ADMIN_PASSWORD, "2");
        // Enter reaches the box; only the buttons confirm.
        QTest::keyClick(dialog.GetDlgItem(IDC_ADMIN_PASSWORD), Qt::Key_Return);
        // 2 is a wrong password, so an Enter that confirmed would have shown a message by now.
        EXPECT_TRUE(messages.Shown().empty());
        dialog.OnCommand(ui::IDOK);
        EXPECT_TRUE(dialog.IsRunningModal());
        SaveScreen(dialog, "admin_password");
        Type(dialog, IDC_ADMIN_PASSWORD, "1");
        dialog.OnCommand(ui::IDOK);
    });
    CDlgAdminPwd dialog(nullptr, *m_app);
    EXPECT_EQ(dialog.DoModal(), ui::IDOK);
    ASSERT_EQ(messages.Shown().size(), 1u);
    EXPECT_EQ(messages.Last().text, "密码错误，请重新输入！");
    EXPECT_EQ(messages.Last().Icon(), ui::MB_ICONWARNING);
}

// The user dismisses the message of a wrong password with Enter, in the box itself: one message for one
// wrong password.
TEST_F(LoginDialogs, AWrongOfflinePasswordIsToldOnceWhenItsMessageIsDismissedWithEnter) {
    ui::DialogSeam seam;
    std::vector<std::string> shown;
    // This presenter still shows the real box, which blocks in its own event loop. The timer is
    // therefore started first: it fires inside that loop and presses Enter on the box.
    ui::SetPresenter([&shown](const ui::ShownMessage& message) {
        shown.push_back(message.text);
        QTimer::singleShot(0, [] {
            if (QWidget* box = QApplication::activeModalWidget()) {
                QTest::keyClick(box, Qt::Key_Return);
            }
        });
        return ui::PresentMessageBox(message);
    });
    seam.QueueScript([&](ui::Dialog& dialog) {
        dialog.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&dialog));
        Type(dialog, IDC_OFFLINE_PASSWORD, "x");
        QTest::keyClick(dialog.GetDlgItem(IDC_OFFLINE_PASSWORD), Qt::Key_Return);
        // Delivers what the dismissal left in the queue, so that a second message would be
        // recorded before the dialog ends.
        QApplication::processEvents();
        dialog.EndDialog(ui::IDCANCEL);
    });
    CDlgOfflinePwd dialog(nullptr, *m_app);
    dialog.DoModal();
    // The presenter holds a reference to the local list, so it is removed before the list goes out
    // of scope.
    ui::SetPresenter({});
    EXPECT_EQ(shown, std::vector<std::string>{"密码错误，请重新输入！"});
}

TEST_F(LoginDialogs, OfflinePasswordDialogConfirmsWithEnter) {
    ui::DialogSeam seam;
    ui::MessageBoxSeam messages;
    seam.QueueScript([&](ui::Dialog& dialog) {
        EXPECT_EQ(static_cast<CSkinDialog&>(dialog).m_strCaption, "离线电子档案密码验证...");
        Type(dialog, IDC_OFFLINE_PASSWORD, "x");
        QTest::keyClick(dialog.GetDlgItem(IDC_OFFLINE_PASSWORD), Qt::Key_Return);
        EXPECT_TRUE(dialog.IsRunningModal());
        // After the refusal the focus is in the password box, so the user can type again at once.
        EXPECT_EQ(dialog.focusWidget(), dialog.GetDlgItem(IDC_OFFLINE_PASSWORD));
        SaveScreen(dialog, "offline_password");
        Type(dialog, IDC_OFFLINE_PASSWORD, "1");
        QTest::keyClick(dialog.GetDlgItem(IDC_OFFLINE_PASSWORD), Qt::Key_Return);
    });
    CDlgOfflinePwd dialog(nullptr, *m_app);
    EXPECT_EQ(dialog.DoModal(), ui::IDOK);
    ASSERT_EQ(messages.Shown().size(), 1u);
    EXPECT_EQ(messages.Last().text, "密码错误，请重新输入！");
    EXPECT_EQ(messages.Last().Icon(), ui::MB_ICONERROR);
}
