/*
 * Shows one attachment in a frameless window that fills the available screen. A pending local file
 * is shown directly; otherwise the stored file is read from the database into a working copy, and
 * a viewer made by the derived class opens it. Initialisation fetches, creates the viewer and
 * opens the file in that order. Only the working copy is recorded as temporary, so the user's own
 * pending file is never deleted here.
 */
#include "app/archive/viewers/CDlgAttachmentViewer.h"

#include "app/archive/create/NewArchiveTemplates.h"
#include "app/shell/CVELMApp.h"
#include "app/dialogs/FailureTeller.h"
#include "app/work/LongWork.h"
#include "archive/store/BlobStore.h"
#include "forms/io/WorkingFolder.h"

#include <QGuiApplication>
#include <QScreen>

#include <sys/stat.h>

#include <cstdio>
#include <filesystem>

namespace {

constexpr int kSmallCloseTop = 8;
constexpr int kSmallCloseFromRight = 25;
constexpr gdi::COLORREF kCloseNormalKey = gdi::RGB(145, 0, 0);
constexpr gdi::COLORREF kCloseHoverKey = gdi::RGB(0, 0, 0);
constexpr const char* kOpening = "正在打开文件，请耐心等待...";
constexpr const char* kNotStored = "附件已不在数据库中";

} // namespace

CDlgAttachmentViewer::CDlgAttachmentViewer(int templateId, QWidget* parent, CVELMApp& app)
    : ui::Dialog(templateId, parent), m_app(app) {
    RegisterNewArchiveTemplates();
}

CDlgAttachmentViewer::~CDlgAttachmentViewer() {
    // Covers a dialog that goes away without OnDestroy, which otherwise has already removed the
    // copy and cleared the path.
    if (!m_strTemporary.empty()) {
        std::remove(m_strTemporary.c_str());
    }
}

bool CDlgAttachmentViewer::FetchAttachment(CDataAccess& db) {
    // Cleared first, so that an empty error after a failed read means the record is gone and not
    // that an older error is left over.
    db.m_strError.clear();
    const std::optional<archive::StoredFile> stored = archive::ReadStoredFile(db, m_strFileId);
    if (!stored) {
        m_strFailureCause = db.m_strError.empty() ? kNotStored : db.m_strError;
        return false;
    }
    const ado::Bytes& bytes = stored->data.AsBytes();
    // The copy takes its extension from the stored name, while the name itself is kept for
    // display. On failure the cause is filled in by WriteWorkingFile.
    const std::string path =
        forms::WriteWorkingFile(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()),
                                forms::StoredNameExtension(stored->name), m_strFailureCause);
    if (path.empty()) {
        m_strFailureFile = stored->name;
        return false;
    }
    ::chmod(path.c_str(), S_IRUSR);
    // Recorded only once the file exists; from here on it is this dialog's to delete.
    m_strTemporary = path;
    m_strShownFile = path;
    m_strShownName = stored->name;
    return true;
}

bool CDlgAttachmentViewer::OnInitDialog() {
    setWindowFlag(Qt::FramelessWindowHint, true);
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        setGeometry(screen->availableGeometry());
    }
    SubclassDlgItem(IDC_VIEWER_CLOSE, &m_btnClose);
    SubclassDlgItem(IDC_VIEWER_SMALL_CLOSE, &m_btnSmallClose);
    m_btnSmallClose.SetBitmaps(145, kCloseNormalKey, 144, kCloseHoverKey);
    // Both buttons close the viewer.
    OnCommandId(IDC_VIEWER_CLOSE, [this] { EndDialog(ui::IDCANCEL); });
    OnCommandId(IDC_VIEWER_SMALL_CLOSE, [this] { EndDialog(ui::IDCANCEL); });

    // The attachment (a whole file) is read on a worker with the program's connection; the viewer is made here
    // and an office document's conversion then runs on a worker of the same runner (the viewer is given it), all
    // under this one wait window.
    LongWork work(kOpening);
    // The result tells only whether there was a file to open. A viewer that fails to show it still
    // leaves the result true, so the window stays open.
    const bool readable = work.InSlices([this](ui::WorkMonitor& monitor) {
        bool read = true;
        // A pending file wins over the stored id and needs no database connection.
        if (!m_strFilePath.empty()) {
            m_strShownFile = m_strFilePath;
            m_strShownName = std::filesystem::path(m_strFilePath).filename().string();
        } else if (m_app.m_pDataAccess == nullptr) {
            read = false;
        } else {
            LongWork fetch(kOpening);
            read = fetch.OnDatabase(*m_app.m_pDataAccess,
                                    [this](ui::WorkMonitor&, CDataAccess& db) { return FetchAttachment(db); });
        }
        monitor.Tick();
        m_pViewer = CreateViewer();
        // The viewer starts below the top band that holds the close button; the height is held at
        // 0 when the window is lower than the band.
        m_pViewer->setGeometry(0, kBand, width(), std::max(0, height() - kBand));
        m_pViewer->show();
        if (read) {
            monitor.Tick();
            // Whether it could be shown, the viewer has told the clerk; the window stays for closing.
            (void)OpenFile(m_strShownFile, m_strShownName);
        }
        return read;
    });
    if (!readable) {
        Failure failure(kReadFailed, m_strFailureCause, m_strFailureFile);
        TellFailure(failure);
        // The closing is posted, not done on the spot, because the dialog is still initialising.
        PostCommand(IDC_VIEWER_CLOSE);
        return true;
    }
    // Called by hand to put the small close button in its first place.
    OnSize(0, width(), height());
    return true;
}

void CDlgAttachmentViewer::OnSize(int type, int cx, int cy) {
    ui::Dialog::OnSize(type, cx, cy);
    // Measured from the right edge: in a window 1920 wide the button stands at x 1895, y 8.
    m_btnSmallClose.move(cx - kSmallCloseFromRight, kSmallCloseTop);
}

void CDlgAttachmentViewer::OnDestroy() {
    // The viewer lets go of the document before the working copy is removed below.
    ReleaseViewer();
    if (m_pViewer != nullptr) {
        // Deletion waits for the event loop, so events still under way for the widget can finish;
        // the null pointer keeps it from being used meanwhile.
        m_pViewer->deleteLater();
        m_pViewer = nullptr;
    }
    if (!m_strTemporary.empty()) {
        std::remove(m_strTemporary.c_str());
        m_strTemporary.clear();
    }
}
