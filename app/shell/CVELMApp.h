#pragma once

#include "admin/DataFile.h"
#include "app/shell/ArchiveSession.h"
#include "archive/store/StoredPictureReader.h"
#include "common/db/CAdoDatabase.h"
#include "common/image/JpegOptions.h"
#include "forms/hooks/CellDialogs.h"
#include "forms/catalogue/CTemplateCatalog.h"
#include "forms/schema/CSchemaUpgrader.h"
#include "org/context/CArchiveContext.h"
#include "org/tree/OrgNode.h"
#include "org/warnings/WarningSettings.h"
#include "platform/gdi/Colour.h"
#include "platform/gdi/Font.h"
#include "platform/gdi/ResourceModule.h"

#include <array>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class CDataAccess;
class QWidget;
class CDlgLogin;
class CDlgSocketClient;
class CReportView;
class WindowServices;

namespace shell {
class StartupServices;
}

// Page margins in millimetres for printing and laying out electronic forms.
struct PageInfo {
    int iLeftMargin2 = 55;
    int iTopMargin2 = 30;
    int iRightMargin2 = 55;
    int iBottomMargin2 = 30;
};

// The JPEG settings of the program: the options every JPEG writer takes, then four values kept as they are.
struct AppJpegOptions : JpegOptions {
    std::array<int, 4> reserved{0, 1, 1, 0};
};

struct SystemSettings {
    int iJMXS = 0; // display bits of the archive page
};

// Offline mode: the offline archive file (non-empty exactly in offline mode) and its person.
struct OfflineArchive {
    std::string strFile;
    std::string strPersonId;
    std::string strPersonName;
    std::unique_ptr<OrgNode> pNode;
};

// The one application object of VELM: the program's shared state, which every subsystem reads and
// writes directly, and the start-up, offline mode, rights test and shutdown around it. Constructing it
// touches no file, setting or database; InitInstance does the work with the services it is given.
class CVELMApp {
public:
    static constexpr int ID_APP_ABOUT = 57664;
    static constexpr const char* kAppTitle = "VELM";
    static constexpr const char* kSettingsNotWritten = "设置保存失败！无法写入配置文件：";
    static constexpr const char* kConnectFailed = "连接数据库失败！";
    static constexpr const char* kVersionText = "V4.7.1";
    // The wait window of the start's openings (the database, an offline file) shows after this: an opening on a
    // quiet disk shows none.
    static constexpr std::chrono::milliseconds kOpeningWindowDelay{300};

    CVELMApp();
    ~CVELMApp();
    CVELMApp(const CVELMApp&) = delete;
    CVELMApp& operator=(const CVELMApp&) = delete;

    // The services the start-up and shutdown use; set before InitInstance.
    void SetServices(shell::StartupServices* services) { m_pServices = services; }
    shell::StartupServices* Services() const { return m_pServices; }

    // False ends the program; ExitInstance then runs all the same.
    bool InitInstance();
    int ExitInstance();
    // True when the start ended on a failure that was reported to the user.
    bool StartFailed() const { return m_bStartFailed; }

    bool HasRight(int mask) const;
    bool IsWarningKindOn(int mask) const;
    std::string GetCurrentPersonId() const;
    std::string GetCurrentPersonName() const;
    void MarkHomePanelStale();
    // The person a form is opened for: the offline person in offline mode, else the tree's node of the id.
    OrgNode* GetCurrentPersonRecord(const std::string& id) const;

    // Removes every statistics table of the active database (the batch refresh's first step).
    std::string DropStatisticsTables();
    void OnAppAbout();
    // Asked by a later start of the program: the running window comes to the front, maximised.
    void ActivateRunningInstance();

    // The files of archives and templates in the database (AD03, AT01); false on failure, with the
    // reason in reason when one is given.
    bool StoreTemplateFile(int lx, const std::string& path, int xh, const std::string& tid, const std::string& tmc,
                           std::string* reason = nullptr);
    // The bytes of the AD03 row of the id; nothing without a row.
    std::optional<std::string> ReadImageBlob(const std::string& id);
    // Where the picture makers read stored page pictures beside the program's own database (a connection of
    // their own, opened at their first read); null when the pictures come through the data service.
    std::shared_ptr<forms::StoredPictures> StoredPictures();

    // The template catalogue of the edition and the user's template rights.
    // The template catalogue from the database (CTemplateCatalog); false, with the database's error kept, when it
    // cannot be read.
    [[nodiscard]] bool LoadTemplateCatalog(bool reload);
    static constexpr const char* kCatalogueUnread = "读取档案表格列表失败！";
    // The error of the program's database, for a failure to tell ("没有打开数据库" without one).
    std::string DatabaseError() const;
    bool IsTemplateAllowed(std::string_view templateId) const;
    static std::string GetTemplateIdByName(std::string_view formName);

