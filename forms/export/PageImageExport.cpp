/*
 * Stacks the chosen pages from top to bottom in one 24-bit picture and saves it as JPEG or bitmap.
 * ExportPagesToImage picks the pages and supplies the drawing function; ExportPageImages draws
 * each sheet in a memory context and copies its pixels into the shared bitmap. Allocating and
 * saving go through the runner, while the drawing stays on the calling thread. Success returns an
 * empty string.
 */
#include "forms/export/PageImageExport.h"

#include "common/image/CHImg.h"
#include "common/image/ImageFileType.h"
#include "common/image/ImageServices.h"
#include "forms/hooks/FormServices.h"
#include "forms/model/PagePictures.h"
#include "platform/gdi/MemoryDc.h"
#include "platform/ui/core/WorkRunner.h"

#include <QCoreApplication>

#include <algorithm>
#include <cstring>

namespace forms {

namespace {

// JPEG holds at most this many rows.
constexpr int kMaxJpegSide = 65500;
constexpr int kWhite = 0xFFFFFF;
// Pixels per metre, about 96 to the inch: 3779 x 0.0254 = 95.99.
constexpr std::int32_t kDisplayPelsPerMeter = 3779;
constexpr const char* kWriting = "正在进行处理...";

// The form view in export mode, as the pages see it while they draw.
class ExportView : public ItemView {
public:
    bool IsExporting() const override { return true; }
    // The whole sheet goes into the picture, so no part may be skipped as off screen.
    bool IsRectVisible(const Rect&) const override { return true; }
};

// Either progress function may be empty; it is then passed over.
void Report(const std::function<void(int)>& f, int value) {
    if (f) {
        f(value);
    }
}

} // namespace

std::string ExportPageImages(ui::WorkRunner& runner, const std::vector<int>& indexes, const DrawPageFunction& drawPage,
                             const std::string& path, PageImageFormat format, const PageExportProgress& progress) {
    const int n = static_cast<int>(indexes.size());
    if (n == 0) {
        return std::string(image::kReasonDamaged);
    }
    const std::int64_t height = static_cast<std::int64_t>(kExportSheetHeight) * n;
    // The height is 64-bit, so it is checked before it is narrowed to int. For JPEG, 55 pages give
    // 65395 rows and pass, while 56 give 66584 and are refused; a bitmap is bound only by
    // CheckImageSize.
    if (!image::CheckImageSize(kExportSheetWidth, height, 24).empty() ||
        (format == PageImageFormat::Jpeg && height > kMaxJpegSide)) {
        return std::string(image::kReasonTooLarge);
    }
    // The picture of 55 pages takes a good part of a second to allocate and clear.
    CHImg picture;
    bool created = false;
    // The lambda writes to locals by reference and they are read right after, so Run must not
    // return before the work is done.
    runner.Run(kWriting, true, [&](ui::WorkMonitor&) {
        created = picture.Create(kExportSheetWidth, static_cast<int>(height), 24, nullptr);
    });
    if (!created) {
        return picture.GetLastError();
    }
    DibHandle dib = picture.Detach();
    // The header is a copy, so the changed resolution has to be written back into the bitmap.
    BITMAPINFOHEADER header = image::ReadInfoHeader(dib.Lock());
    header.biXPelsPerMeter = header.biYPelsPerMeter = kDisplayPelsPerMeter;
    image::WriteInfoHeader(dib.Lock(), header);
    std::uint8_t* rows = FindDIBBits(dib.Lock());
    const auto stride = static_cast<std::size_t>(image::DibStride(kExportSheetWidth, 24));
    // One step for each page and a last one for writing the file.
    Report(progress.setRange, n + 1);
    for (int k = 0; k < n; ++k) {
        Report(progress.setPos, k + 1);
        // Lets the progress display repaint during the loop; user input is held back, so no click
        // or key can start another action in the middle of the export.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        gdi::MemoryDc dc(kExportSheetWidth, kExportSheetHeight);
        // Each page gets a fresh sheet, cleared to white so that areas the page leaves unpainted
        // come out as paper.
        dc.FillSolidRect(Rect(0, 0, kExportSheetWidth, kExportSheetHeight), kWhite);
        drawPage(indexes[static_cast<std::size_t>(k)], dc);
        const QImage& sheet = dc.Image();
        // Page k fills picture rows k x 1189 on; the bitmap's rows run bottom-up.
        for (int y = 0; y < kExportSheetHeight; ++y) {
            const auto* line = reinterpret_cast<const QRgb*>(sheet.constScanLine(y));
            // With two pages the height is 2378: row 0 of page 0 goes to bitmap row 2377, the top
            // of the picture, and row 1188 of page 1 goes to bitmap row 0.
            std::uint8_t* out =
                rows +
                static_cast<std::size_t>(height - 1 - (static_cast<std::int64_t>(k) * kExportSheetHeight + y)) * stride;
            for (int x = 0; x < kExportSheetWidth; ++x) {
                // A 24-bit bitmap stores each pixel as blue, green, red.
                out[x * 3] = static_cast<std::uint8_t>(qBlue(line[x]));
                out[x * 3 + 1] = static_cast<std::uint8_t>(qGreen(line[x]));
                out[x * 3 + 2] = static_cast<std::uint8_t>(qRed(line[x]));
            }
        }
    }
    bool written = false;
    std::string reason;
    // Compressing up to 55 pages into one JPEG takes seconds: on a worker, while the window waits.
    runner.Run(kWriting, true, [&](ui::WorkMonitor&) {
        CHImg writer;
        if (format == PageImageFormat::Jpeg) {
            written = writer.SaveJpeg(dib, path, image::ApplicationJpegOptions(), false, false);
        } else {
            // The bitmap moves into the writer here, so dib and rows must not be used after this
            // step. A refused Attach skips the save.
            written = writer.Attach(std::move(dib)) && writer.SaveFile(path, image::kTypeBmp, false);
        }
        reason = writer.GetLastError();
    });
    Report(progress.setPos, n + 1);
    if (written) {
        return {};
    }
    // A failure without a reason of its own gets the general text and the path, so it cannot pass
    // for success.
    return reason.empty() ? std::string(image::kReasonCannotWrite) + "\n" + path : reason;
}

std::string DocumentPageExport::ExportPagesToImage(ui::WorkRunner& runner, const PageExportProgress& progress,
                                                   const std::string& path, const std::vector<int>& indexes,
                                                   PageImageFormat format) {
    ExportView view;
    std::vector<int> chosen;
    // Walks the document rather than the request, so pages come out in document order, once each.
    // In a document of five pages, indexes 3, 1, 3, 99 give 1, 3. If nothing remains,
    // ExportPageImages returns its reason for an empty list.
    for (int i = 0; i < PageCount(); ++i) {
        if (std::find(indexes.begin(), indexes.end(), i) != indexes.end()) {
            chosen.push_back(i);
        }
    }
    // view is held by reference; that works because the drawing function is called only before
    // ExportPagesToImage returns.
    auto draw = [this, &view](int index, gdi::Dc& dc) {
        CObjPageItem& page = *m_pages[static_cast<std::size_t>(index)];
        const Rect before = page.m_rect;
        // The page is laid out for the export sheet with a margin of 10 on each side.
        page.m_rect = Rect(10, 10, kExportSheetWidth - 10, kExportSheetHeight - 10);
        page.m_displayNumber = index + 1;
        // Set up before the first Layout and kept to the end of the function, so both layouts and
        // the drawing run with the export view.
        ServicesScope scope(&view, &Session(), &Dialogs());
        page.Layout();
        PagePictures::NewRound();
        page.Draw(&view, dc);
        // The page object belongs to the open document, so its own rectangle is put back and the
        // layout repeated; otherwise it would keep the positions of the export sheet.
        page.m_rect = before;
        page.Layout();
    };
    return ExportPageImages(runner, chosen, draw, path, format, progress);
}

} // namespace forms
