#pragma once

#include "common/image/CHImg.h"
#include "common/image/DibPaint.h"

#include <string>

// What every image fuzz target checks of a decoded picture: a refusal says why, and an accepted picture
// is a bitmap the image class takes and whose every pixel can be read.
inline void CheckDecoded(DibHandle dib, const std::string& reason) {
    if (dib.IsNull()) {
        return;
    }
    if (!reason.empty()) {
        __builtin_trap();
    }
    CHImg img;
    if (!img.Attach(std::move(dib))) {
        __builtin_trap();
    }
    image::DibToQImage(img.GetDib());
}
