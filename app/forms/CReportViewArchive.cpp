// The form view's part of opening a new or a stored archive record, taking over an earlier record's values,
// and saving and storing the record; the reads and the store themselves are forms/store's.
#include "app/forms/CReportView.h"
#include "app/dialogs/FailureTeller.h"
#include "app/forms/RecordToOpen.h"
#include "app/forms/ReportViewOwner.h"
#include "app/shell/CVELMApp.h"
#include "app/work/LongWork.h"
#include "archive/store/BlobStore.h"
#include "archive/store/ContextRecord.h"
#include "common/file/CFuncFile.h"
#include "common/text/CFuncString.h"
#include "common/text/Identifiers.h"
#include "forms/catalogue/BuiltInTemplates.h"
#include "forms/io/WorkingFolder.h"
#include "forms/model/CObjLayerCellItem.h"
#include "forms/model/PagePictures.h"
#include "forms/store/RecordStore.h"
#include "forms/store/AttachmentReads.h"
#include "forms/store/RecordReads.h"
#include "forms/store/ScannedRecord.h"
#include "forms/templates/CTemplateBuilder.h"
#include "platform/office/ConversionCache.h"
#include "platform/ui/core/MessageBox.h"

#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace {

constexpr const char* kNoTemplate = "没有找到对应的模板文件";
constexpr const char* kDamaged = "档案文件已损坏，不能打开！";
constexpr const char* kNoViewer = "为空了";
constexpr const char* kOpening = "正在打开文件，请耐心等待...";
constexpr const char* kSaving = "正在进行处理...";
constexpr const char* kPromptTitle = "提示";
constexpr const char* kNoDatabase = "数据库没有打开";
// Most records open and store at once: the wait window shows only for those that take longer.
constexpr std::chrono::milliseconds kOpeningWindowDelay{200};

enum class OpenStep { Opened, SourceFailed, NoViewer, FetchFailed, Damaged };

bool NeedsViewer(int kind) {
    return kind == kArchiveExcel || kind == kArchiveWord || kind == kArchivePdf;
}

bool IsFormKind(int kind) {
    return kind == kArchiveForm || kind == kArchiveScan;
}

const char* ExtensionOf(int kind) {
    switch (kind) {
    case kArchiveExcel:
        return ".xls";
    case kArchiveWord:
        return ".doc";
    case kArchivePdf:
        return ".pdf";
    default:
        return ".vrx";
    }
}

void ShowPlain(const std::string& text) {
    ui::MessageBox(text, CVELMApp::kAppTitle, ui::MB_OK);
}

// A read of a document from the program's database, on a worker: on a large database or a busy disk the blob's
// pages wait for the disk, and the opening of a record runs on the window thread between its reads.
bool ReadBehindWindow(CDataAccess* db, std::string& error, const std::function<bool(CDataAccess&)>& read) {
    if (db == nullptr) {
        error = kNoDatabase;
        return false;
    }
    return LongWork(kOpening).OnDatabase(*db, [&error, &read](ui::WorkMonitor&, CDataAccess& lent) {
        const bool done = read(lent);
        if (!done) {
            error = lent.m_strError;
        }
        return done;
    });
}

// Marks a store as running for as long as it runs.
class StoringScope {
public:
    explicit StoringScope(bool& flag) : m_flag(flag) { m_flag = true; }
    ~StoringScope() { m_flag = false; }
    StoringScope(const StoringScope&) = delete;
    StoringScope& operator=(const StoringScope&) = delete;

private:
    bool& m_flag;
};

bool IsInWorkingFolder(const std::string& path) {
    const std::string folder = forms::WorkingFolder();
    return !folder.empty() && path.compare(0, folder.size(), folder) == 0;
}

} // namespace

// --- opening ---

