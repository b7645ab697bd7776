// Arbitrary bytes through the JPEG, PNG and TIFF readers (the first byte picks one): refused with a
// reason, or a picture every pixel of which can be read.
#include "common/image/codecs/CHImgJpeg.h"
#include "common/image/codecs/CHImgPng.h"
#include "common/image/codecs/CHImgTiff.h"
#include "platform/ui/core/MessageBox.h"

#include "ImageFuzzSupport.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) {
        return 0;
    }
    ui::MessageCollector messages;
    std::string reason;
    DibHandle dib;
    int pages = 0;
    switch (data[0] % 3) {
    case 0:
        dib = CHImgJpeg::ReadMemory(data + 1, size - 1, reason);
        break;
    case 1:
        dib = CHImgPng::ReadBytes(data + 1, size - 1, nullptr, reason);
        break;
    default:
        dib = CHImgTiff::ReadBytes(data + 1, size - 1, pages, 0, reason);
        break;
    }
    CheckDecoded(std::move(dib), reason);
    return 0;
}
