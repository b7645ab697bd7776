/*
 * Opens a picture over the whole work area and removes its temporary copy when the window goes.
 * OnInitDialog builds the controls, settles which file to show, then hands that path to the
 * preview and starts its loading. A pending local file is used directly; otherwise
 * FetchStoredPicture copies the stored bytes to a working file. Only that copy is remembered in
 * m_strWorkingFile, so OnDestroy never deletes the user's own file.
 */
#include "app/archive/images/CDlgImagePreview.h"

#include "app/archive/images/ImageTemplates.h"
#include "app/dialogs/CSkinDialog.h"
#include "app/shell/CVELMApp.h"
#include "app/work/LongWork.h"
#include "archive/store/BlobStore.h"
#include "common/image/ImageFileIo.h"
#include "common/image/ImageFileType.h"
#include "forms/hooks/FormServices.h"
#include "forms/io/WorkingFolder.h"
#include "resources/ArtworkCatalogue.h"
#include "resources/ProgramResources.h"

#include <QGuiApplication>
#include <QScreen>

#include <cstdio>

namespace {

constexpr int kCloseNormal = 145;
constexpr int kCloseHover = 144;
constexpr int kCornerTop = 8;
constexpr int kCornerFromRight = 25;
constexpr const char* kOpening = "正在打开文件，请耐心等待...";
constexpr const char* kDefaultExtension = ".jpg";

} // namespace

std::string CDlgImagePreview::PictureExtension(const std::string& storedName) {
    // The loader picks the codec by the extension: one it does not know (a name without one, "扫描件",
    // "a.jpg.bak") would leave a good picture unread, and a "/" would lead the file out of its folder.
    const std::string extension = forms::StoredNameExtension(storedName);
    // The codec test is made on the whole stored name, while the extension returned is the part
    // the forms helper extracts; both must succeed or the default is used.
    if (extension.empty() || GetImageFileType(storedName) == image::kTypeOther) {
        return kDefaultExtension;
    }
    return extension;
}

CDlgImagePreview::CDlgImagePreview(QWidget* parent) : ui::Dialog(IDD_DLG_IMAGE_PREVIEW, parent) {
    RegisterImageTemplates();
}

CDlgImagePreview::~CDlgImagePreview() = default;

bool CDlgImagePreview::OnInitDialog() {
    ui::Dialog::OnInitDialog();
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        setGeometry(screen->availableGeometry());
    }
    m_preview.Create(this);
    m_preview.show();
    SubclassDlgItem(IDC_SKIN_CLOSE, &m_btnClose);
    SubclassDlgItem(IDC_CLOSE_CORNER, &m_btnCloseCorner);
    m_btnCloseCorner.SetBitmapHandles(resources::ProgramResources().LoadBitmap(kCloseNormal),
                                      resources::kCloseNormalKey, resources::ProgramResources().LoadBitmap(kCloseHover),
                                      resources::kCloseHoverKey);
    m_btnCloseCorner.resize(14, 14);
    OnCommandId(IDC_SKIN_CLOSE, [this] { EndDialog(ui::IDOK); });
    OnCommandId(IDC_CLOSE_CORNER, [this] { EndDialog(ui::IDOK); });
    // Places the corner button and preview now that both exist. OnSize can also run earlier, from
    // setGeometry above, and its checks skip whichever is not there yet.
    OnSize(ui::SIZE_RESTORED, width(), height());

    // The stored picture comes through the program's own connection: in slices on this thread, under the
    // wait window; the decoding then runs on the preview's loader thread.
    LongWork work(kOpening);
    m_strPicturePath = work.InSlices([this](ui::WorkMonitor& monitor) {
        monitor.Tick();
        // The pending file wins, and then neither the database nor a working file is touched.
        return !m_strPendingFile.empty() ? m_strPendingFile : FetchStoredPicture(monitor);
    });
    // Any earlier picture is closed first, and the path must be set before loading starts. After a
    // failed fetch the path is empty, and the window still opens.
    m_preview.CloseImage();
    m_preview.SetImagePath(m_strPicturePath);
    m_preview.StartLoad();
    return true;
}

std::string CDlgImagePreview::FetchStoredPicture(ui::WorkMonitor& monitor) {
    forms::ArchiveSession& session = forms::Session();
    const std::optional<std::string> bytes = session.ReadImageBlob(m_strFileId);
    if (!bytes) {
        ui::MessageBox("读取图象失败！", "提示", ui::MB_OK | ui::MB_ICONERROR);
        return {};
    }
    monitor.Tick();
    // The file name of the row gives the picture's format.
    std::string extension = kDefaultExtension;
    if (const std::optional<std::string> name = archive::StoredFileName(session, m_strFileId)) {
        extension = PictureExtension(*name);
    }
    monitor.Tick();
    const std::string path = forms::NewWorkingFilePath(extension);
    std::string reason;
    // An empty path means no working file could be named; the reason is then empty too, and the
    // plain message is shown without a second line.
    if (path.empty() || !image::WriteImageFile(path, *bytes, reason)) {
        ui::MessageBox(reason.empty() ? std::string("读取图象失败！") : "读取图象失败！\n" + reason, "提示",
                       ui::MB_OK | ui::MB_ICONERROR);
        return {};
    }
    // Remembered only after a successful write; this is what marks the file for deletion in
    // OnDestroy.
    m_strWorkingFile = path;
    return path;
}

void CDlgImagePreview::OnSize(int, int cx, int cy) {
    if (m_btnCloseCorner.parentWidget() == this) {
        // In a window 1920 wide the 14-pixel button starts at 1895 and ends 11 pixels before the
        // edge.
        m_btnCloseCorner.move(cx - kCornerFromRight, kCornerTop);
    }
    if (m_preview.IsWindowCreated()) {
        // The preview gets all below the band: a height of 1040 leaves 1003, and one under 37
        // gives 0 rather than a negative height.
        m_preview.setGeometry(0, kBandBottom, cx, std::max(0, cy - kBandBottom));
    }
}

void CDlgImagePreview::OnPaint(gdi::Dc& dc) {
    // A strip three pixels high, directly above the preview, in the theme colour.
    dc.FillSolidRect(gdi::Rect(0, kBandTop, width(), kBandBottom), theApp.m_crTheme);
}

void CDlgImagePreview::OnDestroy() {
    // The preview lets go of the picture before the file beneath it is removed.
    m_preview.CloseImage();
    if (!m_strWorkingFile.empty()) {
        std::remove(m_strWorkingFile.c_str());
        m_strWorkingFile.clear();
    }
    ui::Dialog::OnDestroy();
}
