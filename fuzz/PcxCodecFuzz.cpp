// Arbitrary bytes as a PCX file: refused with a reason, or a picture every pixel of which can be read.
#include "common/image/codecs/CHImgPcx.h"
#include "platform/ui/core/MessageBox.h"

#include "ImageFuzzSupport.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    ui::MessageCollector messages;
    std::string reason;
    DibHandle dib = CHImgPcx::ReadBytes(data, size, nullptr, reason);
    CheckDecoded(std::move(dib), reason);
    return 0;
}
