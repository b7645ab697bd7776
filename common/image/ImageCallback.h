#pragma once

// How the image browser view asks its host for the zoom and passes zoom requests on; the full-screen
// preview implements it. The base answers no zoom and ignores requests.
class ImageCallback {
public:
    virtual double GetZoomFactor() { return 0.0; }
    // The zoom before the last change, with which overhanging pixels become scroll positions again.
    virtual double GetPreviousZoomFactor() { return 0.0; }
    virtual int Reserved() { return 0; }
    // A wheel turn towards the user.
    virtual void ZoomOut() {}
    // A wheel turn away from the user.
    virtual void ZoomIn() {}
    virtual ~ImageCallback() = default;
};
