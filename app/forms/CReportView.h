#pragma once

#include "app/forms/RecordToOpen.h"
#include "forms/document/FormDocument.h"
#include "forms/store/ArchiveStore.h"
#include "forms/store/RecordReads.h"
#include "forms/hooks/ItemView.h"
#include "forms/hooks/FormServices.h"
#include "forms/hooks/PageExportSource.h"
#include "forms/model/PagePictures.h"
#include "forms/view/CellEditing.h"
#include "org/tree/OrgNode.h"
#include "platform/gdi/Font.h"
#include "platform/ui/Timers.h"

#include <QImage>
#include <QWidget>

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

class CCellCombo;
class CCellEdit;
class CVELMApp;
class QScrollBar;
class ReportViewOwner;

namespace gdi {
class Dc;
}

namespace ui {
class WorkMonitor;
}

// The electronic-form view: the pages of one archive record one below the other on a grey background
// at a zoom, with an in-place editor over the current cell while the record may be edited. It opens
// and stores the record (AD02), prints pages and writes them as one JPEG picture. The archive window
// hosts it; off-screen instances store scanned archives and serve batch jobs. The host calls
// OnInitialUpdate once the view exists: from then on the drawn items consult this view.
class CReportView : public QWidget, public forms::ItemView, public forms::PageExportSource {
public:
    // In-place editors.
    static constexpr int kOneLineEditorId = 2000;
    static constexpr int kMultiLineEditorId = 2001;
    static constexpr int kChoiceEditorId = 2002;
    // The archive window's auto-scroll timer and its step.
    static constexpr int kAutoScrollTimer = 1001;
    static constexpr int kAutoScrollStep = 10;
    // Commands the view handles.
    static constexpr int ID_SAVE_ARCHIVE = 32775;
    static constexpr int ID_ADD_ROW_BELOW = 32796;
    static constexpr int ID_DELETE_ROW = 32797;
    static constexpr int ID_EDIT_REMARK = 32814;
    static constexpr int ID_INSERT_ROW_ABOVE = 32837;
    static constexpr int ID_TABLE_HEIGHT = 32838;
    // Screen resolution the pages are drawn for.
    static constexpr int kScreenDpi = 96;

    // What the pages use while this view reads, stores, lays out, draws and clicks them: the view itself, the
    // application's archive session and its archive dialogs.
    forms::FormServices Services();

    explicit CReportView(QWidget* parent = nullptr);
    CReportView(CVELMApp& app, QWidget* parent);
    ~CReportView() override;

    // Makes the view the one the drawn items and the application consult.
    void OnInitialUpdate();
    void SetOwner(ReportViewOwner* owner) { m_pOwner = owner; }
    ReportViewOwner* Owner() const { return m_pOwner; }

    // --- pages, layout and drawing ---
    void RecalcLayout();
    void PaintPages(gdi::Dc& dc, const forms::Rect& client, const forms::Rect& clip);
    double CalcFitHeightZoom() const;
    void RestoreScrollPos();
    void ResetView();
    void DeleteAllPages();
    void ClearCarriedValues();
    gdi::Point ClientToDoc(gdi::Point point) const;
    gdi::Point DocToClient(gdi::Point point) const;
    forms::Rect ClientToDoc(const forms::Rect& rect) const;
    forms::Rect DocToClient(const forms::Rect& rect) const;
    void InvalidateDocRect(const forms::Rect& rect);
    void FlushPendingRects();
    bool HasPages() const { return !m_pages.empty(); }
    int PageCount() const override { return static_cast<int>(m_pages.size()); }
    forms::FormDocument::PageList& Pages() { return m_pages; }
    // The client area without the scroll bars, and the scroll position and its limit.
    forms::Rect GetClientRect() const;
    gdi::Point GetScrollPosition() const;
    int GetScrollLimit() const;
    void ScrollToPosition(int y);
    gdi::Size GetTotalSize() const { return m_totalSize; }
    bool SetTimer(int id, int milliseconds) { return m_timers.Set(id, milliseconds); }
    bool KillTimer(int id) { return m_timers.Kill(id); }
    void OnTimer(int id);

