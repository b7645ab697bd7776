/*
 * Builds lists of zero-based page indices for printing and checks the size of a choice before
 * picture export.
 */
#include "forms/view/PageOrder.h"

#include "forms/export/PageImageExport.h"

#include <algorithm>

namespace forms {

std::vector<int> ChosenPagesInOrder(int pageCount, const std::vector<int>& chosen) {
    std::vector<int> pages;
    for (int i = 0; i < pageCount; ++i) {
        // Walking the page indices rather than the choice sorts it and drops duplicates and
        // strays: with 5 pages, {3, 1, 3, 9} gives {1, 3}.
        if (std::find(chosen.begin(), chosen.end(), i) != chosen.end()) {
            pages.push_back(i);
        }
    }
    return pages;
}

std::vector<int> PrintPageOrder(int pageCount, int mode, bool duplex, const std::vector<int>& chosen) {
    // A chosen-pages run ignores duplex; every other mode value is treated as all pages.
    if (mode == kPrintChosenPages) {
        return ChosenPagesInOrder(pageCount, chosen);
    }
    std::vector<int> pages;
    if (duplex) {
        // Five pages give 0, 2, 4, 1, 3.
        for (int first : {0, 1}) {
            for (int i = first; i < pageCount; i += 2) {
                pages.push_back(i);
            }
        }
        return pages;
    }
    for (int i = 0; i < pageCount; ++i) {
        pages.push_back(i);
    }
    return pages;
}

int MaxJpegPages() {
    return kMaxJpegHeight / kExportSheetHeight;
}

std::string CheckPageImageChoice(std::size_t chosenPages, bool jpeg) {
    if (chosenPages == 0) {
        return "至少要选中一页才能进行此操作！";
    }
    const int limit = MaxJpegPages();
    // The height limit binds JPEG only, while an empty choice is refused for either format.
    if (jpeg && chosenPages > static_cast<std::size_t>(limit)) {
        return "所选页面超过" + std::to_string(limit) + "页，图象高度超出JPEG格式的上限，请分次生成！";
    }
    return {};
}

} // namespace forms
