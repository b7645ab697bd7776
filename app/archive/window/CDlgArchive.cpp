/*
 * Runs the archive window: a toolbar above a splitter, with the person's list or the search hits
 * on the left and the form or an outside viewer on the right. OnInitDialog builds the panes and
 * opens the first archive; later openings come from the list through callbacks into SaveIfModified
 * and OpenInView. Toolbar commands pass through OnCommand, mostly to the form view. The editable,
 * modified and search states live in the application object, while m_bShowsArchive tells whether
 * there is an archive to act on.
 */
#include "app/archive/window/CDlgArchive.h"

#include "app/archive/window/ArchiveWindowTemplates.h"
#include "app/archive/window/CReportViewZHJS.h"
#include "app/controls/CAppFonts.h"
#include "app/controls/TaggedLine.h"
#include "app/dialogs/CDlgKeyHelp.h"
#include "app/forms/CDlgPageMargin.h"
#include "app/forms/CDlgPrintSelect.h"
#include "app/forms/CReportView.h"
#include "app/menu/MenuResources.h"
#include "app/office/MenuTrimming.h"
#include "app/shell/CVELMApp.h"
#include "app/shell/WindowServices.h"
#include "archive/window/ZoomText.h"
#include "common/draw/CFuncImage.h"
#include "platform/gdi/ResourceModule.h"
#include "platform/ui/ControlId.h"

#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScreen>
#include <QTimer>
#include <QWheelEvent>

#include <algorithm>
#include <iterator>
#include <utility>

namespace {

// Index of the mark's image for warning level 0; the level is added to it, so level 2 is drawn
// with image 9.
constexpr int kLevelIconBase = 7;
// The order matters: OnComboSelChange takes index 0 as fitting the page height, and
// kHundredPercentEntry is the index of "100%".
constexpr const char* kZoomEntries[] = {"整页", "120%", "100%", "90%", "80%", "70%", "60%", "50%"};
constexpr int kHundredPercentEntry = 2;
constexpr int kAutoScrollMs = 100;
constexpr int kSummaryMargin = 4;
// The controls that view mode moves left, and those it hides.
constexpr int kShiftedInViewMode[] = {IDC_SEPARATOR_CLOSE, IDC_ARCHIVE_PRINT, IDC_PRINT_SETUP,  IDC_MAKE_IMAGES,
                                      IDC_MAKE_OFFLINE,    IDC_SEPARATOR_END, IDC_ARCHIVE_CLOSE};
// The separator before "打印" goes too: moved left it would stand beside the one after the zoom box.
constexpr int kHiddenInViewMode[] = {IDC_ARCHIVE_SAVE, IDC_ARCHIVE_MENU, IDC_TABLE_MENU, IDC_SEPARATOR_SAVE,
                                     IDC_SEPARATOR_CLOSE};
// The commands that act on the archive shown: disabled while the window shows none (a search that found nothing).
constexpr int kOnTheShownArchive[] = {IDC_ARCHIVE_SAVE,
                                      IDC_ARCHIVE_PRINT,
                                      IDC_ARCHIVE_MENU,
                                      IDC_TABLE_MENU,
                                      IDC_MAKE_IMAGES,
                                      IDC_PAN,
                                      IDC_AUTO_SCROLL,
                                      IDC_ZOOM,
                                      CDlgArchive::ID_WARNING_YELLOW,
                                      CDlgArchive::ID_WARNING_ORANGE,
                                      CDlgArchive::ID_WARNING_RED,
                                      CDlgArchive::ID_WARNING_CANCEL};

} // namespace

// The reading ahead starts here, before a control exists, so the current-archive context must
// already be set. The test looks at the members because the parameters have been moved from;
// m_ahead must therefore be declared after both of them.
CDlgArchive::CDlgArchive(CVELMApp& app, const ArchiveWindowHooks& hooks, WindowServices* windows, QWidget* parent,
                         std::vector<std::string> scannedPages, std::string documentFile)
    : ui::Dialog(IDD_DLG_ARCHIVE, parent), m_app(app), m_hooks(hooks), m_pWindows(windows),
      m_arrScannedPages(std::move(scannedPages)), m_strDocumentFile(std::move(documentFile)),
      m_ahead(ArchiveWindowAhead::Begin(app, !m_arrScannedPages.empty() || !m_strDocumentFile.empty())) {
    RegisterArchiveWindowTemplate();
}

// Once the base destructor runs, virtual calls no longer reach this class, so a window still
// standing is taken down here.
CDlgArchive::~CDlgArchive() {
    if (IsWindowCreated()) {
        DestroyWindow();
    }
}

