#pragma once

#include "platform/gdi/Geometry.h"

#include <memory>

class CHImg;

namespace gdi {
class Dc;
}

// The callback object of the image browser view, through which the view's selection tracker reaches the
// view: coordinates, a drawing context prepared as the view draws, the image shown, and repainting. The
// view embeds one and overrides its operations; the base answers as a view that shows nothing.
class CImageViewCallback {
public:
    virtual ~CImageViewCallback() = default;

    // Converts a point of the view's window into the view's logical coordinates, in place.
    virtual void DeviceToLogical(gdi::Point& point);
    // A drawing context of the view's window; null when there is none.
    virtual std::unique_ptr<gdi::Dc> GetDC();
    // Prepares the context as the view prepares its own before drawing (origin, mapping, zoom).
    virtual void PrepareDC(gdi::Dc& dc);
    // The image shown; null when there is none.
    virtual CHImg* GetImage();
    virtual void Invalidate(bool erase);
};