bool CReportView::OpenArchive(bool isNew, const std::vector<std::string>& scannedPages,
                              const std::string& documentFile) {
    MakeActive();
    ResetView();
    m_strError.clear();
    m_strDocFile = documentFile;
    CArchiveContext& context = m_app.m_curArchive;
    // Reading the record, making its pages (their pictures and attachments come from the database) and
    // handing a document to its viewer run under the program's runner, so that a large archive or an
    // office document never freezes the window; the program's own connection keeps it on this thread.
    LongWork work(kOpening);
    work.ShowAfter(kOpeningWindowDelay);
    const OpenStep step = work.InSlices([&](ui::WorkMonitor& monitor) {
        if (!context.m_strSourceWid.empty() && !ReadSourceRecord()) {
            return OpenStep::SourceFailed;
        }
        monitor.Tick();
        const bool hasViewer = m_pOwner != nullptr && m_pOwner->CreateViewerControl(context.m_nKind);
        if (NeedsViewer(context.m_nKind) && !hasViewer) {
            return OpenStep::NoViewer;
        }
        std::string path;
        if (!OpenDocument(path, isNew, scannedPages)) {
            return OpenStep::FetchFailed;
        }
        monitor.Tick();
        if (IsFormKind(context.m_nKind)) {
            if (m_bDocumentFound && !ReadPages(m_strDocumentBytes, &monitor)) {
                return OpenStep::Damaged;
            }
        } else if (!path.empty()) {
            // The viewer keeps showing its file, and a save without editing stores it as it is.
            m_strDocFile = path;
            if (!OpenInViewer(path)) {
                return OpenStep::FetchFailed;
            }
        }
        return OpenStep::Opened;
    });
    forms::FirstPagePicture first = std::exchange(m_firstPicture, {});
    switch (step) {
    case OpenStep::SourceFailed:
    case OpenStep::FetchFailed:
        return FailOpen(m_strError);
    case OpenStep::NoViewer:
        ShowPlain(kNoViewer);
        return FailOpen({});
    case OpenStep::Damaged:
        return FailOpen(std::string(kDamaged) + "\r\n" + m_strError);
    case OpenStep::Opened:
        break;
    }
    m_strDocumentBytes.clear();
    context.m_bFreshTemplate = 0;
    if (!context.m_strSourceWid.empty()) {
        ClearCarriedValues();
        context.m_strSourceWid.clear();
    }
    RecalcLayout();
    CreateCellEditors();
    MakeFirstPicture(std::move(first));
    update();
    // The pictures of the pages that show first are read and made while the window is built and shown.
    PreparePictures();
    m_app.m_bArchiveModified = 0;
    return true;
}

void CReportView::MakeFirstPicture(forms::FirstPagePicture first) {
    if (m_pages.empty()) {
        return;
    }
    forms::CObjPageItem& page = *m_pages.front();
    const forms::Rect target = page.PictureRect();
    const std::shared_ptr<forms::StoredPictures> stored = m_app.StoredPictures();
    if (!page.WantsScreenPicture(target.Width(), target.Height()) || (!page.m_pendingImage && !stored)) {
        return;
    }
    // The makers may all be busy with the pictures of a record opened before; and a free one would hand page 1
    // over through the event loop, after the first paint.
    const forms::PictureBytes pending = page.m_pendingImage;
    const std::string fileId = page.m_imageId;
    const int width = target.Width();
    const int height = target.Height();
    QImage decoded;
    QImage picture;
    bool final = true;
    if (!pending && !first.fileId.empty() && first.fileId == fileId) {
        // Read with the record; one that could not be had is left to the makers, which name the reason.
        if (first.decoded.isNull()) {
            return;
        }
        decoded = std::move(first.decoded);
        // The quick scaling of one page is bounded by the page: it is done here.
        picture = forms::QuickScreenPicture(decoded, width, height, final);
    } else {
        LongWork work(kOpening);
        work.ShowAfter(kOpeningWindowDelay);
        work.OnWorker([&](ui::WorkMonitor&) {
            std::string reason;
            const forms::PictureBytes bytes = pending ? pending : stored->Read(fileId, reason);
            if (bytes) {
                decoded = forms::DecodePagePicture(bytes->data(), bytes->size(), reason);
                picture = forms::QuickScreenPicture(decoded, width, height, final);
            }
        });
    }
    // One that cannot be had is left to the makers, which name the reason.
    if (picture.isNull()) {
        return;
    }
    if (final) {
        page.TakeScreenPicture(std::move(picture));
        return;
    }
    // The smooth scaling takes longer than the decode: the first paint shows the quick picture, and the smooth
    // one, scaled by a maker from the same pixels, takes its place a moment later.
    page.TakeQuickScreenPicture(std::move(picture));
    FollowPageList();
    m_picturesComing.insert(&page);
    forms::MakeScreenPictureFrom(std::move(decoded), width, height, PictureDoneFor(page, width, height),
                                 m_pictureOrders.Current());
}