bool CDlgArchive::OnInitDialog() {
    ui::Dialog::OnInitDialog();
    setWindowFlag(Qt::FramelessWindowHint, true);
    QScreen* screen = QGuiApplication::primaryScreen();
    // The available area leaves out the taskbar; without a screen a size of 1280 by 800 is
    // assumed.
    const QRect work = screen != nullptr ? screen->availableGeometry() : QRect(0, 0, 1280, 800);
    setGeometry(work);
    setWindowTitle(QString::fromUtf8(CVELMApp::kAppTitle));

    // The panes exist before the views: a search opens its first hit while the list is made.
    m_splitter.m_rcBounds = gdi::Rect(0, kToolbarHeight, work.width(), work.height());
    m_splitter.m_dPosition = m_app.GetProfileInt("Settings", kSplitterSetting, kDefaultSplitter);
    m_splitter.m_bVertical = true;
    // CreateViews places both views by the two rectangles calculated here, although the splitter's
    // own window is made after them.
    m_splitter.CalcRects();
    CreateViews();
    m_splitter.Create(this, IDC_ARCHIVE_SPLITTER, gdi::Rect(0, kToolbarHeight, work.width(), work.height()),
                      static_cast<int>(m_splitter.m_dPosition), true);
    OnSize(ui::SIZE_RESTORED, width(), height());
    BindButtons();
    // With a search keyword the opening is left to the list. m_bClosing is set when an opening has
    // already failed and the window is about to end.
    if (m_app.m_strSearchKeyword.empty() && !m_bClosing) {
        OpenInView(m_app.m_bNewArchive != 0);
    }
    ApplyModeLayout();
    // A search may have opened its hit before BindButtons put the skinned buttons in place, so the
    // state is applied to the controls again.
    SetShowsArchive(m_bShowsArchive);
    m_markImages.Load(130, 16, gdi::RGB(255, 0, 255));
    return true;
}

void CDlgArchive::CreateViews() {
    const gdi::Rect right = m_splitter.m_rcSecond;
    // The form view is made first because the list may open an archive from its OnInitialUpdate,
    // and OpenInView does nothing without a form view.
    m_pReportView = new CReportView(m_app, this);
    ui::SetControlId(m_pReportView, IDC_ARCHIVE_FORM_VIEW);
    m_pReportView->setGeometry(0, 0, 1, 1);
    m_pReportView->show();
    m_pReportView->OnInitialUpdate();
    m_pReportView->SetOwner(this);
    m_pReportView->setGeometry(right.left, right.top, right.Width(), right.Height());
    // Handed over before the list exists, since filling the list may already open the record.
    if (m_ahead) {
        m_pReportView->TakeRecordAhead(m_ahead->Record());
    }

    m_pListView = new CReportViewZHJS(m_app, this);
    ui::SetControlId(m_pListView, CReportViewZHJS::kViewId);
    const gdi::Rect left = m_splitter.m_rcFirst;
    m_pListView->setGeometry(left.left, left.top + kListHeaderHeight, std::max(1, left.Width()),
                             std::max(1, left.Height() - kListHeaderHeight));
    m_pListView->show();
    // The callbacks and the list read ahead must both be in place before OnInitialUpdate, which
    // may use them at once.
    m_pListView->SetOwner({[this] { return SaveIfModified(); }, [this](bool isNew) { OpenInView(isNew); }});
    if (m_ahead) {
        m_pListView->TakePersonListAhead(m_ahead->PersonList());
    }
    m_pListView->OnInitialUpdate();
}

