/*
 * Holds the application object and its everyday services: rights tests, the current person, the
 * template catalogue and the settings. Most calls pass through m_pServices, m_pWindows or
 * m_pDataAccess, which are null before start-up sets them, so each is tested first and a default,
 * an empty text or false comes back. Slow disk and database work goes through LongWork, and the
 * result returns to the caller in a local variable.
 */
#include "app/shell/CVELMApp.h"

#include "app/shell/StartupServices.h"
#include "app/shell/WindowServices.h"
#include "app/work/LongWork.h"
#include "platform/sys/SettingsStore.h"
#include "platform/ui/core/MessageBox.h"

// Constructed before main runs, so before QApplication exists; the constructor must not need Qt's
// application object or globals of other source files.
CVELMApp theApp;

CVELMApp::CVELMApp() {
    // The picture makers read stored pages beside the program's connection.
    m_adoDatabase.m_bReadersBeside = true;
}

CVELMApp::~CVELMApp() = default;

// One shared bit is enough: with rights 2, a mask of 3 gives true. For the administrator the same
// mask gives false, because only exactly 1 passes, so callers should ask for one bit at a time.
bool CVELMApp::HasRight(int mask) const {
    // The administrator may edit and has none of the restrictions, whatever his rights column says.
    if (m_strLoginUser == "admin") {
        return mask == 1;
    }
    return (m_iRights & mask) != 0;
}

bool CVELMApp::IsWarningKindOn(int mask) const {
    return (m_tagYJCS.YJCS & mask) != 0;
}

// The offline file name decides the mode, so in offline mode the offline person wins even if a
// tree node is selected. Without a window or a selection the id is empty.
std::string CVELMApp::GetCurrentPersonId() const {
    if (!m_tagOffline.strFile.empty()) {
        return m_tagOffline.strPersonId;
    }
    const OrgNode* node = m_pWindows != nullptr ? m_pWindows->SelectedNode() : nullptr;
    return node != nullptr ? node->ID : std::string();
}

// Tests in the same order as GetCurrentPersonId, so that id and name belong to the same person;
// change both together.
std::string CVELMApp::GetCurrentPersonName() const {
    if (!m_tagOffline.strFile.empty()) {
        return m_tagOffline.strPersonName;
    }
    const OrgNode* node = m_pWindows != nullptr ? m_pWindows->SelectedNode() : nullptr;
    return node != nullptr ? node->MC : std::string();
}

void CVELMApp::MarkHomePanelStale() {
    if (m_pWindows != nullptr) {
        m_pWindows->MarkHomePanelStale();
    }
}

void CVELMApp::ActivateRunningInstance() {
    if (m_pServices != nullptr) {
        m_pServices->RaiseRunningWindow(*this);
    }
}

std::string CVELMApp::DatabaseError() const {
    return m_pDataAccess != nullptr ? m_pDataAccess->m_strError : std::string("错误原因：没有打开数据库");
}

namespace {

constexpr const char* kReadingCatalogue = "正在读取表格目录，请稍候...";
constexpr std::chrono::milliseconds kCatalogueWindowDelay{300};

} // namespace

// Without a database this fails even when a catalogue is already loaded. Otherwise a loaded
// catalogue is kept unless reload is set.
bool CVELMApp::LoadTemplateCatalog(bool reload) {
    if (m_pDataAccess == nullptr) {
        return false;
    }
    if (!reload && m_templateCatalog.IsLoaded()) {
        return true;
    }
    // The catalogue is read from AT01: behind the window, which waits for neither the disk nor the service.
    bool read = false;
    // The work writes into the local read by reference, so this relies on the call returning only
    // when the work is over. It uses the connection handed to it, and read stays false if the load
    // fails.
    LongWork::ReadOnDatabase(kReadingCatalogue, kCatalogueWindowDelay, *m_pDataAccess,
                             [this, reload, &read](CDataAccess& db) {
                                 read = m_templateCatalog.LoadTemplateCatalog(db, m_iAppType, reload);
                             });
    return read;
}

bool CVELMApp::IsTemplateAllowed(std::string_view templateId) const {
    return CTemplateCatalog::IsTemplateAllowed(m_strLoginUser, m_arrTemplateRights, templateId);
}

std::string CVELMApp::GetTemplateIdByName(std::string_view formName) {
    return CTemplateCatalog::GetTemplateIdByName(formName);
}

// Also usable before SetServices and after main takes the services back: the caller's default is
// then the answer.
int CVELMApp::GetProfileInt(std::string_view section, std::string_view entry, int defaultValue) const {
    return m_pServices != nullptr ? m_pServices->Settings().GetProfileInt(section, entry, defaultValue) : defaultValue;
}

std::string CVELMApp::GetProfileString(std::string_view section, std::string_view entry,
                                       std::string_view defaultValue) const {
    return m_pServices != nullptr ? m_pServices->Settings().GetProfileString(section, entry, defaultValue)
                                  : std::string(defaultValue);
}

namespace {

// A settings write waits for the disk (a busy disk keeps it a second and more): on a worker, with the wait window
// shown only when the disk is that slow.
constexpr const char* kWritingSettings = "正在保存设置，请稍候...";
constexpr std::chrono::milliseconds kWritingSettingsWindowDelay{500};

// Waits for the worker before returning, which is why the callers may capture string views and
// locals by reference.
bool WriteOnWorker(const std::function<bool()>& write) {
    bool written = false;
    LongWork::Runner().Run(
        kWritingSettings, true, [&](ui::WorkMonitor&) { written = write(); }, kWritingSettingsWindowDelay);
    return written;
}

} // namespace

bool CVELMApp::WriteProfileInt(std::string_view section, std::string_view entry, int value) {
    if (m_pServices == nullptr) {
        return false;
    }
    // The store is fetched before the worker starts, so the worker does not touch m_pServices.
    sys::SettingsStore& settings = m_pServices->Settings();
    return WriteOnWorker([&] { return settings.WriteProfileInt(section, entry, value); });
}

bool CVELMApp::WriteProfileString(std::string_view section, std::string_view entry, std::string_view value) {
    if (m_pServices == nullptr) {
        return false;
    }
    sys::SettingsStore& settings = m_pServices->Settings();
    return WriteOnWorker([&] { return settings.WriteProfileString(section, entry, value); });
}

// Takes the joined outcome of the caller's writes: if one of two failed, the caller passes false
// and one box names the file. The value comes back unchanged, so it can directly decide whether
// the dialog closes.
bool CVELMApp::SettingsWritten(bool written) const {
    if (!written) {
        const std::string file = m_pServices != nullptr ? m_pServices->Settings().FilePath() : std::string();
        ui::MessageBox(std::string(kSettingsNotWritten) + file, "提示", ui::MB_OK | ui::MB_ICONERROR);
    }
    return written;
}