    // The per-user settings of the program, section by section (the class library's profile calls).
    int GetProfileInt(std::string_view section, std::string_view entry, int defaultValue) const;
    std::string GetProfileString(std::string_view section, std::string_view entry,
                                 std::string_view defaultValue = {}) const;
    [[nodiscard]] bool WriteProfileInt(std::string_view section, std::string_view entry, int value);
    [[nodiscard]] bool WriteProfileString(std::string_view section, std::string_view entry, std::string_view value);
    // For a dialog that closes on its settings being kept: false, after telling the clerk which file could not
    // be written, unless every write succeeded.
    bool SettingsWritten(bool written) const;

    PageInfo m_tagPageInfo;
    int m_bBlankFormPrint = 0;
    gdi::COLORREF m_crTheme = gdi::RGB(204, 0, 0);
    CArchiveContext m_curArchive;
    std::unique_ptr<gdi::ResourceModule> m_hResModule;
    std::optional<gdi::Font> m_fontSmall;
    std::optional<gdi::Font> m_fontSmallBold;
    std::optional<gdi::Font> m_fontDialog;
    std::optional<gdi::Font> m_fontLarge;
    std::optional<gdi::Font> m_fontTitle;
    std::optional<gdi::Font> m_fontSubtitle;
    CSchemaUpgrader m_schemaUpgrader;
    int m_iBJ1Save = 0;
    int m_iBJ2Save = 0;
    int m_iBJ3Save = 0;
    int m_iAppType = 0;
    int m_bSQLServer = 0;
    int m_bSocketMode = 0;
    int m_bReportClient = 0;
    CTemplateCatalog m_templateCatalog;
    WarningSettings m_tagYJCS;
    SystemSettings m_tagXTSZ;
    CDlgSocketClient* m_pSocketClient = nullptr;
    CAdoDatabase m_adoDatabase;
    CDataAccess* m_pDataAccess = nullptr;
    // The picture makers' reader of m_adoDatabase, made at the first page read; closed with the database.
    std::shared_ptr<archive::StoredPictureReader> m_pStoredPictures;
    std::string m_strServerName;
    std::string m_strDBName = "TORVANData";
    std::string m_strDBUserName;
    std::string m_strDBPassword;
    CReportView* m_pReportView = nullptr;
    // The main window's services while it exists, for what outlives it (the network channel, the drawn
    // forms' person); windows are handed them by their owners instead.
    WindowServices* m_pWindows = nullptr;
    std::string m_strLoginUser = "管理员";
    std::string m_strLoginPassword;
    std::string m_strReportUnitId;
    int m_iRights = 0;
    std::vector<std::string> m_arrTemplateRights;
    int m_bNewArchive = 1;
    std::string m_strSocketIP;
    int m_iSocketPort = 0;
    OfflineArchive m_tagOffline;
    std::string m_strSearchKeyword;
    int m_bEditable = 1;
    int m_bArchiveModified = 0;
    std::array<int, 7> m_tagImageDefaults{15, 15, 15, 15, 1, 200, -1};
    AppJpegOptions m_tagJpegOptions;
    int m_nDocVersion = 0;
    CDlgLogin* m_pDlgLogin = nullptr;
    // What the drawn items of forms use of the application, handed to every form view.
    shell::ArchiveSession m_archiveSession{*this};
    // The dialogs and viewers that clicks on cells open: the archive subsystem's, once it registered them;
    // without them every such dialog is cancelled.
    std::unique_ptr<forms::CellDialogs> m_pCellDialogs;

private:
    struct LocalOpening;

    // The steps of the start-up; false ends it. What reads or writes the disk runs on a worker while the window
    // thread keeps its event loop (the steps marked so), and what it found is told on the window thread.
    bool PrepareOnWorker();
    bool MakeTempFolder(std::string& problem); // on the worker
    bool LoadResourceModule();                 // on the worker
    void CreateFonts();                        // on the worker
    void ReadRegistrySettings();
    bool ReadDeploymentSettings(std::string& fileName);
    void TakeServerAddressFromCommandLine(const std::string& fileName);
    bool OpenDatabase();
    LocalOpening ConnectLocalDatabase(); // on the worker
    bool OpenNetworkChannel();
    bool Fail(std::string_view message);
    // Offline mode, entered for a ".vdq" file; false always (the program ends with the archive window).
    bool RunOfflineMode(const std::string& file);
    // False with the cause to show after the failure's message (empty or starting a new line); on the worker.
    bool OpenOfflineCopy(const std::string& file, std::string& error);
    void LoadOfflinePerson(CDataAccess& db); // on the worker

    shell::StartupServices* m_pServices = nullptr;
    bool m_bStartFailed = false;
    bool m_bOwnsInstance = false;
    std::string m_strTempFolder;                           // the program's private working folder, ending in "/"
    std::unique_ptr<admin::DataFileReader> m_pOfflineFile; // the offline file, open in m_adoDatabase
};

// The one application object.
extern CVELMApp theApp;

// The About box, for the archive window's "关于..." button.
void ShowAboutBox();
