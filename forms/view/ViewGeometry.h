#pragma once

#include "forms/document/FormDocument.h"
#include "forms/draw/ItemRecords.h"

#include <vector>

// Where the form view puts its pages: on screen one below the other at a zoom, centred in the client
// area; for the printer and for page images every page at one fixed rectangle.
namespace forms {

// A screen page at zoom 1, and the gap above every page.
inline constexpr int kScreenPageWidth = 827;
inline constexpr int kScreenPageHeight = 1169;
inline constexpr int kPageGap = 10;
// Scroll sizes of an empty view, and the height set before pages are placed: high enough that the
// vertical bar is there when the client width is read.
inline constexpr int kInitialScrollWidth = 100;
inline constexpr int kInitialScrollHeight = 100;
inline constexpr int kLayoutScrollHeight = 1500;
// A page image: the page on a white border of 10 pixels.
inline constexpr Rect kExportPageRect{10, 10, 837, 1179};
// The print page before a printer is known.
inline constexpr int kDefaultPrintPageWidth = 755;
inline constexpr int kDefaultPrintPageHeight = 1084;

struct ScreenLayout {
    std::vector<Rect> pages;
    int scrollWidth = 0;
    int scrollHeight = 0;
};

// Page i stands at top 10 + i × (H + 10), left (client width − W) / 2, with W and H the page size at
// the zoom truncated toward zero. The scroll size is W wide and ends 10 below the last page (H + 20
// without pages).
ScreenLayout LayOutScreenPages(int pageCount, double zoom, int clientWidth);

// The zoom at which one page fills the client height.
double CalcFitHeightZoom(int clientHeight);

// The vertical position kept across zoom changes is the position at zoom 1.
int UnzoomedScrollPos(int position, double zoom);
int ZoomedScrollPos(int unzoomed, double zoom);

// Whether an item's rectangle meets the painted area; a rectangle without width is taken one pixel wide
// to its left, one without height one pixel high downwards.
bool IsRectInView(const Rect& rect, const Rect& visible);

// Numbers the pages from 1; pages with title items (covers) share the number of the page after them.
void NumberPages(FormDocument::PageList& pages);

// One printer length in screen pixels: trunc(screen dpi × printer pixels / printer dpi + 0.5).
int PrinterToScreenPixels(int screenDpi, int printerPixels, int printerDpi);

} // namespace forms