void CDlgArchive::BindButtons() {
    const std::pair<int, CSkinButton*> buttons[] = {
        {IDC_ARCHIVE_MENU, &m_btnArchiveMenu},
        {IDC_TABLE_MENU, &m_btnTableMenu},
        {IDC_ARCHIVE_SAVE, &m_btnSave},
        {IDC_ARCHIVE_CLOSE, &m_btnClose},
        {IDC_ARCHIVE_PRINT, &m_btnPrint},
        {IDC_PRINT_SETUP, &m_btnPrintSetup},
        {IDC_ICON_CLOSE, &m_btnIconClose},
        {IDC_KEY_HELP, &m_btnKeyHelp},
        {IDC_PAN, &m_btnPan},
        {IDC_AUTO_SCROLL, &m_btnAutoScroll},
        {IDC_MAKE_IMAGES, &m_btnMakeImages},
        {IDC_MAKE_OFFLINE, &m_btnMakeOffline},
        {IDC_ABOUT, &m_btnAbout},
    };
    for (const auto& [id, button] : buttons) {
        SubclassDlgItem(id, button);
    }
    m_btnIconClose.SetBitmaps(145, 145, 144, 0);
    m_btnIconClose.resize(18, 18);
    m_btnKeyHelp.SetBitmaps(316, 316, 317, 0);
    m_btnKeyHelp.resize(20, 20);
    m_btnPan.SetBitmaps(256, gdi::RGB(255, 0, 255));
    m_btnPan.SetTooltipText("鼠标漫游");
    m_btnAutoScroll.SetBitmaps(255, gdi::RGB(255, 0, 255));
    m_btnAutoScroll.SetTooltipText("自动滚屏");
    m_btnKeyHelp.SetTooltipText("键盘操作说明");
    // The OnSize call before BindButtons skipped the two icon buttons, which were not yet children
    // of the window; this one places them.
    OnSize(ui::SIZE_RESTORED, width(), height());

    SubclassDlgItem(IDC_ZOOM, &m_zoom);
    m_zoom.setEditable(true);
    // By default Qt would add typed text to the entries on Enter.
    m_zoom.setInsertPolicy(QComboBox::NoInsert);
    // The template's height is that of the dropped list; the box itself is one line high.
    m_zoom.resize(m_zoom.width(), std::min(m_zoom.height(), m_zoom.sizeHint().height()));
    m_zoom.clear();
    for (const char* entry : kZoomEntries) {
        m_zoom.addItem(QString::fromUtf8(entry));
    }
    m_zoom.setCurrentIndex(kHundredPercentEntry);
    // The activated signal comes from the user's choice, not from setCurrentIndex, and also when
    // the present entry is picked again, so a typed zoom can be undone by choosing the same entry.
    QObject::connect(&m_zoom, QOverload<int>::of(&QComboBox::activated), this, [this](int) { OnComboSelChange(); });

    m_btnMakeImages.setEnabled(m_bShowsArchive && static_cast<bool>(m_hooks.runMakeImages));
}

// To be called once per window: the buttons are moved relative to where they stand, so a second
// call in view mode would shift them again.
void CDlgArchive::ApplyModeLayout() {
    if (m_app.m_bEditable == 0) {
        for (int id : kHiddenInViewMode) {
            if (QWidget* w = GetDlgItem(id)) {
                w->hide();
            }
        }
        for (int id : kShiftedInViewMode) {
            if (QWidget* w = GetDlgItem(id)) {
                w->move(w->x() - kViewModeShift, w->y());
            }
        }
        if (!m_app.m_tagOffline.strFile.empty()) {
            m_btnMakeOffline.hide();
            // The offline button has already been shifted by the loop above, so "关于..." lands on
            // its final place.
            m_btnAbout.move(m_btnMakeOffline.pos());
            m_btnAbout.show();
        }
    }
    // The offline archive needs a selected person, a connection that is not in socket mode, the
    // main window's services and the dialog itself. The window of offline mode is opened without
    // those services, so the button stays disabled there.
    const bool offlinePossible = !m_app.GetCurrentPersonId().empty() && m_app.m_bSocketMode == 0 &&
                                 m_pWindows != nullptr && static_cast<bool>(m_hooks.runMakeOffline);
    m_btnMakeOffline.setEnabled(offlinePossible);
}

// ---- opening, saving, closing ----

void CDlgArchive::OpenInView(bool isNew) {
    // The list can still call back when the form view is gone or the window is about to end.
    if (m_pReportView == nullptr || m_bClosing) {
        return;
    }
    // The files handed in belong to the first opening: exchange leaves the members empty, so an
    // archive picked later from the list is opened without them.
    if (!m_pReportView->OpenArchive(isNew, std::exchange(m_arrScannedPages, {}),
                                    std::exchange(m_strDocumentFile, {}))) {
        // The view has said why; the window has nothing to show.
        SetShowsArchive(false);
        CloseSoon();
        return;
    }
    SetShowsArchive(true);
    update();
}

void CDlgArchive::SetShowsArchive(bool shows) {
    m_bShowsArchive = shows;
    for (int id : kOnTheShownArchive) {
        if (QWidget* control = GetDlgItem(id)) {
            // An id without a control, such as a warning menu command, is skipped; OnCommand
            // refuses it by the same list. The image button also needs its dialog.
            control->setEnabled(shows && (id != IDC_MAKE_IMAGES || static_cast<bool>(m_hooks.runMakeImages)));
        }
    }
}

