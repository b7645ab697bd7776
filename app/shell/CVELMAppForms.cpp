// What the drawn forms ask of the application: the person a form belongs to, and the statistics tables
// dropped before a refresh (the refresh collects the tables in a session of its own).
#include "app/shell/CVELMApp.h"

#include "app/shell/WindowServices.h"
#include "common/db/CDataAccess.h"
#include "forms/store/StatisticsTables.h"

OrgNode* CVELMApp::GetCurrentPersonRecord(const std::string& id) const {
    if (!m_tagOffline.strFile.empty()) {
        return m_tagOffline.pNode.get();
    }
    return m_pWindows != nullptr ? m_pWindows->PersonById(id) : nullptr;
}

std::string CVELMApp::DropStatisticsTables() {
    if (m_pDataAccess == nullptr) {
        return "数据库没有打开";
    }
    return forms::DropStatisticsTables(*m_pDataAccess, m_pDataAccess->m_iDbType);
}
