#pragma once

#include <string>
#include <vector>

// Which pages a print or page-image run takes and in what order.
namespace forms {

// Print modes of the print selection.
inline constexpr int kPrintAllPages = 0;
inline constexpr int kPrintChosenPages = 1;

// Mode 1: the chosen indices that name pages, in page order. Mode 0 with duplex: the even indices (the
// odd page numbers), then the odd ones, for printing both sides in one job. Mode 0: all pages in order.
std::vector<int> PrintPageOrder(int pageCount, int mode, bool duplex, const std::vector<int>& chosen);

// The chosen indices that name pages, in page order, each once.
std::vector<int> ChosenPagesInOrder(int pageCount, const std::vector<int>& chosen);

// JPEG cannot be higher than 65,500 pixels: 55 page images of 1189 pixels fit, 56 do not.
inline constexpr int kMaxJpegHeight = 65500;
int MaxJpegPages();

// Empty when the chosen pages can be exported as one picture, else the message that refuses them.
[[nodiscard]] std::string CheckPageImageChoice(std::size_t chosenPages, bool jpeg);

} // namespace forms