// The failure can come from inside OnInitDialog or a callback of the list view, so the end waits
// for the next pass of the event loop, when those calls have returned. Until then m_bClosing stops
// further openings. With this window as its context, the timer is dropped if the window goes
// first.
void CDlgArchive::CloseSoon() {
    m_bClosing = true;
    QTimer::singleShot(0, this, [this] { EndDialog(ui::IDCANCEL); });
}

// Tells the caller whether it may go on. That is so when there is nothing to save and also when
// the user answers no, which is the default button; false means that the save was tried and did
// not succeed. After a no the modified flag is left as it was.
bool CDlgArchive::SaveIfModified() {
    if (!m_bShowsArchive || m_app.m_bEditable == 0 || m_app.m_bArchiveModified == 0) {
        return true;
    }
    if (ui::MessageBox(kSaveQuestion, "请确认", ui::MB_YESNO | ui::MB_ICONQUESTION | ui::MB_DEFBUTTON2) != ui::IDYES) {
        return true;
    }
    return m_pReportView == nullptr || m_pReportView->OnSaveArchive();
}

void CDlgArchive::OnSave() {
    if (!m_bShowsArchive) {
        return;
    }
    // Disabled during the save so that a second click cannot start another one.
    m_btnSave.setEnabled(false);
    m_pReportView->OnSaveArchive();
    // The person's list is read again to show what was stored; the hits of a search stay as they
    // are.
    if (m_app.m_strSearchKeyword.empty()) {
        m_pListView->DoSearch();
        m_pListView->RecalcLayout();
        m_pListView->RedrawNow();
        update(m_rcHeader.left, m_rcHeader.top, m_rcHeader.Width(), m_rcHeader.Height());
    }
    m_btnSave.setEnabled(true);
}

void CDlgArchive::OnCloseWindow() {
    // When the save does not succeed the window stays open with the changes.
    if (!SaveIfModified()) {
        return;
    }
    EndDialog(ui::IDOK);
}

void CDlgArchive::OnCancel() {
    // Escape asks first (PreTranslateMessage); the class library's cancel ends the window.
    EndDialog(ui::IDCANCEL);
}

void CDlgArchive::OnDestroy() {
    // A write waits for the disk, which the closing window would wait for too: only a moved splitter is kept.
    const int position = static_cast<int>(m_splitter.m_dPosition);
    if (m_app.GetProfileInt("Settings", kSplitterSetting, kDefaultSplitter) != position) {
        // A preference: when it cannot be kept, the next start offers the one stored before.
        (void)m_app.WriteProfileInt("Settings", kSplitterSetting, position);
    }
    // CloseViewer shows the form view again, so it runs before that view is deleted. The pointers
    // are set to null afterwards because other methods, OnSize among them, test them.
    CloseViewer();
    delete m_pListView;
    m_pListView = nullptr;
    if (m_pReportView != nullptr) {
        // The timer is stopped before the view it belongs to is deleted.
        m_pReportView->KillTimer(CReportView::kAutoScrollTimer);
        m_pReportView->ResetView();
        delete m_pReportView;
        m_pReportView = nullptr;
    }
}

// ---- viewer ----

bool CDlgArchive::CreateViewerControl(int kind) {
    // Drops the former viewer and brings the form view back, so the pane has content whatever
    // happens below.
    CloseViewer();
    m_nDisplayedKind = kind;
    // Kinds 0 and 1 are shown by the form view itself and need no outside viewer.
    if (kind == 0 || kind == 1) {
        m_pReportView->show();
        return true;
    }
    if (m_hooks.createViewer) {
        m_pViewer = m_hooks.createViewer(kind, this);
    }
    // A viewer without a widget counts as none, so the later code can use the widget of a viewer
    // it finds.
    if (m_pViewer == nullptr || m_pViewer->Widget() == nullptr) {
        m_pViewer.reset();
        return false;
    }
    // Hidden only now that there is a widget to take its place; after a failure the form view
    // stays visible.
    m_pReportView->hide();
    const gdi::Rect r = m_splitter.m_rcSecond;
    m_pViewer->Widget()->setGeometry(r.left, r.top, r.Width(), r.Height());
    m_pViewer->Widget()->show();
    return true;
}

bool CDlgArchive::DoInvokeViewer(const std::string& method, const std::vector<std::string>& arguments,
                                 std::string& error) {
    if (m_pViewer == nullptr) {
        error = "没有文档查看器";
        return false;
    }
    return m_pViewer->Invoke(method, arguments, error);
}

bool CDlgArchive::DoViewerText(std::string& text, std::string& error) {
    if (m_pViewer == nullptr) {
        error = "没有文档查看器";
        return false;
    }
    return m_pViewer->Text(text, error);
}

