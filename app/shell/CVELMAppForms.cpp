// What the drawn forms ask of the application: the person a form belongs to, and the statistics tables
// a refresh collects, stores and drops.
#include "app/shell/CVELMApp.h"

#include "app/shell/WindowServices.h"
#include "common/db/CDataAccess.h"

OrgNode* CVELMApp::GetCurrentPersonRecord(const std::string& id) const {
    if (!m_tagOffline.strFile.empty()) {
        return m_tagOffline.pNode.get();
    }
    return m_pWindows != nullptr ? m_pWindows->PersonById(id) : nullptr;
}

void CVELMApp::AddStatTable(const std::string& name, const forms::BlockRows& rows) {
    forms::AddStatTable(m_arrStatTables, name, rows);
}

std::string CVELMApp::CollectStatistics() {
    if (m_pDataAccess == nullptr) {
        return "数据库没有打开";
    }
    return forms::CollectStatistics(*m_pDataAccess, m_pDataAccess->m_iDbType, m_arrStatTables, m_curArchive.m_strRID,
                                    m_curArchive.m_strWID);
}

void CVELMApp::ClearStatisticsTables() {
    m_arrStatTables.clear();
}

std::string CVELMApp::DropStatisticsTables() {
    if (m_pDataAccess == nullptr) {
        return "数据库没有打开";
    }
    return forms::DropStatisticsTables(*m_pDataAccess, m_pDataAccess->m_iDbType);
}
