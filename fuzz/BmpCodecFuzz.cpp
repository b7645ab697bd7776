// Arbitrary bytes as a BMP file: refused with a reason, or a picture every pixel of which can be read.
#include "common/image/codecs/CHImgBmp.h"
#include "platform/ui/core/MessageBox.h"

#include "ImageFuzzSupport.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    ui::MessageCollector messages;
    std::string reason;
    DibHandle dib = CHImgBmp::ReadBytes(data, size, reason);
    if (!dib.IsNull()) {
        auto decoded = CHImg::CHImgFromDIB(dib);
        reason = decoded->GetLastError();
        dib = decoded->Detach();
    }
    CheckDecoded(std::move(dib), reason);
    return 0;
}