bool CDlgArchive::ViewerHoldsDocument() const {
    return m_pViewer != nullptr && m_pViewer->HoldsDocument();
}

void CDlgArchive::CloseViewer() {
    m_pViewer.reset();
    if (m_pReportView != nullptr) {
        m_pReportView->show();
    }
}

// ---- warning mark ----

void CDlgArchive::RefreshWarningMark() {
    if (QWidget* mark = GetDlgItem(IDC_WARNING_MARK)) {
        update(mark->geometry().adjusted(-2, -2, 2, 2));
    }
    if (m_pListView != nullptr) {
        const int row = m_pListView->SelectedRow();
        auto& results = m_pListView->Results();
        // There may be no selected row, or the results may have fewer rows than the selection
        // expects. Otherwise the form's level is copied into the row, so the list agrees with the
        // mark without a new read.
        if (row >= 0 && row < static_cast<int>(results.size()) && m_pReportView != nullptr) {
            results[static_cast<std::size_t>(row)].nLevel = m_pReportView->WarningLevel();
            m_pListView->RedrawNow();
        }
    }
}

void CDlgArchive::ClearAutoScrollCheck() {
    if (m_pReportView != nullptr) {
        m_pReportView->SetAutoScroll(false);
    }
    m_btnAutoScroll.SetCheck(0);
}

void CDlgArchive::RecordStoreEnded() {
    // Offline windows have no main window whose warnings could be evaluated.
    if (m_pWindows != nullptr) {
        m_pWindows->EvaluateWarnings();
    }
}

bool CDlgArchive::CanEditRemark() const {
    return static_cast<bool>(m_hooks.editArchiveRemark);
}

void CDlgArchive::EditRemark(QWidget* parent) {
    if (m_hooks.editArchiveRemark) {
        m_hooks.editArchiveRemark(parent);
    }
}

void CDlgArchive::OnWarningMarkClick(gdi::Point point) {
    if (!m_bShowsArchive) {
        return;
    }
    if (m_app.m_bEditable == 0) {
        ui::MessageBox("档案目前为查阅状态，需要在修改状态下才能进行人工预警操作！", "提示",
                       ui::MB_OK | ui::MB_ICONINFORMATION);
        return;
    }
    QWidget* mark = GetDlgItem(IDC_WARNING_MARK);
    if (mark == nullptr || !mark->geometry().contains(point.x, point.y)) {
        return;
    }
    std::vector<int> leaveOut;
    // Without the reason dialog a level cannot be set, so those three entries are left out and
    // cancelling remains possible.
    if (!m_hooks.runManualWarning) {
        leaveOut = {ID_WARNING_YELLOW, ID_WARNING_ORANGE, ID_WARNING_RED};
    }
    // Opens 20 pixels left of the mark and directly below it: QRect's bottom() is the last row
    // inside the rectangle, hence the 1.
    const QPoint at = mapToGlobal(QPoint(mark->x() - 20, mark->geometry().bottom() + 1));
    LoadTrimmedMenu(IDR_WARNING_MARK_MENU, at, this, leaveOut);
}

// Changes nothing until the reason dialog is confirmed. A cancelled dialog returns no value,
// whereas an empty reason is a value and is accepted.
void CDlgArchive::SetManualWarning(int level) {
    if (!m_hooks.runManualWarning || m_pReportView == nullptr) {
        return;
    }
    const std::optional<std::string> reason = m_hooks.runManualWarning(m_pReportView->WarningText());
    if (!reason) {
        return;
    }
    m_app.m_curArchive.m_strYJID = "0";
    m_app.m_curArchive.m_strFS = "0";
    m_pReportView->SetWarningText(*reason);
    m_pReportView->SetWarningLevel(level);
    // The warning is changed in the form and the context; storing it is left to the next save.
    m_app.m_bArchiveModified = 1;
    RefreshWarningMark();
}

// The counterpart of SetManualWarning: level 0 and an empty text, without asking for a reason, and
// likewise kept until a save.
void CDlgArchive::OnCancelWarning() {
    m_app.m_curArchive.m_strYJID = "0";
    m_app.m_curArchive.m_strFS = "0";
    m_pReportView->SetWarningLevel(0);
    m_pReportView->SetWarningText("");
    m_app.m_bArchiveModified = 1;
    RefreshWarningMark();
}

// ---- commands ----

void CDlgArchive::RelayoutForm() {
    // The cell editor is placed last, once the new layout and scroll position have settled where
    // its cell is.
    m_pReportView->RecalcLayout();
    m_pReportView->RestoreScrollPos();
    m_pReportView->repaint();
    m_pReportView->PlaceCellEditor();
}

