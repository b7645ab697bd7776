// Printing the form's pages and writing them as one picture: both lay the pages out at fixed
// rectangles for the length of the run and then give the screen its layout back.
#include "app/forms/CReportView.h"
#include "app/forms/PrinterChoice.h"
#include "app/shell/CVELMApp.h"
#include "app/work/LongWork.h"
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
                m_pages[static_cast<std::size_t>(order[k])]->Draw(Services(), dc);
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
    auto draw = [this](int index, gdi::Dc& dc) {
        forms::PagePictures::NewRound();
        m_pages[static_cast<std::size_t>(index)]->Draw(Services(), dc);
    };
    return forms::ExportPageImages(runner, chosen, draw, path, format, progress, m_app.m_tagJpegOptions);
}
