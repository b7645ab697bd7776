/*
 * Runs the program's own login dialog and socket client inside the main window tests and counts
 * how often each service is asked for. RunLogin queues a script before it opens the modal dialog,
 * and that script polls with PumpUntil, so events go on being handled while it waits for the input
 * boxes to open.
 */
#pragma once

#include "../mainwin/MainWindowTestSupport.h"

#include "app/admin/NetworkMode.h"
#include "app/login/CDlgLogin.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTest>

#include <functional>

// The main program's start-up in network mode: the real login window, which waits for the data service before
// it takes the name and the password, and the program's own data channel.
namespace networktest {

// The condition is tested before the clock, so one that already holds returns true without
// handling an event. The limit is checked between rounds only, so a slow handler can overrun it.
inline bool PumpUntil(const std::function<bool()>& condition, int ms = 15000) {
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > ms) {
            return false;
        }
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

class NetworkServices : public MainWindowServices {
public:
    using MainWindowServices::MainWindowServices;

    int RunLogin(CVELMApp& app) override {
        ++logins;
        ui::DialogSeam seam;
        seam.QueueScript([this, &app](ui::Dialog& dialog) {
            auto& login = static_cast<CDlgLogin&>(dialog);
            auto* user = login.GetDlgItemAs<QLineEdit>(IDC_LOGIN_USER);
            inputsDisabledAtFirst = !user->isEnabled();
            // Runs inside the modal login, so a test can change the service's state while the
            // boxes are still closed.
            if (whileLoginWaits) {
                whileLoginWaits(app);
            }
            // The boxes open once the data service answers.
            if (!PumpUntil([&] { return user->isEnabled(); })) {
                return;
            }
            user->setText(QString::fromStdString(this->user));
            login.GetDlgItemAs<QLineEdit>(IDC_LOGIN_PASSWORD)->setText(QString::fromStdString(password));
            const gdi::Rect r = login.LoginAreaRect();
            QTest::mouseClick(&login, Qt::LeftButton, Qt::NoModifier,
                              QPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2));
        });
        CDlgLogin login(nullptr, app);
        // The dialog lives on this stack frame, so the pointer must be cleared before returning.
        app.m_pDlgLogin = &login;
        const int result = login.DoModal();
        app.m_pDlgLogin = nullptr;
        return result;
    }
    CDataAccess* CreateSocketClient(CVELMApp& app) override {
        ++socketClientRuns;
        return admin::CreateSocketClient(app);
    }
    void DestroySocketClient(CVELMApp& app) override {
        ++socketClientDestroys;
        admin::DestroySocketClient(app);
    }
    int RunServerConfig(CVELMApp&) override {
        ++serverConfigRuns;
        return serverConfigAnswer;
    }

    bool inputsDisabledAtFirst = false;
    int serverConfigAnswer = ui::IDCANCEL;
    std::function<void(CVELMApp&)> whileLoginWaits;
};

} // namespace networktest