void CDlgArchive::ApplyZoomText(const std::string& text) {
    m_pReportView->SetZoom(archive::ZoomFromText(text));
    RelayoutForm();
}

void CDlgArchive::OnComboSelChange() {
    const int index = m_zoom.currentIndex();
    // The first entry, "整页", has no fixed percentage: the zoom is worked out from the pane, and
    // the box then shows the result instead of the entry's text.
    if (index == 0) {
        const double zoom = m_pReportView->CalcFitHeightZoom();
        m_pReportView->SetZoom(zoom);
        m_zoom.setEditText(QString::fromStdString(archive::ZoomPercentText(zoom)));
        RelayoutForm();
        return;
    }
    std::string text = m_zoom.itemText(index).toStdString();
    // "120%" becomes "120". The test for empty text comes first because back() on an empty string
    // is undefined.
    if (!text.empty() && text.back() == '%') {
        text.pop_back();
    }
    ApplyZoomText(text);
}

void CDlgArchive::OnPanToggle() {
    // Panning and automatic scrolling exclude each other, so scrolling is switched off before
    // panning is toggled. The buttons are then set from the view's own state, which keeps the two
    // in step.
    m_pReportView->SetAutoScroll(false);
    m_pReportView->SetPanMode(!m_pReportView->IsPanMode());
    if (m_pReportView->IsPanMode()) {
        m_btnPan.SetCheck(1);
        m_btnAutoScroll.SetCheck(0);
        m_pReportView->KillTimer(CReportView::kAutoScrollTimer);
    } else {
        m_btnPan.SetCheck(0);
    }
}

void CDlgArchive::OnAutoScrollToggle() {
    // The mirror image of OnPanToggle: panning ends first, and the timer runs at 100 milliseconds,
    // ten times a second, for as long as scrolling is on.
    m_pReportView->SetPanMode(false);
    m_pReportView->SetAutoScroll(!m_pReportView->IsAutoScroll());
    if (m_pReportView->IsAutoScroll()) {
        m_btnAutoScroll.SetCheck(1);
        m_btnPan.SetCheck(0);
        m_pReportView->SetTimer(CReportView::kAutoScrollTimer, kAutoScrollMs);
    } else {
        m_btnAutoScroll.SetCheck(0);
        m_pReportView->KillTimer(CReportView::kAutoScrollTimer);
    }
}

void CDlgArchive::ShowMenu(int menuId, int buttonId, QWidget* owner) {
    QWidget* button = GetDlgItem(buttonId);
    if (button == nullptr) {
        return;
    }
    std::vector<int> leaveOut;
    // Of these commands, the ones the form view refuses at present are left out of the menu.
    for (int id : {32837, 32796, 32797, 32838, 32814}) {
        if (!m_pReportView->IsCommandEnabled(id)) {
            leaveOut.push_back(id);
        }
    }
    const int chosen = LoadTrimmedMenu(menuId, button->mapToGlobal(QPoint(0, button->height())), owner, leaveOut);
    // The choice goes straight to the form view and does not pass through this window's OnCommand;
    // 0 means there is nothing to carry out.
    if (chosen != 0) {
        m_pReportView->OnCommand(chosen);
    }
}