bool CReportView::FailOpen(const std::string& message) {
    CArchiveContext& context = m_app.m_curArchive;
    context.m_bReadingSource = 0;
    context.m_bFreshTemplate = 0;
    context.m_strSourceWid.clear();
    m_strDocumentBytes.clear();
    ResetView();
    ClearCarriedValues();
    RecalcLayout();
    update();
    if (!message.empty()) {
        m_strError = message;
        ui::MessageBox(message, kPromptTitle, ui::MB_OK | ui::MB_ICONERROR);
    }
    return false;
}

bool CReportView::ReadSourceRecord() {
    CArchiveContext& context = m_app.m_curArchive;
    std::optional<std::string> bytes;
    const std::string& wid = context.m_strSourceWid;
    if (!ReadBehindWindow(m_app.m_pDataAccess, m_strError,
                          [&wid, &bytes](CDataAccess& lent) { return forms::ReadRecordDocument(lent, wid, bytes); })) {
        return false;
    }
    if (!bytes) {
        ShowPlain(kNoTemplate);
        return true;
    }
    context.m_bFreshTemplate = 1;
    context.m_bReadingSource = 1;
    std::string error;
    const bool read = forms::FormDocument::Read(Services(), *bytes, m_sourcePages, error);
    context.m_bReadingSource = 0;
    if (!read) {
        // The new record starts from its template alone.
        ClearCarriedValues();
        ui::MessageBox(std::string(kDamaged) + "\r\n" + error, kPromptTitle, ui::MB_OK | ui::MB_ICONERROR);
    }
    return true;
}

bool CReportView::OpenDocument(std::string& path, bool isNew, const std::vector<std::string>& scannedPages) {
    m_bDocumentFound = false;
    m_strDocumentBytes.clear();
    m_strTextKey.clear();
    m_strText.clear();
    const bool fetched = isNew ? FetchNewRecord(path, scannedPages) : FetchStoredRecord(path);
    if (fetched && m_pOwner != nullptr) {
        m_pOwner->RefreshWarningMark();
    }
    m_nSavedScrollPos = 0;
    return fetched;
}

bool CReportView::FetchNewRecord(std::string& path, const std::vector<std::string>& scannedPages) {
    (void)path;
    CArchiveContext& context = m_app.m_curArchive;
    context.m_strWID = NewGuidString();
    context.m_strNF.clear(); // a new record takes the year it is first stored in
    switch (context.m_nKind) {
    case kArchiveScan:
        if (!BuildScannedPages(scannedPages)) {
            return false;
        }
        break;
    case kArchiveExcel:
    case kArchiveWord:
    case kArchivePdf:
        if (!OpenNewDocument()) {
            return false;
        }
        break;
    default: {
        CFuncFile::DeleteFolderFiles(forms::WorkingFolder());
        const std::string tid = m_app.m_templateCatalog.GetTemplateIdByReportName(context.m_strWJM);
        std::optional<forms::TemplateRow> row;
        if (!ReadBehindWindow(m_app.m_pDataAccess, m_strError,
                              [&tid, &row](CDataAccess& lent) { return forms::ReadTemplateRow(lent, tid, row); })) {
            return false;
        }
        if (!row) {
            ShowPlain(kNoTemplate);
        } else {
            context.m_strTID = std::move(row->tid);
            context.m_strTCRC = std::move(row->tcrc);
            m_strDocumentBytes = std::move(row->document);
            context.m_bFreshTemplate = 1;
            m_bDocumentFound = true;
        }
        break;
    }
    }
    m_nWarningLevel = 0;
    m_strWarningText.clear();
    return true;
}

bool CReportView::OpenNewDocument() {
    CArchiveContext& context = m_app.m_curArchive;
    const bool pdf = context.m_nKind == kArchivePdf;
    std::string error = "没有文档查看器";
    if (m_pOwner != nullptr && (pdf ? m_pOwner->InvokeViewer("OpenFile", {m_strDocFile}, error)
                                    : m_pOwner->InvokeViewer("Open", {m_strDocFile, "false"}, error))) {
        return true;
    }
    const std::string told = "'" + context.m_strWJM + "' " + error;
    // A file that cannot be shown becomes an archive only when the clerk, told why, asks for it: the save stores
    // it as it is (a PDF from where it lies, an office document from the copy the viewer holds).
    const bool storable = pdf || (m_pOwner != nullptr && m_pOwner->ViewerHoldsDocument());
    if (!storable) {
        m_strError = told;
        return false;
    }
    if (ui::MessageBox(told + "\r\n仍要将该文件存为档案吗？", kPromptTitle,
                       ui::MB_YESNO | ui::MB_ICONQUESTION | ui::MB_DEFBUTTON2) == ui::IDYES) {
        return true;
    }
    m_strError.clear(); // the clerk has been told and said no: the window closes without another word
    return false;
}

