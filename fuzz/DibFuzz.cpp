// Arbitrary bytes as a stored packed bitmap (a photo of a form document): the image class refuses a
// header that does not fit its block, and every operation on a bitmap it takes stays inside it.
#include "common/image/CHImg.h"
#include "common/image/DibPaint.h"
#include "platform/ui/core/MessageBox.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    ui::MessageCollector messages;
    DibHandle block = DibHandle::FromBytes(data, size);
    DIBColorKind(block);
    auto copy = CHImg::CHImgFromDIB(block);
    CHImg img;
    if (!img.Attach(std::move(block))) {
        return 0;
    }
    image::DibToQImage(img.GetDib());
    // Keep the work per input small: the operations that allocate new pictures only for small ones.
    if (static_cast<long>(img.GetDisplayWidth()) * img.GetDisplayHeight() <= 4096) {
        img.RotateQuarter(90);
        img.Rotate(30.0, nullptr);
        img.Zoom(0.5, nullptr);
        img.Zoom(1.5, nullptr);
        img.ToTrueColor();
        img.Clone();
        img.CreateCompatibleBitmap(7, 5);
    }
    return 0;
}
