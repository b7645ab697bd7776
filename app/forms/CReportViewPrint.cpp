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
#include "platform/sys/ReplacementDevice.h"

#include <QCoreApplication>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>

#include <memory>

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
// a reader of its own is read by the page as it draws. The reason when the picture could not be read.
std::string LoadStoredPicture(forms::CObjPageItem& page, const std::shared_ptr<forms::StoredPictures>& stored,
                              ui::WorkRunner& runner) {
    if (!stored || page.m_pageKind == forms::CObjPageItem::kFormPage || page.m_image || page.IsPictureDamaged() ||
        page.m_pendingImage || page.m_imageId.empty()) {
        return {};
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
        return reason.empty() ? std::string("图象无法读取") : reason;
    }
    page.m_image = std::move(picture);
    forms::PagePictures::Touch(page);
    return {};
}

} // namespace

CReportView::PrintOutcome CReportView::PrintPages(int mode, bool duplex, const std::vector<int>& indices) {
    UpdateCellData(true);
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(QString::fromStdString(m_app.m_curArchive.m_strWJM));
    PrintOutcome outcome;
    if (!ChoosePrinter(printer)) {
        return outcome;
    }
    PumpEvents();
    PageRunScope run(*this, m_bPrinting);
    if (!printer.isValid()) {
        outcome.error = "创建打印机DC失败！";
        return outcome;
    }
    // A PDF file is written by the program's one way to write a file whole: beside its place until every page is
    // in it, so that a full disk leaves no part of it behind and is told as such.
    std::unique_ptr<sys::ReplacementDevice> file;
    std::unique_ptr<QPdfWriter> pdf;
    QPagedPaintDevice* device = &printer;
    if (printer.outputFormat() == QPrinter::PdfFormat && !printer.outputFileName().isEmpty()) {
        outcome.file = printer.outputFileName().toStdString();
        file = std::make_unique<sys::ReplacementDevice>(outcome.file);
        if (!file->Begin()) {
            outcome.error = file->Cause();
            return outcome;
        }
        pdf = std::make_unique<QPdfWriter>(file.get());
        pdf->setPageLayout(printer.pageLayout());
        pdf->setResolution(printer.resolution());
        pdf->setTitle(printer.docName());
        pdf->setCreator(printer.creator());
        device = pdf.get();
    }
    const int printerDpiX = device->logicalDpiX();
    const int printerDpiY = device->logicalDpiY();
    m_nPrintPageWidth = forms::PrinterToScreenPixels(kScreenDpi, device->width(), printerDpiX);
    m_nPrintPageHeight = forms::PrinterToScreenPixels(kScreenDpi, device->height(), printerDpiY);
    run.Start();
    QPainter painter;
    if (!painter.begin(device)) {
        outcome.error = file ? file->Cause() : std::string();
        outcome.error = outcome.error.empty() ? std::string("打印机初始化失败！") : outcome.error;
        return outcome;
    }
    // Every page is drawn at the printer's resolution: the window catches up between the pages.
    const std::shared_ptr<forms::StoredPictures> stored = m_app.StoredPictures();
    bool paged = true;
    bool ended = false;
    std::string pageFailure;
    {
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
                for (std::size_t k = 0; k < order.size() && paged; ++k) {
                    if (k > 0 && !device->newPage()) {
                        paged = false;
                        break;
                    }
                    forms::PagePictures::NewRound();
                    forms::CObjPageItem& page = *m_pages[static_cast<std::size_t>(order[k])];
                    // A page whose picture could not be read is no page printed.
                    if (const std::string reason = LoadStoredPicture(page, stored, LongWork::Runner());
                        !reason.empty()) {
                        pageFailure = "第" + std::to_string(order[k] + 1) + "页的图象读取失败（" + reason + "）";
                        paged = false;
                        break;
                    }
                    page.Draw(Services(), dc);
                    monitor.Tick();
                }
                dc.SetMapMode(gdi::MM_TEXT);
                dc.SetViewportOrg(0, 0);
            }
            ended = painter.end();
        });
    }
    // The print counts only when every page went out, the painter ended and the file took its place.
    const bool committed = !file || (paged && ended && file->Commit());
    if (!paged || !ended || !committed) {
        if (file) {
            file->Discard();
        }
        outcome.error = !pageFailure.empty()             ? pageFailure
                        : file && !file->Cause().empty() ? file->Cause()
                                                         : std::string("打印机未能完成打印");
        return outcome;
    }
    outcome.printed = true;
    return outcome;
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
        // A picture that cannot be read shows as such on its page.
        [[maybe_unused]] const std::string unread = LoadStoredPicture(page, stored, runner);
        page.Draw(Services(), dc);
    };
    return forms::ExportPageImages(runner, chosen, draw, path, format, progress, m_app.m_tagJpegOptions);
}
