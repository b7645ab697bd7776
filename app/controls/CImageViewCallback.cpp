/*
 * Supplies the do-nothing defaults: points stay as they came, and callers must expect null from
 * both getters.
 */
#include "app/controls/CImageViewCallback.h"

#include "platform/gdi/Dc.h"

void CImageViewCallback::DeviceToLogical(gdi::Point&) {}

std::unique_ptr<gdi::Dc> CImageViewCallback::GetDC() {
    return nullptr;
}

void CImageViewCallback::PrepareDC(gdi::Dc&) {}

CHImg* CImageViewCallback::GetImage() {
    return nullptr;
}

void CImageViewCallback::Invalidate(bool) {}