    // Reads the pictures of the picture pages in view, then of the pages beside them, that hold none at their
    // size: each read (a stored one), decoded and scaled on the picture makers and painted as it comes, so that
    // the clerk's scrolling and closing act meanwhile. A page whose picture is missed by a paint asks for this
    // once the paint is over; opening a record asks for it before its window shows.
    void PreparePictures();
    // Whether pictures asked for are still being read or made.
    bool PicturesComing() const;

    // --- editing and navigation ---
    void CreateCellEditors();
    void PlaceCellEditor() override;
    bool UpdateCellData(bool save);
    bool AcceptNavKey(int request, bool shift) const;
    bool FindNextEditableCell();
    bool GotoNextEditableCell();
    void EnsureCellVisible();
    // Tab, Enter, the arrow keys and Escape as the archive window forwards them; true when consumed.
    bool HandleKey(int key, Qt::KeyboardModifiers modifiers);
    bool OnCommand(int id);
    bool IsCommandEnabled(int id) const;
    void SetCurrentCell(forms::CObjLayerCellItem* cell) { m_pCurrentCell = cell; }
    CCellEdit* OneLineEditor() const { return m_pOneLineEditor; }
    CCellEdit* MultiLineEditor() const { return m_pMultiLineEditor; }
    CCellCombo* ChoiceEditor() const { return m_pChoiceEditor; }

    // --- opening and storing archives ---
    // Opens the record the current-archive context names: a new one from its template (new true) or the
    // stored AD02 row by WID. A new scanned record is made of the page pictures handed in, in their order; a new
    // Word, Excel or PDF record shows and stores the document file handed in.
    // False, with the view empty, when the database fails, the stored document is damaged or an Office or PDF
    // record has no viewer; the window then closes.
    // The read of the stored record the next opening names, begun by the window while it built itself: the opening
    // takes it (and waits for it) rather than reading the record itself.
    void TakeRecordAhead(RecordAhead ahead) { m_recordAhead = std::move(ahead); }
    bool OpenArchive(bool isNew, const std::vector<std::string>& scannedPages = {},
                     const std::string& documentFile = {});
    bool OpenDocument(std::string& path, bool isNew, const std::vector<std::string>& scannedPages);
    // Saves the open record; true when its row was stored.
    bool OnSaveArchive();
    // Writes the AD02 row of the context with the document file, the pending pictures of the pages and
    // the warning marks on the person's other records, all or nothing; a failure's cause is shown unless
    // the caller shows it with its own message. The view's warning and the context's YJID and FS change
    // only with a stored record.
    bool StoreArchiveRecord(const std::string& path, bool showCause = true, ui::WorkMonitor* monitor = nullptr);
    // The text of the Word or Excel document in the file, as the office program extracts it; false with
    // the reason when it could not.
    [[nodiscard]] bool DocumentText(const std::string& file, std::string& text, std::string& error);
    // Stores a new scanned archive of the page pictures, in their order, without showing it; a failure's cause
    // is LastError(), for the caller's message.
    bool StoreScannedArchive(const std::vector<std::string>& pages);
    // The same without a view: the record of the context is made from the page pictures and stored on a worker
    // with the program's database lent to it; a failure's cause in error.
    static bool StoreScannedArchive(CVELMApp& app, const std::vector<std::string>& pages, std::string& error);
    // Makes a page of every picture, in order; none when one of them cannot be read (LastError says which).
    bool BuildScannedPages(const std::vector<std::string>& files);
    bool BuildTemplateByTitle(const std::string& name);
    bool SaveToFile(const std::string& path);
    // Reads a stored document only to let its cells hand their statistics blocks over, then lets it go.
    bool LoadFromFile(const std::string& path);
    // The same for a document's bytes as they were read from the database.
    bool LoadFromBytes(std::string_view bytes);
    // The cause of the last failed store or open.
    const std::string& LastError() const { return m_strError; }
    // The Word, Excel or PDF file of the open record: the one handed in for a new record, the stored document's
    // working copy for a stored one.
    const std::string& DocumentFile() const { return m_strDocFile; }

    // --- printing and page images ---
    // What a print run came to: printed (into the PDF file named, when it printed into one), cancelled by the
    // clerk, or failed with its cause (a partial file left nowhere).
    struct PrintOutcome {
        bool printed = false;
        std::string error;
        std::string file;
    };
    [[nodiscard]] PrintOutcome PrintPages(int mode, bool duplex, const std::vector<int>& indices);
    // Writes the chosen pages one below the other as one picture (a JPEG holds at most 55 pages);
    // empty on success, else why not.
    [[nodiscard]] std::string ExportPagesToImage(ui::WorkRunner& runner, const forms::PageExportProgress& progress,
                                                 const std::string& path, const std::vector<int>& indices,
                                                 forms::PageImageFormat format = forms::PageImageFormat::Jpeg) override;