bool CReportView::FetchStoredRecord(std::string& path) {
    CArchiveContext& context = m_app.m_curArchive;
    CFuncFile::DeleteFolderFiles(forms::WorkingFolder());
    CDataAccess* db = m_app.m_pDataAccess;
    // The record and its document are read on a worker: on a large database the read waits for the disk. The worker
    // that reads a scanned record reads and decodes its page 1 too: one hand-off there and back, where each is a wait
    // for a CPU on a busy machine. A window that built itself while the read ran takes the read it began.
    const std::string wid = context.m_strWID;
    const std::shared_ptr<forms::StoredPictures> pictures =
        context.m_nKind == kArchiveScan ? m_app.StoredPictures() : nullptr;
    RecordToOpen read;
    const std::optional<RecordAhead> ahead = std::exchange(m_recordAhead, std::nullopt);
    if (ahead) {
        // Taken even when it read another record: the connection is lent to its worker until it has.
        LongWork work(kOpening);
        read = ahead->take(work);
    }
    if (!ahead || ahead->wid != wid || ahead->kind != context.m_nKind) {
        read = {};
        read.error = kNoDatabase;
        if (db != nullptr) {
            read = LongWork(kOpening).OnDatabase(*db, [&wid, &pictures](ui::WorkMonitor&, CDataAccess& lent) {
                return ReadRecordToOpen(lent, wid, pictures);
            });
        }
    }
    if (!read.queried) {
        m_strError = read.error;
        return false;
    }
    m_firstPicture = std::move(read.first);
    std::optional<forms::StoredRecord>& stored = read.stored;
    if (!stored) {
        return true;
    }
    forms::ArchiveRecord& row = stored->row;
    context.m_strRID = row.rid;
    context.m_pOwnerNode = m_app.GetCurrentPersonRecord(context.m_strRID);
    context.m_strWJM = row.wjm;
    context.m_strQSRQ = row.qsrq;
    context.m_strBZ = row.bz;
    context.m_strTID = row.tid;
    context.m_strTCRC = row.tcrc;
    context.m_strNF = row.nf;
    // A store writes these back as they are; a record saved again keeps them unless the user changes them.
    context.m_strZDJH = row.zdjh;
    context.m_strYJID = row.yjid;
    context.m_strFS = row.fs;
    m_nWarningLevel = CFuncString::StringToInt(row.zt);
    m_strWarningText = row.bjxx;
    std::string bytes = std::move(stored->document);
    std::string text = std::move(row.nr);
    m_bDocumentFound = true;
    if (IsFormKind(context.m_nKind)) {
        m_strDocumentBytes = std::move(bytes);
        return true;
    }
    std::string cause;
    path = forms::WriteWorkingFile(bytes, ExtensionOf(context.m_nKind), cause);
    if (path.empty()) {
        m_strError = "错误原因：" + cause;
        return false;
    }
    // The stored text was taken from this very document when it was stored.
    m_strText = std::move(text);
    m_strTextKey = m_strText.empty() ? std::string() : office::ConversionCache::KeyOfFile(path);
    return true;
}

bool CReportView::ReadPages(const std::string& bytes, ui::WorkMonitor* monitor) {
    std::string error;
    // The attachment rows of the table cells are read afterwards for the whole document, on a worker.
    m_app.m_archiveSession.DeferAttachments(true);
    const bool read = forms::FormDocument::Read(Services(), bytes, m_pages, error, nullptr, monitor);
    m_app.m_archiveSession.DeferAttachments(false);
    if (!read) {
        DeleteAllPages();
        m_strError = error;
        return false;
    }
    const std::vector<std::string> cells = forms::CellsAwaitingAttachments(m_pages);
    forms::AttachmentRowsByCell rows;
    CDataAccess* db = m_app.m_pDataAccess;
    if (!cells.empty() && db != nullptr) {
        // A list the database cannot give shows no rows, as a cell's own look-up showed none before.
        (void)LongWork(kOpening).OnDatabase(*db, [&cells, &rows](ui::WorkMonitor&, CDataAccess& lent) {
            return forms::ReadAttachmentRows(lent, cells, rows);
        });
    }
    forms::HandAttachmentRows(m_pages, std::move(rows));
    return true;
}

