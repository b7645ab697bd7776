#pragma once

#include "platform/gdi/Geometry.h"

// Where the image browser view puts a picture: its zoomed size, whether it overhangs the window, and the
// three rectangles it draws with, in the view's scroll coordinates.
namespace imageview {

struct Zoomed {
    int width = 0;
    int height = 0;
};

// The picture's size at the zoom, rounded to whole pixels.
Zoomed ZoomedSize(int imageWidth, int imageHeight, double zoom);

// The factor that fits the picture into the window.
double FitZoom(int clientWidth, int clientHeight, int imageWidth, int imageHeight);

struct ViewRects {
    gdi::Rect source;      // image pixels
    gdi::Rect destination; // scroll coordinates
    gdi::Rect image;       // the whole zoomed picture, scroll coordinates
};

// A picture narrower (lower) than the window is centred along that side; a larger one shows the part the
// scroll position reaches.
ViewRects ComputeRects(int imageWidth, int imageHeight, double zoom, int clientWidth, int clientHeight, int scrollX,
                       int scrollY);

} // namespace imageview