    // --- what the drawn items ask of the view ---
    double Zoom() const override { return m_dZoom; }
    bool IsPrinting() const override { return m_bPrinting; }
    bool IsExporting() const override { return m_bExporting; }
    int ClickMode() const override { return m_nClickMode; }
    int NavigationRequest() const override { return m_nNavRequest; }
    forms::CObjLayerCellItem* CurrentCell() const override { return m_pCurrentCell; }
    bool IsRectVisible(const forms::Rect& rect) const override;
    void QueueRepaint(const forms::Rect& rect) override { m_arrPendingRects.push_back(rect); }
    void InvalidateWindow() override { update(); }
    void TakeFocus() override { setFocus(); }
    void MoveCurrentCellUp() override;
    void RememberCellValue(const std::string& id, const std::string& text) override;
    void AddIdValue(forms::CObjBase* item, const std::string& id) override;
    std::string TakeCellValue(const std::string& id) override;
    bool ApplyCellValue(forms::CObjBase* target, const std::string& id) override;
    forms::CObjBase* FindCellById(const std::string& id) override;
    bool PreparesPictures() const override { return !m_bPrinting && !m_bExporting; }
    void PictureWanted() override;
    int WarningLevel() const override { return m_nWarningLevel; }
    void SetWarningLevel(int level) override { m_nWarningLevel = level; }
    void SetWarningText(const std::string& text) override { m_strWarningText = text; }
    const std::string& WarningText() const { return m_strWarningText; }

    void SetZoom(double zoom) { m_dZoom = zoom > 0 ? zoom : 1.0; }
    void SetPanMode(bool on) { m_bPanMode = on; }
    bool IsPanMode() const { return m_bPanMode; }
    void SetAutoScroll(bool on) { m_bAutoScroll = on; }
    bool IsAutoScroll() const { return m_bAutoScroll; }
    void SetNavigationRequest(int request) { m_nNavRequest = request; }
    int SavedScrollPos() const { return m_nSavedScrollPos; }
    const forms::Rect& VisibleRect() const { return m_rcVisible; }
    const gdi::Font& ViewFont() const { return m_font; }

    // The page rectangle of print mode.
    int m_nPrintPageWidth;
    int m_nPrintPageHeight;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct CarriedObject {
        forms::CObjBase* item;
        std::string id;
    };

    bool IsEditable() const;
    // Makes this the program's current view (the one printing and the menus act on).
    void MakeActive();
    void SetScrollSizes(int width, int height);
    void UpdateScrollBars();
    void OnVerticalScroll();
    void ScrollBy(int dy);
    void RedrawNow();
    void HideEditors();
    void LoadEditor();
    void CommitEditor();
    CCellEdit* MakeEditor(int id, bool multiLine);
    void EndPanning();
    void OnClick(gdi::Point point, unsigned flags);
    void OnLabelEdit(gdi::Point point, unsigned flags);
    // Row commands.
    bool RunRowCommand(int id);
    void OnAdjustTableHeight();
    void OnEditRemark();
    // Opening and storing.
    bool ReadSourceRecord();
    bool FetchNewRecord(std::string& path, const std::vector<std::string>& scannedPages);
    bool FetchStoredRecord(std::string& path);
    bool ReadPages(const std::string& bytes, ui::WorkMonitor* monitor = nullptr);
    bool OpenInViewer(const std::string& path);
    bool FailOpen(const std::string& message);
    // Hands the pictures asked for to the makers, which read the stored ones; through the data service it reads
    // the next one here and the rest follow in later turns.
    void ReadNextPicture();
    // Page 1's picture on the opening path, so that the window's first paint shows it (nothing where the pictures
    // come through the data service): the one read with a scanned record, else read and decoded on a worker that
    // the opening waits for; scaled quickly, and smoothly by a maker afterwards, which hands over the picture the
    // page keeps.
    void MakeFirstPicture(forms::FirstPagePicture first);
    // The pictures asked for and being made belong to the page list of now.
    void FollowPageList();
    // Where a maker hands the picture of a page at a size.
    forms::ScreenPictureDone PictureDoneFor(const forms::CObjPageItem& page, int width, int height);
    // A picture made for a page at a size, or why it could not be.
    void PictureMade(const forms::CObjPageItem* made, unsigned pageList, int width, int height, QImage picture,
                     std::string reason);
    // StoreArchiveRecord for a document given as a file or as the bytes it was written to, with statements that
    // go in the record's own transaction; a refused store gives the owner node its fields before, when given.
    bool StoreRecord(const forms::RecordDocument& document, bool showCause, ui::WorkMonitor* monitor,
                     std::vector<std::string> withRecord = {}, const std::optional<OrgNode>* personBefore = nullptr);
    void RestorePerson(const std::optional<OrgNode>& stored);
    // Hands a new Office or PDF record's file to the viewer; one it cannot show goes on only when the clerk,
    // told why, asks for it.
    bool OpenNewDocument();

