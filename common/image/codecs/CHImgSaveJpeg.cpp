// The JPEG writer with the compression options.
#include "common/image/CHImg.h"
#include "common/image/ImageFileIo.h"
#include "common/image/ImageServices.h"
#include "common/image/codecs/CHImgJpeg.h"

namespace {

std::string FileLabel(std::string_view path) {
    const std::size_t slash = path.find_last_of("/\\");
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

} // namespace

// Brings the image to 24-bit colour or 8-bit grey, may ask for options, then streams the JPEG to
// path. The caller's dib is itself replaced by the converted image and stays so even if the dialog
// is cancelled or writing fails. The error text is set only when writing fails; refused formats
// show a message box instead.
bool CHImg::SaveJpeg(DibHandle& dib, std::string_view path, JpegOptions& options, bool allowDialog,
                     const image::ImageServices* services) {
    m_strError.clear();
    const int kind = DIBColorKind(dib);
    switch (kind) {
    case image::kKind32:
    case image::kKind16: {
        auto l = image::ParseDib(dib.Lock(), dib.Size());
        DibHandle converted = l ? NewDIB(l->width, l->height, 24, nullptr) : DibHandle();
        // A failed parse leaves converted null, so the first test also guards the reads through l.
        if (converted.IsNull() || l->compression != image::BI_RGB || l->height < 0) {
            image::ImageMessageBox("不能进行JPEG 压缩处理！", "图象压缩", ui::MB_OK | ui::MB_ICONINFORMATION);
            return false;
        }
        // The new bitmap does not take over the source's resolution by itself, so it is copied
        // into the header. All this must happen before dib is replaced, because the pixels are
        // still read from it.
        const BITMAPINFOHEADER source = image::ReadInfoHeader(dib.Lock());
        BITMAPINFOHEADER h = image::ReadInfoHeader(converted.Lock());
        h.biXPelsPerMeter = source.biXPelsPerMeter;
        h.biYPelsPerMeter = source.biYPelsPerMeter;
        image::WriteInfoHeader(converted.Lock(), h);
        HighColorTo24(converted, dib.Lock() + l->bitsOffset, l->bits);
        dib = std::move(converted);
        break;
    }
    case image::kKindColour8: {
        CHImg colours;
        DibHandle converted = colours.Attach(std::move(dib)) ? colours.ToTrueColor() : DibHandle();
        // If the conversion fails, the attached image is handed back to dib, and the kind test
        // below then refuses it.
        dib = converted.IsNull() ? colours.Detach() : std::move(converted);
        if (DIBColorKind(dib) != image::kKind24) {
            image::ImageMessageBox("不能进行JPEG 压缩处理！", "图象压缩", ui::MB_OK | ui::MB_ICONINFORMATION);
            return false;
        }
        break;
    }
    case image::kKind24:
    case image::kKindGrey8:
        break;
    default:
        image::ImageMessageBox("不能对此格式的图象进行 JPEG 压缩处理！", "图象压缩",
                               ui::MB_OK | ui::MB_ICONINFORMATION);
        return false;
    }
    if (allowDialog && options.showDialog && services != nullptr) {
        // The dialog works on a copy, so cancelling leaves the caller's options unchanged. On
        // acceptance showDialog changes only if the user asked not to see the dialog again.
        JpegOptions chosen = options;
        bool doNotShowAgain = false;
        if (!image::PromptJpegOptions(services, chosen, doNotShowAgain)) {
            return false;
        }
        options.quality = chosen.quality;
        options.smoothing = chosen.smoothing;
        options.sampling = chosen.sampling;
        options.progressive = chosen.progressive;
        if (doNotShowAgain) {
            options.showDialog = 0;
        }
    }
    image::Progress progress(services, "正在压缩图象 " + FileLabel(path) + "，请稍候...");
    // The encoder writes straight into the new file. Every JPEG written here is a copy of data the system
    // keeps: pages exported from stored records, thumbnails, and working files whose picture the record
    // store puts into the database; so the file does not wait for the disk.
    std::string reason;
    const bool written = image::StreamImageFile(
        path,
        [&](const image::ByteSink& sink, std::string& why) { return CHImgJpeg::EncodeTo(dib, options, sink, why); },
        sys::Durability::NoWait, reason);
    if (!written) {
        SetError(reason);
        return false;
    }
    progress.SetPos(100);
    return true;
}
