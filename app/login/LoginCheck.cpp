#include "app/login/LoginCheck.h"

#include "admin/UserLogin.h"
#include "app/shell/CVELMApp.h"
#include "app/shell/SettingNames.h"
#include "app/work/LongWork.h"

#include <chrono>
#include <optional>

namespace login {
namespace {

constexpr int kReportClientRights = 63;
constexpr const char* kChecking = "正在登录，请稍候...";
// The check is a read of a row or two: its wait window shows only when the disk or the service is slow.
constexpr std::chrono::milliseconds kCheckWindowDelay{300};

} // namespace

std::string CheckLogin(CVELMApp& app, const std::string& userName, const std::string& password) {
    if (app.m_pDataAccess == nullptr) {
        // Only offered as the name at the next login; a name that cannot be kept leaves the one stored before.
        (void)app.WriteProfileString(shell::kSettings, shell::kUserName, userName);
        return kWrongLogin;
    }
    // The stored users are read behind the window, with the name kept for the next login on the same worker: the
    // window waits for neither the disk nor the service.
    const bool reportClient = app.m_bReportClient != 0;
    std::optional<admin::SystemUser> user;
    std::string unitId;
    std::string error;
    bool unitFound = false;
    LongWork work(kChecking);
    work.ShowAfter(kCheckWindowDelay);
    work.OnDatabase(*app.m_pDataAccess, [&](ui::WorkMonitor&, CDataAccess& db) {
        (void)app.WriteProfileString(shell::kSettings, shell::kUserName, userName);
        if (reportClient) {
            unitFound = admin::CheckReportingUnit(db, userName, password, unitId, error);
        } else {
            user = admin::CheckSystemUser(db, userName, password);
        }
    });
    if (!reportClient) {
        if (!user) {
            return kWrongLogin;
        }
        app.m_strLoginUser = userName;
        app.m_strLoginPassword = password;
        app.m_iRights = user->rights;
        app.m_arrTemplateRights = std::move(user->templateRights);
        return {};
    }
    if (!unitFound) {
        return error.empty() ? std::string(kWrongLogin) : error;
    }
    app.m_strLoginUser = userName;
    app.m_strLoginPassword = password;
    app.m_strReportUnitId = unitId;
    app.m_iRights = kReportClientRights;
    return {};
}

} // namespace login