    CVELMApp& m_app;
    // The program's current view before this one was made current; it is current again when this one goes.
    CReportView* m_pReplacedView = nullptr;
    ReportViewOwner* m_pOwner = nullptr;
    int m_nNavRequest = kMoveRight;
    CCellEdit* m_pOneLineEditor = nullptr;
    CCellEdit* m_pMultiLineEditor = nullptr;
    CCellCombo* m_pChoiceEditor = nullptr;
    forms::CObjLayerCellItem* m_pCurrentCell = nullptr;
    double m_dZoom = 1.0;
    bool m_bPanMode = false;
    bool m_bAutoScroll = false;
    bool m_bPrinting = false;
    bool m_bExporting = false;
    forms::Rect m_rcVisible;
    std::vector<forms::Rect> m_arrPendingRects;
    forms::FormDocument::PageList m_pages;
    forms::FormDocument::PageList m_sourcePages;
    std::vector<std::pair<std::string, std::string>> m_arrCarriedValues;
    std::vector<CarriedObject> m_arrCarriedObjects;
    int m_nClickMode = kClickEdit;
    gdi::Font m_font;
    int m_nWarningLevel = 0;
    std::string m_strWarningText;
    int m_nSavedScrollPos = 0;

    QScrollBar* m_pVScroll = nullptr;
    QScrollBar* m_pHScroll = nullptr;
    gdi::Size m_totalSize{100, 100};
    ui::Timers m_timers;
    bool m_bPanning = false;
    int m_nPanLastY = 0;
    // Set while the editor of a new current cell is loaded: the old editor losing the focus then must not
    // write its text into the new cell.
    bool m_bLoadingEditor = false;
    // When the row of the current cell is deleted and no cell above it was found: the page whose first
    // input cell becomes current after the deletion.
    forms::CObjPageItem* m_pPageAfterDeletion = nullptr;
    // The document of a form record on its way from the database into the pages.
    bool m_bDocumentFound = false;
    std::string m_strDocumentBytes;
    // Page 1's picture, read and decoded with a stored scanned record's document, until the opening takes it.
    forms::FirstPagePicture m_firstPicture;
    std::optional<RecordAhead> m_recordAhead;
    // The Word, Excel or PDF file the viewer shows: a save without editing stores it as it is.
    std::string m_strDocFile;
    // The text of a Word or Excel document (what the search finds) and the key of the document's bytes it
    // was taken from.
    std::string m_strTextKey;
    std::string m_strText;
    // Set while a record is stored: the store runs in slices, and nothing starts a second one inside it.
    bool m_bStoring = false;
    // Pictures asked for by a paint; the pages whose pictures are still to be read, and those being made, for
    // the page list they were asked for in; the count of page lists let go, so that work on pages that went
    // meanwhile is dropped.
    bool m_bPicturesWanted = false;
    bool m_bReadingPicture = false;
    bool m_bPictureReadPosted = false;
    std::deque<std::size_t> m_picturesToRead;
    std::unordered_set<const forms::CObjPageItem*> m_picturesComing;
    // Called off whenever the pages go: the makers drop what is ordered for pages nobody will see.
    forms::PictureOrders m_pictureOrders;
    unsigned m_nPicturesList = 0;
    unsigned m_nPageListsDropped = 0;
    std::string m_strError;
};