bool CReportView::OpenInViewer(const std::string& path) {
    const CArchiveContext& context = m_app.m_curArchive;
    std::string error = "没有文档查看器";
    if (m_pOwner != nullptr &&
        (context.m_nKind == kArchivePdf ? m_pOwner->InvokeViewer("OpenFile", {path}, error)
                                        : m_pOwner->InvokeViewer("Open", {path, "true"}, error))) {
        return true;
    }
    m_strError = "'" + context.m_strWJM + "' " + error;
    return false;
}

bool CReportView::BuildScannedPages(const std::vector<std::string>& files) {
    // Reading, scaling and encoding a scanned A4 page takes a good part of a second: the pages are made on
    // workers while the window that waits for them keeps painting. An archive missing one of its pages is
    // not the archive the clerk scanned: one that cannot be read gives none.
    const JpegOptions options = m_app.m_tagJpegOptions;
    forms::FormDocument::PageList pages;
    const bool built = LongWork(kOpening).OnWorker([&](ui::WorkMonitor& monitor) {
        return forms::BuildScannedPages(files, options, pages, m_strError, &monitor);
    });
    for (auto& page : pages) {
        m_pages.push_back(std::move(page));
    }
    return built;
}

bool CReportView::BuildTemplateByTitle(const std::string& name) {
    MakeActive();
    return forms::CTemplateBuilder::BuildTemplateByTitle(name, m_pages, m_app.m_iAppType, &m_strError);
}

bool CReportView::SaveToFile(const std::string& path) {
    MakeActive();
    return forms::FormDocument::SaveToFile(Services(), path, m_pages, m_strError);
}

bool CReportView::LoadFromFile(const std::string& path) {
    MakeActive();
    const bool read = forms::FormDocument::LoadFromFile(Services(), path, m_pages, m_strError);
    for (auto& page : m_pages) {
        page->Refresh(Services());
    }
    DeleteAllPages();
    return read;
}

bool CReportView::LoadFromBytes(std::string_view bytes) {
    MakeActive();
    const bool read = forms::FormDocument::Read(Services(), bytes, m_pages, m_strError);
    for (auto& page : m_pages) {
        page->Refresh(Services());
    }
    DeleteAllPages();
    return read;
}

// --- carried values ---

void CReportView::RememberCellValue(const std::string& id, const std::string& text) {
    m_arrCarriedValues.emplace_back(id, text);
}

std::string CReportView::TakeCellValue(const std::string& id) {
    std::string key = id;
    key.erase(key.find_last_not_of(" \t\r\n") + 1);
    for (auto it = m_arrCarriedValues.begin(); it != m_arrCarriedValues.end(); ++it) {
        if (it->first == key) {
            std::string text = std::move(it->second);
            m_arrCarriedValues.erase(it);
            return text;
        }
    }
    return {};
}

void CReportView::AddIdValue(forms::CObjBase* item, const std::string& id) {
    m_arrCarriedObjects.push_back({item, id});
}

bool CReportView::ApplyCellValue(forms::CObjBase* target, const std::string& id) {
    for (auto it = m_arrCarriedObjects.begin(); it != m_arrCarriedObjects.end(); ++it) {
        if (it->id != id) {
            continue;
        }
        if (id == forms::CObjLayerCellItem::kPhotoCellId) {
            auto* source = dynamic_cast<forms::CObjLayerCellItem*>(it->item);
            auto* cell = dynamic_cast<forms::CObjLayerCellItem*>(target);
            if (source != nullptr && cell != nullptr && source->m_photo) {
                cell->m_photo = source->m_photo->Clone();
            }
        } else if (it->item != nullptr && target != nullptr) {
            it->item->CopyTo(*target);
        }
        m_arrCarriedObjects.erase(it);
        return true;
    }
    return false;
}

forms::CObjBase* CReportView::FindCellById(const std::string& id) {
    for (auto& page : m_pages) {
        if (forms::CObjBase* found = page->FindById(id)) {
            return found;
        }
    }
    return nullptr;
}

