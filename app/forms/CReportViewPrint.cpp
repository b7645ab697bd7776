// Printing the form's pages and writing them as one picture: both lay the pages out at fixed
// rectangles for the length of the run and then give the screen its layout back.
#include "app/forms/CReportView.h"
#include "app/forms/PrinterChoice.h"
#include "app/shell/CVELMApp.h"
#include "app/work/LongWork.h"
#include "common/image/CHImg.h"
#include "forms/model/CObjPageItem.h"
#include "forms/model/PagePictures.h"
#include "forms/export/PageImageExport.h"
#include "forms/view/PageOrder.h"
#include "forms/view/ViewGeometry.h"
#include "platform/gdi/Dc.h"

#include <QCoreApplication>
#include <QPainter>
#include <QPrinter>

namespace {

constexpr const char* kPrinting = "正在进行处理...";
// A page or two print at once: the wait window shows only when the run takes longer.
constexpr std::chrono::milliseconds kWindowDelay{200};

// Restores the zoom and the screen layout when a print or export run ends, whichever way it ends.
class PageRunScope {
public:
    PageRunScope(CReportView& view, bool& mode) : m_view(view), m_mode(mode), m_zoom(view.Zoom()) {
        m_view.SetZoom(1.0);
    }
    ~PageRunScope() {
        m_view.SetZoom(m_zoom);
        m_mode = false;
        m_view.RecalcLayout();
        m_view.repaint();
    }
    PageRunScope(const PageRunScope&) = delete;
    PageRunScope& operator=(const PageRunScope&) = delete;

    void Start() {
        m_mode = true;
        m_view.RecalcLayout();
    }

private:
    CReportView& m_view;
    bool& m_mode;
    double m_zoom;
};

void PumpEvents() {
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

// A stored page's picture is read where it is decoded, on a worker through the picture makers' own connection (to
// the database or to the data service), the window waiting under the runner: a slow disk or service holds no
// window and the window thread's channel carries no page. The page then draws the picture it holds. One without
// a reader of its own is read by the page as it draws.
void LoadStoredPicture(forms::CObjPageItem& page, const std::shared_ptr<forms::StoredPictures>& stored,
                       ui::WorkRunner& runner) {
    if (!stored || page.m_pageKind == forms::CObjPageItem::kFormPage || page.m_image || page.IsPictureDamaged() ||
        page.m_pendingImage || page.m_imageId.empty()) {
        return;
    }
    auto picture = std::make_unique<CHImg>();
    std::string reason;
    bool loaded = false;
    runner.Run(
        kPrinting, true,
        [&](ui::WorkMonitor&) {
            const forms::PictureBytes bytes = stored->Read(page.m_imageId, reason);
            loaded = bytes && picture->LoadFromMemory(bytes->data(), bytes->size());
            if (bytes && !loaded) {
                reason = picture->GetLastError();
            }
        },
        kWindowDelay);
    if (!loaded) {
        page.PictureFailed(reason);
        return;
    }
    page.m_image = std::move(picture);
    forms::PagePictures::Touch(page);
}

} // namespace

std::string CReportView::PrintPages(int mode, bool duplex, const std::vector<int>& indices) {
    UpdateCellData(true);
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(QString::fromStdString(m_app.m_curArchive.m_strWJM));
    if (!ChoosePrinter(printer)) {
        return {};
    }
    PumpEvents();
    PageRunScope run(*this, m_bPrinting);
    if (!printer.isValid()) {
        return "创建打印机DC失败！";
    }
    const int printerDpiX = printer.logicalDpiX();
    const int printerDpiY = printer.logicalDpiY();
    m_nPrintPageWidth = forms::PrinterToScreenPixels(kScreenDpi, printer.width(), printerDpiX);
    m_nPrintPageHeight = forms::PrinterToScreenPixels(kScreenDpi, printer.height(), printerDpiY);
    run.Start();
    QPainter painter;
    if (!painter.begin(&printer)) {
        return "打印机初始化失败！";
    }
    // Every page is drawn at the printer's resolution: the window catches up between the pages.
    const std::shared_ptr<forms::StoredPictures> stored = m_app.StoredPictures();
    LongWork work(kPrinting);
    work.ShowAfter(kWindowDelay);
    work.InSlices([&](ui::WorkMonitor& monitor) {
        {
            // One logical unit is one screen pixel.
            gdi::Dc dc(painter);
            dc.SetMapMode(gdi::MM_ANISOTROPIC);
            dc.SetViewportExt(printerDpiX, printerDpiY);
            dc.SetWindowExt(kScreenDpi, kScreenDpi);
            const std::vector<int> order = forms::PrintPageOrder(PageCount(), mode, duplex, indices);
            for (std::size_t k = 0; k < order.size(); ++k) {
                if (k > 0) {
                    printer.newPage();
                }
                forms::PagePictures::NewRound();
                forms::CObjPageItem& page = *m_pages[static_cast<std::size_t>(order[k])];
                LoadStoredPicture(page, stored, LongWork::Runner());
                page.Draw(Services(), dc);
                monitor.Tick();
            }
            dc.SetMapMode(gdi::MM_TEXT);
            dc.SetViewportOrg(0, 0);
        }
        painter.end();
    });
    return {};
}

std::string CReportView::ExportPagesToImage(ui::WorkRunner& runner, const forms::PageExportProgress& progress,
                                            const std::string& path, const std::vector<int>& indices,
                                            forms::PageImageFormat format) {
    const std::vector<int> chosen = forms::ChosenPagesInOrder(PageCount(), indices);
    const bool jpeg = format == forms::PageImageFormat::Jpeg;
    if (std::string refusal = forms::CheckPageImageChoice(chosen.size(), jpeg); !refusal.empty()) {
        return refusal;
    }
    UpdateCellData(true);
    PageRunScope run(*this, m_bExporting);
    run.Start();
    auto draw = [this, &runner, stored = m_app.StoredPictures()](int index, gdi::Dc& dc) {
        forms::PagePictures::NewRound();
        forms::CObjPageItem& page = *m_pages[static_cast<std::size_t>(index)];
        LoadStoredPicture(page, stored, runner);
        page.Draw(Services(), dc);
    };
    return forms::ExportPageImages(runner, chosen, draw, path, format, progress, m_app.m_tagJpegOptions);
}
