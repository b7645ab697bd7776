#pragma once

#include "app/archive/page/StripImages.h"
#include "app/archive/window/ArchiveWindowAhead.h"
#include "app/archive/window/ArchiveWindowHooks.h"
#include "app/controls/CFlatComboBox.h"
#include "app/controls/CSplitterBar.h"
#include "app/forms/ReportViewOwner.h"
#include "common/widgets/CSkinButton.h"
#include "platform/ui/Dialog.h"

#include <array>
#include <memory>
#include <string>
#include <vector>

class CReportView;
class CReportViewZHJS;
class CVELMApp;
class WindowServices;

// The archive window: over the whole work area, the list of the person's archives (or of the search hits,
// or of the blank forms) on the left and the open archive on the right, under a toolbar of save, print,
// zoom, pan, automatic scrolling, the row and remark menus and the manual warning mark.
class CDlgArchive : public ui::Dialog, public ReportViewOwner {
public:
    static constexpr const char* kSplitterSetting = "m_BrelSplitter2.m_fPosPercent";
    static constexpr int kDefaultSplitter = 20;
    static constexpr int kToolbarHeight = 34;
    static constexpr int kListHeaderHeight = 30;
    // How far the toolbar moves left in view mode, where saving and the menus are gone.
    static constexpr int kViewModeShift = 276;
    static constexpr const char* kSaveQuestion = "该档案已经修改，确认是否保存 ？";
    // Commands of the warning mark's menu.
    static constexpr int ID_WARNING_YELLOW = 32787;
    static constexpr int ID_WARNING_ORANGE = 32788;
    static constexpr int ID_WARNING_RED = 32789;
    static constexpr int ID_WARNING_CANCEL = 32790;

    // Offline mode opens it with no main window (windows null): what needs one is not offered. A new scanned
    // archive is made of the page pictures its creation dialog handed over, in their order.
    CDlgArchive(CVELMApp& app, const ArchiveWindowHooks& hooks, WindowServices* windows, QWidget* parent,
                std::vector<std::string> scannedPages = {}, std::string documentFile = {});
    ~CDlgArchive() override;

    // --- what the form view asks of its window ---
    bool CreateViewerControl(int kind) override;
    bool ViewerHoldsDocument() const override;
    void RefreshWarningMark() override;
    void ClearAutoScrollCheck() override;
    void RecordStoreEnded() override;
    bool CanEditRemark() const override;
    void EditRemark(QWidget* parent) override;
    virtual void CloseViewer();

    CReportView* FormView() const { return m_pReportView; }
    CReportViewZHJS* ListView() const { return m_pListView; }
    CSplitterBar& Splitter() { return m_splitter; }
    CFlatComboBox& ZoomBox() { return m_zoom; }
    const gdi::Rect& HeaderRect() const { return m_rcHeader; }
    int DisplayedKind() const { return m_nDisplayedKind; }
    // Whether an archive is open in the right pane: the commands that act on one (save, print, the menus, the
    // page images, the warning mark) are enabled only then.
    bool ShowsArchive() const { return m_bShowsArchive; }
    ArchiveViewer* Viewer() const { return m_pViewer.get(); }
    // The right pane: valid from the first moment, before the splitter bar exists.
    gdi::Rect RightPane() const { return m_splitter.m_rcSecond; }

    // The handlers, as the buttons and menus reach them.
    bool OnCommand(int id) override;
    // Asks whether to save a modified archive in edit mode; false when the user said yes and the save
    // failed, so the archive and its edits must stay.
    bool SaveIfModified();
    void OnSave();
    void OnCloseWindow();
    void OnComboSelChange();
    void ApplyZoomText(const std::string& text);
    void OnPanToggle();
    void OnAutoScrollToggle();
    void SetManualWarning(int level);
    void OnCancelWarning();
    void OnWarningMarkClick(gdi::Point point);

protected:
    [[nodiscard]] bool DoInvokeViewer(const std::string& method, const std::vector<std::string>& arguments,
                                      std::string& error) override;
    [[nodiscard]] bool DoViewerText(std::string& text, std::string& error) override;
    bool OnInitDialog() override;
    void OnCancel() override;
    void OnPaint(gdi::Dc& dc) override;
    void OnSize(int type, int cx, int cy) override;
    void OnDestroy() override;
    bool PreTranslateMessage(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void CreateViews();
    void BindButtons();
    void ApplyModeLayout();
    void OpenInView(bool isNew);
    void CloseSoon();
    void RelayoutForm();
    void ShowMenu(int menuId, int buttonId, QWidget* owner);
    void SetShowsArchive(bool shows);
    bool IsInsideFormView(QObject* object) const;

    CVELMApp& m_app;
    const ArchiveWindowHooks& m_hooks;
    WindowServices* m_pWindows;
    // The pages of the new scanned archive, until the first opening makes the record of them.
    std::vector<std::string> m_arrScannedPages;
    // The document of the new Word, Excel or PDF archive, until the first opening shows it.
    std::string m_strDocumentFile;
    int m_nDisplayedKind = 0;
    CReportView* m_pReportView = nullptr;
    CReportViewZHJS* m_pListView = nullptr;
    CSplitterBar m_splitter;
    gdi::Rect m_rcHeader;
    CFlatComboBox m_zoom;
    CSkinButton m_btnArchiveMenu;
    CSkinButton m_btnTableMenu;
    CSkinButton m_btnSave;
    CSkinButton m_btnClose;
    CSkinButton m_btnPrint;
    CSkinButton m_btnPrintSetup;
    CSkinButton m_btnIconClose;
    CSkinButton m_btnKeyHelp;
    CSkinButton m_btnPan;
    CSkinButton m_btnAutoScroll;
    CSkinButton m_btnMakeImages;
    CSkinButton m_btnMakeOffline;
    CSkinButton m_btnAbout;
    StripImages m_markImages;
    std::unique_ptr<ArchiveViewer> m_pViewer;
    // The list and the record read while the window builds itself; gone once both are taken or the window is.
    std::unique_ptr<ArchiveWindowAhead> m_ahead;
    bool m_bClosing = false;
    bool m_bShowsArchive = false;
};
