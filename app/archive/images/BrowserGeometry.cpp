/*
 * Works out where a zoomed picture lies in its window and which part of it to draw. ComputeRects
 * gets the zoomed size, lets Place solve each axis on its own and joins the two results into
 * rectangles, so a picture can be centred one way and scrolled the other.
 */
#include "app/archive/images/BrowserGeometry.h"

#include <algorithm>

namespace imageview {

Zoomed ZoomedSize(int imageWidth, int imageHeight, double zoom) {
    return {static_cast<int>(imageWidth * zoom + 0.5), static_cast<int>(imageHeight * zoom + 0.5)};
}

double FitZoom(int clientWidth, int clientHeight, int imageWidth, int imageHeight) {
    if (imageWidth <= 0 || imageHeight <= 0) {
        return 1.0;
    }
    // The smaller ratio wins so that both sides fit: 1600 by 900 in a window of 800 by 600 gives
    // 0.5, not 0.67. Small pictures get a factor above 1.
    return std::min(static_cast<double>(clientHeight) / imageHeight, static_cast<double>(clientWidth) / imageWidth);
}

namespace {

struct Axis {
    int sourceFrom = 0;
    int sourceTo = 0;
    int destFrom = 0;
    int destTo = 0;
    int imageFrom = 0;
};

// For example, a side of 1000 at zoom 0.5 in a window of 600 is centred at 50 to 550 and drawn
// whole.
Axis Place(int imageSide, int zoomed, double zoom, int client, int scroll) {
    Axis a;
    if (zoomed < client) {
        a.destFrom = (client - zoomed) / 2;
        a.destTo = a.destFrom + zoomed;
        a.sourceTo = imageSide;
        a.imageFrom = a.destFrom;
        return a;
    }
    a.destFrom = scroll;
    a.destTo = scroll + client;
    // Scroll positions count zoomed pixels, so dividing by the zoom gives image pixels: at zoom 2,
    // scroll 100 and client 300 the source runs from 50 to 200.
    a.sourceFrom = static_cast<int>(scroll / zoom + 0.5);
    a.sourceTo = a.sourceFrom + static_cast<int>(client / zoom + 0.5);
    return a;
}

} // namespace

ViewRects ComputeRects(int imageWidth, int imageHeight, double zoom, int clientWidth, int clientHeight, int scrollX,
                       int scrollY) {
    const Zoomed z = ZoomedSize(imageWidth, imageHeight, zoom);
    const Axis h = Place(imageWidth, z.width, zoom, clientWidth, scrollX);
    const Axis v = Place(imageHeight, z.height, zoom, clientHeight, scrollY);
    ViewRects r;
    r.source = {h.sourceFrom, v.sourceFrom, h.sourceTo, v.sourceTo};
    r.destination = {h.destFrom, v.destFrom, h.destTo, v.destTo};
    r.image = {h.imageFrom, v.imageFrom, h.imageFrom + z.width, v.imageFrom + z.height};
    return r;
}

} // namespace imageview
