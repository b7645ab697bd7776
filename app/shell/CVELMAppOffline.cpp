#include "app/shell/CVELMApp.h"

#include "app/shell/StartupServices.h"
#include "common/db/SqlText.h"
#include "common/text/CFuncString.h"
#include "common/text/Identifiers.h"
#include "org/tree/OrgNodeLoader.h"
#include "platform/ui/core/MessageBox.h"

namespace {

std::string TextOf(const ado::RecordsetPtr& rs, std::string_view column) {
    return CFuncString::VariantToString(rs->GetCollect(column));
}

} // namespace

bool CVELMApp::RunOfflineMode(const std::string& file) {
    m_tagOffline.strFile = file;
    std::string error;
    if (!OpenOfflineCopy(file, error)) {
        m_adoDatabase.Close();
        return Fail("离线文件打开失败！" + error);
    }
    m_pDataAccess = &m_adoDatabase;
    if (!m_pDataAccess->QueryValue("select yhmm from as01 where yhm='admin'").empty() &&
        m_pServices->RunOfflinePassword(*this) != ui::IDOK) {
        return false;
    }
    LoadOfflinePerson();
    m_bEditable = 0;
    m_bNewArchive = 0;
    m_pServices->RunArchiveWindow(*this);
    return false;
}

bool CVELMApp::OpenOfflineCopy(const std::string& file, std::string& error) {
    // Opened as every data file opens: one private copy on disk (the runtime folder is often a small memory
    // file system), deciphered as it is written, checked, and removed at exit. The user's file is only read.
    m_pOfflineFile = std::make_unique<admin::DataFileReader>(m_adoDatabase, m_pServices->DataFileCopyFolder());
    if (m_pOfflineFile->Open(file, false)) {
        return true;
    }
    // The reader's cause (no room on the disk, a file of a later program) follows the viewer's own words.
    std::string cause = m_pOfflineFile->GetError();
    const std::string_view general = admin::kOpenFailed;
    if (cause.compare(0, general.size(), general) == 0) {
        cause.erase(0, general.size());
    } else {
        cause.insert(0, "\r\n");
    }
    error = cause;
    m_pOfflineFile.reset();
    return false;
}

void CVELMApp::LoadOfflinePerson() {
    ado::RecordsetPtr rs = ado::Recordset::Create();
    if (m_pDataAccess->OpenRecordset(
            "select b.MC, a.WJM,a.wid,a.rid FROM AD02 a INNER JOIN AD01 b ON a.RID = b.ID order by a.wjm", rs) &&
        !rs->IsEOF()) {
        m_tagOffline.strPersonId = TextOf(rs, "rid");
        m_tagOffline.strPersonName = TextOf(rs, "MC");
        m_curArchive.m_strRID = m_tagOffline.strPersonId;
        m_curArchive.m_strWID = TextOf(rs, "wid");
    }
    rs->Close();
    if (!m_pDataAccess->OpenRecordset("select *  from AD01 where id='" + SqlEscapeText(m_tagOffline.strPersonId) + "'",
                                      rs) ||
        rs->IsEOF()) {
        rs->Close();
        return;
    }
    // The person as the file holds it; it has no place in a tree.
    std::unique_ptr<OrgNode> node = OrgNodeLoader::FromRow(rs, OrgNodeLoader::CurrentYear());
    rs->Close();
    m_tagOffline.pNode = std::move(node);
}