bool CDlgArchive::OnCommand(int id) {
    // A command on the archive shown does nothing while none is: the context may still name the last one closed.
    if (!m_bShowsArchive &&
        std::find(std::begin(kOnTheShownArchive), std::end(kOnTheShownArchive), id) != std::end(kOnTheShownArchive)) {
        return true;
    }
    switch (id) {
    case IDC_ARCHIVE_SAVE:
        OnSave();
        return true;
    case IDC_ARCHIVE_CLOSE:
    case IDC_ICON_CLOSE:
        OnCloseWindow();
        return true;
    case IDC_ARCHIVE_PRINT: {
        // The form's cell data is brought up to date before the print dialog works with it; the
        // image command below does the same.
        m_pReportView->UpdateCellData(true);
        CDlgPrintSelect print(m_app, nullptr);
        print.DoModal();
        return true;
    }
    case IDC_TABLE_MENU:
        ShowMenu(IDR_TABLE_MENU, IDC_TABLE_MENU, m_pReportView);
        return true;
    case IDC_ARCHIVE_MENU:
        ShowMenu(IDR_ARCHIVE_MENU, IDC_ARCHIVE_MENU, m_pReportView);
        return true;
    case IDC_PAN:
        OnPanToggle();
        return true;
    case IDC_AUTO_SCROLL:
        OnAutoScrollToggle();
        return true;
    case IDC_MAKE_IMAGES:
        if (m_hooks.runMakeImages) {
            m_pReportView->UpdateCellData(true);
            m_hooks.runMakeImages(*m_pReportView);
        }
        return true;
    case IDC_MAKE_OFFLINE:
        if (m_hooks.runMakeOffline && m_pWindows != nullptr) {
            m_hooks.runMakeOffline(*m_pWindows);
        }
        return true;
    case IDC_ABOUT:
        ShowAboutBox();
        return true;
    case IDC_PRINT_SETUP: {
        CDlgPageMargin margins(m_app, nullptr);
        // New margins change the page layout, so the form is laid out again after OK; a cancel
        // leaves it alone.
        if (margins.DoModal() == ui::IDOK) {
            RelayoutForm();
        }
        return true;
    }
    case IDC_KEY_HELP: {
        CDlgKeyHelp help(nullptr);
        help.DoModal();
        return true;
    }
    case ID_WARNING_CANCEL:
        OnCancelWarning();
        return true;
    case ID_WARNING_YELLOW:
    case ID_WARNING_ORANGE:
    case ID_WARNING_RED:
        // Rests on the three ids being consecutive in this order: yellow gives level 1, orange 2
        // and red 3.
        SetManualWarning(id - ID_WARNING_YELLOW + 1);
        return true;
    default:
        return ui::Dialog::OnCommand(id);
    }
}

// ---- layout and painting ----

void CDlgArchive::OnSize(int, int cx, int cy) {
    // Before BindButtons these members are not yet children of the window. At a width of 1280 the
    // close icon stands at 1255 and the help icon at 1233; being 20 wide, it ends 2 pixels before
    // the close icon.
    if (m_btnIconClose.parentWidget() == this) {
        m_btnIconClose.move(cx - 25, 6);
        m_btnKeyHelp.move(cx - 25 - 22, 5);
    }
    // Until the splitter's window is created, its rectangles are calculated directly; afterwards
    // SetBounds does the work.
    if (m_splitter.parentWidget() == this) {
        m_splitter.SetBounds(0, kToolbarHeight, cx, cy);
    } else {
        m_splitter.m_rcBounds = gdi::Rect(0, kToolbarHeight, cx, cy);
        m_splitter.CalcRects();
    }
    const gdi::Rect right = m_splitter.m_rcSecond;
    // The window can be sized before the views are made, so each pointer is tested.
    if (m_pReportView != nullptr) {
        m_pReportView->setGeometry(right.left, right.top, right.Width(), right.Height());
        m_pReportView->RecalcLayout();
        m_pReportView->PlaceCellEditor();
    }
    // The viewer gets the same rectangle as the form view, even while one of them is hidden, so
    // switching between them needs no new layout.
    if (m_pViewer != nullptr && m_pViewer->Widget() != nullptr) {
        m_pViewer->Widget()->setGeometry(right.left, right.top, right.Width(), right.Height());
    }
    const gdi::Rect left = m_splitter.m_rcFirst;
    m_rcHeader = gdi::Rect(left.left, left.top, left.right, left.top + kListHeaderHeight);
    update();
    if (m_pListView != nullptr) {
        // With the splitter at the far left the pane has no width; the list is hidden and its size
        // kept from going negative.
        m_pListView->setVisible(left.Width() > 0);
        m_pListView->setGeometry(left.left, m_rcHeader.bottom, std::max(0, left.Width()),
                                 std::max(0, left.bottom - m_rcHeader.bottom));
        m_pListView->RecalcLayout();
    }
}

