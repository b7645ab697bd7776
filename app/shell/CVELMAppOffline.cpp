// The offline mode: a data file opened as the program's database, and the one person it holds.
#include "app/shell/CVELMApp.h"

#include "admin/UserLogin.h"
#include "app/shell/StartupServices.h"
#include "app/work/LongWork.h"
#include "archive/store/RecordLookup.h"
#include "org/tree/OrgNodeLoader.h"
#include "platform/ui/core/MessageBox.h"

namespace {

constexpr const char* kOpeningOfflineText = "正在打开离线文件，请稍候...";

} // namespace

bool CVELMApp::RunOfflineMode(const std::string& file) {
    m_tagOffline.strFile = file;
    std::string error;
    bool opened = false;
    bool hasPassword = false;
    // The file is deciphered into a private copy as it is opened: as slow as the disk and as long as the file.
    {
        LongWork opening(kOpeningOfflineText);
        opening.ShowAfter(kOpeningWindowDelay);
        opening.OnWorker([&](ui::WorkMonitor&) {
            opened = OpenOfflineCopy(file, error);
            if (!opened) {
                m_adoDatabase.Close();
                return;
            }
            hasPassword = admin::AdminHasPassword(m_adoDatabase);
        });
    }
    if (!opened) {
        return Fail("离线文件打开失败！" + error);
    }
    m_pDataAccess = &m_adoDatabase;
    if (hasPassword && m_pServices->RunOfflinePassword(*this) != ui::IDOK) {
        return false;
    }
    LongWork::ReadOnDatabase(kOpeningOfflineText, kOpeningWindowDelay, *m_pDataAccess,
                             [this](CDataAccess& db) { LoadOfflinePerson(db); });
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

void CVELMApp::LoadOfflinePerson(CDataAccess& db) {
    if (const std::optional<archive::OfflineRecord> first = archive::FirstOfflineRecord(db)) {
        m_tagOffline.strPersonId = first->personId;
        m_tagOffline.strPersonName = first->personName;
        m_curArchive.m_strRID = m_tagOffline.strPersonId;
        m_curArchive.m_strWID = first->wid;
    }
    // The person as the file holds it; it has no place in a tree.
    if (std::unique_ptr<OrgNode> node =
            OrgNodeLoader::LoadOne(db, m_tagOffline.strPersonId, OrgNodeLoader::CurrentYear())) {
        m_tagOffline.pNode = std::move(node);
    }
}
