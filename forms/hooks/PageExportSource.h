#pragma once

#include <functional>
#include <string>
#include <vector>

// What the page-image dialog asks of the form view that shows the open archive: how many pages it has,
// and the export of chosen pages as one picture file.
namespace ui {
class WorkRunner;
}

namespace forms {

enum class PageImageFormat { Jpeg, Bitmap };

// The progress bar of the dialog: its range 0 .. maximum, then positions.
struct PageExportProgress {
    std::function<void(int maximum)> setRange;
    std::function<void(int position)> setPos;
};

class PageExportSource {
public:
    virtual ~PageExportSource() = default;
    virtual int PageCount() const = 0;
    // Draws the chosen pages (0-based, in page order) into one picture and writes it; the parts that take
    // seconds (the picture's memory, its compression) run through the runner. Empty when the file was
    // written, otherwise the reason.
    virtual std::string ExportPagesToImage(ui::WorkRunner& runner, const PageExportProgress& progress,
                                           const std::string& path, const std::vector<int>& indexes,
                                           PageImageFormat format) = 0;
};

} // namespace forms