void CDlgArchive::OnPaint(gdi::Dc& dc) {
    dc.FillSolidRect(gdi::Rect(0, 0, width(), kToolbarHeight), gdi::RGB(255, 255, 255));
    if (QWidget* mark = GetDlgItem(IDC_WARNING_MARK); mark != nullptr && m_pReportView != nullptr) {
        m_markImages.Draw(dc, m_pReportView->WarningLevel() + kLevelIconBase, mark->x(), mark->y());
    }
    dc.FillSolidRect(gdi::Rect(0, 31, width(), 34), m_app.m_crTheme);
    const gdi::Bitmap band = gdi::LoadBitmap(245);
    if (!m_rcHeader.IsRectEmpty()) {
        if (!band.IsNull()) {
            CFuncImage::TileBitmap(dc, band, m_rcHeader);
        }
        if (m_pListView != nullptr) {
            dc.SetBkMode(gdi::TRANSPARENT);
            dc.SelectObject(m_app.m_fontDialog ? *m_app.m_fontDialog : CAppFonts::Dialog());
            // One line, centred: in the smaller font when the pane is narrow, its beginning and "…" when
            // even that is too wide.
            const int room = m_rcHeader.Width() - 2 * kSummaryMargin;
            const std::string full = m_pListView->FormatSummary();
            if (taggedline::Measure(dc, full).width > room) {
                dc.SelectObject(m_app.m_fontSmall ? *m_app.m_fontSmall : CAppFonts::Small());
            }
            // Elided with the font selected above, so measuring and drawing below agree with it.
            const std::string summary = taggedline::Elide(dc, full, room);
            const taggedline::Size size = taggedline::Measure(dc, summary);
            // In a header 200 pixels wide the room is 192; a summary of 150 starts 4 + 21 = 25
            // pixels from the left. The max keeps the start at the margin if the text is still
            // wider than the room.
            const int x = m_rcHeader.left + kSummaryMargin + std::max(0, (room - size.width) / 2);
            const int y = m_rcHeader.top + (m_rcHeader.Height() - size.height) / 2;
            taggedline::Draw(dc, x, y, m_rcHeader.right - kSummaryMargin, summary);
        }
    }
}

void CDlgArchive::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        const QPoint p = event->position().toPoint();
        OnWarningMarkClick({p.x(), p.y()});
    }
    ui::Dialog::mousePressEvent(event);
}

// ---- keys and wheel ----

bool CDlgArchive::IsInsideFormView(QObject* object) const {
    // Climbs through the parents, so a cell editor inside the form view counts as the view. A null
    // object, or one that is not a widget, gives false.
    for (auto* w = qobject_cast<QWidget*>(object); w != nullptr; w = w->parentWidget()) {
        if (w == m_pReportView) {
            return true;
        }
    }
    return false;
}

bool CDlgArchive::PreTranslateMessage(QKeyEvent* event) {
    const int key = event->key();
    QWidget* focus = QApplication::focusWidget();
    if (key == Qt::Key_Escape) {
        // Escape closes the window unless a wanted save does not succeed; the key is consumed
        // either way.
        if (!SaveIfModified()) {
            return true;
        }
        // OnCommand has no case of its own for this id and passes it to the base class.
        OnCommand(ui::IDCANCEL);
        return true;
    }
    const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
    const bool navigation = enter || key == Qt::Key_Tab || key == Qt::Key_Backtab || key == Qt::Key_Left ||
                            key == Qt::Key_Right || key == Qt::Key_Up || key == Qt::Key_Down;
    if (!navigation || m_pReportView == nullptr) {
        return ui::Dialog::PreTranslateMessage(event);
    }
    // The view moves between its cells itself while it or its editor has the focus.
    if (IsInsideFormView(focus)) {
        return false;
    }
    // With the focus elsewhere in the window, the form view is still offered the navigation keys
    // first.
    if (m_pReportView->HandleKey(key, event->modifiers())) {
        return true;
    }
    // An Enter the view did not take never reaches a default button.
    return enter;
}

bool CDlgArchive::eventFilter(QObject* watched, QEvent* event) {
    // Enter typed into the zoom box sets the zoom and never reaches a default button.
    if (event->type() == QEvent::KeyPress && watched == m_zoom.lineEdit() && m_pReportView != nullptr) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            ApplyZoomText(m_zoom.currentText().toStdString());
            return true;
        }
    }
    // Left alone are wheel events over the form view, which handles them itself, and those of
    // widgets in another top-level window, such as the dropped list of the zoom box.
    if (event->type() == QEvent::Wheel && watched->isWidgetType() && m_pReportView != nullptr &&
        static_cast<QWidget*>(watched)->window() == this && !IsInsideFormView(watched)) {
        auto* wheel = static_cast<QWheelEvent*>(event);
        // The wheel always scrolls the form, wherever the pointer is.
        const QPointF local = m_pReportView->mapFromGlobal(wheel->globalPosition());
        // A copy is posted with the position converted to the form view's coordinates; Qt's event
        // queue takes ownership of it and deletes it. If the copy comes through this filter again,
        // IsInsideFormView lets it pass, so it is not forwarded endlessly.
        QCoreApplication::postEvent(
            m_pReportView, new QWheelEvent(local, wheel->globalPosition(), wheel->pixelDelta(), wheel->angleDelta(),
                                           wheel->buttons(), wheel->modifiers(), wheel->phase(), wheel->inverted()));
        // The original is consumed, so the wheel over the zoom box scrolls the form and does not
        // change the entry.
        return true;
    }
    return ui::Dialog::eventFilter(watched, event);
}