void CReportView::ClearCarriedValues() {
    for (auto& page : m_sourcePages) {
        page->ReleaseResources();
    }
    m_sourcePages.clear();
    m_arrCarriedValues.clear();
    m_arrCarriedObjects.clear();
}

void CReportView::DeleteAllPages() {
    ++m_nPageListsDropped;
    m_pictureOrders.CallOff();
    for (auto& page : m_pages) {
        page->ReleaseResources();
    }
    m_pages.clear();
}

// --- saving and storing ---

bool CReportView::OnSaveArchive() {
    if (m_bStoring) {
        return false; // asked again from inside its own slices: the running save answers
    }
    StoringScope storing(m_bStoring);
    MakeActive();
    UpdateCellData(true);
    CArchiveContext& context = m_app.m_curArchive;
    context.m_strNR.clear();
    m_strError.clear();
    std::string ownFile;     // a file made for this save, removed afterwards
    std::string textProblem; // why the document's text could not be taken
    LongWork work(kSaving);
    work.ShowAfter(kOpeningWindowDelay);
    const bool stored = work.InSlices([&](ui::WorkMonitor& monitor) {
        std::string file;
        switch (context.m_nKind) {
        case kArchiveExcel:
        case kArchiveWord:
            if (IsEditable()) {
                file = ownFile = forms::NewWorkingFilePath(ExtensionOf(context.m_nKind));
                // The viewer says why it could not write the document (the office program still holds it, a
                // full disk): that is the save's reason, and nothing is stored.
                m_strError = "没有文档查看器";
                if (m_pOwner == nullptr || !m_pOwner->InvokeViewer("Save", {file, "true"}, m_strError)) {
                    return false;
                }
            } else {
                file = m_strDocFile;
            }
            monitor.Tick();
            if (std::string text; DocumentText(file, text, textProblem)) {
                context.m_strNR += text;
            } else if (textProblem.empty()) {
                textProblem = "办公软件未给出原因";
            }
            break;
        case kArchivePdf:
            file = m_strDocFile;
            break;
        default: {
            // The document goes to the store as the bytes it is written to; no working file is made.
            // A main volume writes its person's fields back to the owner node as it is written; they go to AD01
            // in the record's own transaction, so that record and person are stored together or not at all, and a
            // refused store gives the node its stored fields back.
            const bool personRow =
                IsEditable() && context.m_strTID == templates::kMainVolumeId && context.m_pOwnerNode != nullptr;
            std::optional<OrgNode> stored;
            if (personRow) {
                stored = *context.m_pOwnerNode;
            }
            const auto bytes = forms::WriteDocumentBytes(Services(), m_pages, m_strError);
            if (!bytes) {
                RestorePerson(stored);
                return false;
            }
            monitor.Tick();
            std::vector<std::string> withRecord;
            if (personRow) {
                withRecord.push_back(context.PersonRowStatement());
            }
            if (!StoreRecord(forms::RecordDocument{bytes, {}}, false, &monitor, std::move(withRecord), &stored)) {
                return false;
            }
            return true;
        }
        }
        monitor.Tick();
        return StoreArchiveRecord(file, false, &monitor);
    });
    if (stored && !textProblem.empty()) {
        // Stored, but the full-text search cannot find it: the clerk learns why and that saving again retries.
        ui::MessageBox("'" + context.m_strWJM + "' 档案已保存，但未能提取文档文字（" + textProblem +
                           "）：全文检索找不到它，再次保存可重试",
                       kPromptTitle, ui::MB_OK | ui::MB_ICONWARNING);
        m_app.m_bArchiveModified = 0;
    } else if (stored) {
        ui::MessageBox("'" + context.m_strWJM + "' 档案保存成功！", kPromptTitle, ui::MB_OK | ui::MB_ICONINFORMATION);
        m_app.m_bArchiveModified = 0;
    } else {
        TellFailure({"'" + context.m_strWJM + "' 档案保存失败！", m_strError});
    }
    if (!ownFile.empty() && IsInWorkingFolder(ownFile)) {
        std::remove(ownFile.c_str());
    }
    return stored;
}

bool CReportView::DocumentText(const std::string& file, std::string& text, std::string& error) {
    text.clear();
    const std::string key = office::ConversionCache::KeyOfFile(file);
    if (key.empty() || m_pOwner == nullptr) {
        return true; // nothing to store either: the store says why
    }
    // The office program takes seconds to extract a document's text: a document unchanged since its text
    // was last taken keeps that text.
    if (key != m_strTextKey || m_strText.empty()) {
        m_strTextKey.clear();
        if (!m_pOwner->ViewerText(m_strText, error)) {
            return false;
        }
        m_strTextKey = key;
    }
    text = m_strText;
    return true;
}

