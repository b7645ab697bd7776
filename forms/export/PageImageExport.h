#pragma once

#include "common/image/JpegOptions.h"
#include "forms/document/FormDocument.h"
#include "forms/hooks/FormServices.h"
#include "forms/hooks/PageExportSource.h"

#include <functional>
#include <string>
#include <vector>

namespace gdi {
class Dc;
}

// Chosen pages of a form as one picture: each page drawn on a white sheet of 847 x 1189 pixels, the
// sheets stacked with the first page on top, written as one JPEG or bitmap file.
namespace forms {

inline constexpr int kExportSheetWidth = 847;
inline constexpr int kExportSheetHeight = 1189;

// Draws the page of the index on the white sheet's context.
using DrawPageFunction = std::function<void(int index, gdi::Dc& dc)>;

// Empty when written, otherwise the reason. The progress runs from 1 for the first page to n + 1. A JPEG is
// written with the options.
std::string ExportPageImages(ui::WorkRunner& runner, const std::vector<int>& indexes, const DrawPageFunction& drawPage,
                             const std::string& path, PageImageFormat format, const PageExportProgress& progress,
                             const JpegOptions& jpegOptions);

// The export of a document's pages as the form view draws them for export: zoom 1, each page at
// (10, 10, 837, 1179) of its sheet, in export mode.
class DocumentPageExport : public PageExportSource {
public:
    // The pages are drawn with the session and dialogs of the services, for an export view.
    DocumentPageExport(FormDocument::PageList& pages, const FormServices& services)
        : m_pages(pages), m_services(services) {}
    int PageCount() const override { return static_cast<int>(m_pages.size()); }
    std::string ExportPagesToImage(ui::WorkRunner& runner, const PageExportProgress& progress, const std::string& path,
                                   const std::vector<int>& indexes, PageImageFormat format) override;

private:
    FormDocument::PageList& m_pages;
    FormServices m_services;
};

} // namespace forms
