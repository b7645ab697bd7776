#include "app/login/LoginCheck.h"

#include "admin/UserLogin.h"
#include "app/shell/CVELMApp.h"
#include "app/shell/SettingNames.h"

#include <optional>

namespace login {
namespace {

constexpr int kReportClientRights = 63;

} // namespace

std::string CheckLogin(CVELMApp& app, const std::string& userName, const std::string& password) {
    // Only offered as the name at the next login; a name that cannot be kept leaves the one stored before.
    (void)app.WriteProfileString(shell::kSettings, shell::kUserName, userName);
    if (app.m_pDataAccess == nullptr) {
        return kWrongLogin;
    }
    CDataAccess& db = *app.m_pDataAccess;
    if (app.m_bReportClient == 0) {
        std::optional<admin::SystemUser> user = admin::CheckSystemUser(db, userName, password);
        if (!user) {
            return kWrongLogin;
        }
        app.m_strLoginUser = userName;
        app.m_strLoginPassword = password;
        app.m_iRights = user->rights;
        app.m_arrTemplateRights = std::move(user->templateRights);
        return {};
    }
    std::string unitId;
    std::string error;
    if (!admin::CheckReportingUnit(db, userName, password, unitId, error)) {
        return error.empty() ? std::string(kWrongLogin) : error;
    }
    app.m_strLoginUser = userName;
    app.m_strLoginPassword = password;
    app.m_strReportUnitId = unitId;
    app.m_iRights = kReportClientRights;
    return {};
}

} // namespace login