bool CReportView::StoreArchiveRecord(const std::string& path, bool showCause, ui::WorkMonitor* monitor) {
    return StoreRecord(forms::RecordDocument{nullptr, path}, showCause, monitor);
}

void CReportView::RestorePerson(const std::optional<OrgNode>& stored) {
    OrgNode* node = m_app.m_curArchive.m_pOwnerNode;
    if (stored && node != nullptr && node->ID == stored->ID) {
        *node = *stored;
    }
}

// The save's own monitor is not ticked: the store runs on a worker under a monitor of its own.
bool CReportView::StoreRecord(const forms::RecordDocument& document, bool showCause, ui::WorkMonitor*,
                              std::vector<std::string> withRecord, const std::optional<OrgNode>* personBefore) {
    CArchiveContext& context = m_app.m_curArchive;
    CDataAccess* db = m_app.m_pDataAccess;
    if (db == nullptr) {
        m_strError = kNoDatabase;
        return false;
    }
    forms::ArchiveRecord record = archive::ContextRecord(context, m_app.m_strLoginUser, m_strWarningText);
    // The view and the context take the new warning only once the record is stored.
    const forms::WarningRules rules{m_app.m_tagYJCS.YJCS, m_app.m_tagYJCS.iQBCS};
    int level = m_nWarningLevel;
    bool repaint = false;
    // The store ends in the database's commit, which waits for the disk: on a worker, with the program's
    // connection lent to it. The pages stay with the window thread.
    const forms::StoreOutcome outcome =
        forms::StoreFormRecord(LongWork::RunnerOnDatabase(), kSaving, *db, record, document, m_pages, rules, level,
                               repaint, std::move(withRecord));
    if (outcome.Stored()) {
        m_nWarningLevel = level;
        context.m_strYJID = record.yjid;
        context.m_strFS = record.fs;
        context.m_strNF = record.nf;
        if (repaint && m_pOwner != nullptr) {
            m_pOwner->RefreshWarningMark();
        }
    } else {
        m_strError = outcome.error;
        if (personBefore != nullptr) {
            RestorePerson(*personBefore);
        }
        if (showCause) {
            ShowPlain(outcome.error);
        }
    }
    if (m_pOwner != nullptr) {
        m_pOwner->RecordStoreEnded();
    }
    return outcome.Stored();
}

bool CReportView::StoreScannedArchive(const std::vector<std::string>& pages) {
    if (m_bStoring) {
        return false;
    }
    StoringScope storing(m_bStoring);
    m_strError.clear();
    const bool stored = StoreScannedArchive(m_app, pages, m_strError);
    DeleteAllPages();
    if (m_pOwner != nullptr) {
        m_pOwner->RecordStoreEnded();
    }
    return stored;
}

bool CReportView::StoreScannedArchive(CVELMApp& app, const std::vector<std::string>& pages, std::string& error) {
    CDataAccess* db = app.m_pDataAccess;
    if (db == nullptr) {
        error = kNoDatabase;
        return false;
    }
    CArchiveContext& context = app.m_curArchive;
    context.m_strWID = NewGuidString();
    context.m_strNF.clear();
    forms::ArchiveRecord record = archive::ContextRecord(context, app.m_strLoginUser);
    const forms::WarningRules rules{app.m_tagYJCS.YJCS, app.m_tagYJCS.iQBCS};
    const JpegOptions options = app.m_tagJpegOptions;
    int level = 0;
    // Making the pages and storing them grow with the record: both run on a worker, the pages on helpers of
    // its own, while the wait window keeps painting.
    LongWork work(kSaving);
    work.ShowAfter(kOpeningWindowDelay);
    const forms::StoreOutcome outcome = work.OnDatabase(*db, [&](ui::WorkMonitor& monitor, CDataAccess& lent) {
        return forms::StoreScannedRecord(lent, record, pages, options, rules, level, &monitor);
    });
    if (outcome.Stored()) {
        context.m_strYJID = record.yjid;
        context.m_strFS = record.fs;
        context.m_strNF = record.nf;
    } else {
        error = outcome.error;
    }
    return outcome.Stored();
}
