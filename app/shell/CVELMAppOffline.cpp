#include "app/shell/CVELMApp.h"

#include "app/shell/StartupServices.h"
#include "common/crypto/BuiltInSecrets.h"
#include "common/db/SqlText.h"
#include "common/text/CFuncString.h"
#include "common/text/Identifiers.h"
#include "org/tree/OrgNodeLoader.h"
#include "platform/ui/core/MessageBox.h"

#include <sys/stat.h>

#include <filesystem>
#include <system_error>

namespace {

std::string TextOf(const ado::RecordsetPtr& rs, std::string_view column) {
    return CFuncString::VariantToString(rs->GetCollect(column));
}

} // namespace

bool CVELMApp::RunOfflineMode(const std::string& file) {
    m_tagOffline.strFile = file;
    if (!OpenOfflineCopy(file)) {
        m_adoDatabase.Close();
        return Fail("离线文件打开失败！");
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

bool CVELMApp::OpenOfflineCopy(const std::string& file) {
    // The user's file is never changed: a private copy is deciphered and opened read-only, and removed
    // at exit.
    std::error_code error;
    if (m_strTempFolder.empty() || !std::filesystem::is_regular_file(file, error)) {
        return false;
    }
    const std::string copy = m_strTempFolder + NewGuidString() + ".vdq";
    if (!std::filesystem::copy_file(file, copy, error)) {
        return false;
    }
    m_strOfflineCopy = copy;
    ::chmod(copy.c_str(), 0600);
    const std::string password = crypto::BuiltInSecret(crypto::Secret::DatabasePassword);
    m_pServices->DecryptDataFile(copy, password);
    ::chmod(copy.c_str(), 0400);
    return m_pServices->ConnectDatabase(m_adoDatabase, kDbAccessOdbc, copy, "", "Admin", password);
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
