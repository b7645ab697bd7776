#pragma once

#include <cstdint>

// The JPEG compression settings. The program keeps one record, read from its settings, and hands it to
// every JPEG writer; the options dialog writes its choices back into it.
struct JpegOptions {
    // The sampling choices of the dialog.
    static constexpr std::int32_t kSampling422 = 0; // "YUV_422": no chroma subsampling
    static constexpr std::int32_t kSampling411 = 1; // "YUV_411": luminance sampled 2 x 2

    std::int32_t quality = 90;  // 1 to 100
    std::int32_t smoothing = 0; // 0 to 100
    std::int32_t sampling = kSampling411;
    std::int32_t progressive = 0;
    std::int32_t showDialog = 0; // whether SaveJpeg may ask with the options dialog
};
