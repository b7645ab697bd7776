// Reading and writing the picture file formats, by type code.
#include "common/image/CHImg.h"
#include "common/image/ImageFileIo.h"
#include "common/image/ImageFileType.h"
#include "common/image/ImageServices.h"
#include "common/image/codecs/CHImgBmp.h"
#include "common/image/codecs/CHImgGif.h"
#include "common/image/codecs/CHImgIco.h"
#include "common/image/codecs/CHImgJpeg.h"
#include "common/image/codecs/CHImgPcx.h"
#include "common/image/codecs/CHImgPng.h"
#include "common/image/codecs/CHImgTga.h"
#include "common/image/codecs/CHImgTiff.h"
#include "common/image/codecs/TrueColour.h"

namespace {

// The JPEG writer's own words for a file it could not store; the cause follows on the next line.
constexpr std::string_view kJpegWriteFailed = "Error storing JPEG file";

} // namespace

// Gives the decoded picture to the caller without attaching it to the object; a failure reason
// goes straight into m_strError.
DibHandle CHImg::LoadPng(std::string_view path, const image::ImageServices* services) {
    return CHImgPng::Read(path, services, m_strError);
}

DibHandle CHImg::LoadTiff(std::string_view path, int& pageCount, int pageIndex) {
    return CHImgTiff::Read(path, pageCount, pageIndex, m_strError);
}

// Decodes by type code, then replaces the object's picture. The old picture is kept while the
// codec runs but is freed after a failed decode too, so the object then holds none and the error
// text tells why, where a reason is known.
bool CHImg::LoadFile(std::string_view path, int type, const image::ImageServices* services) {
    std::string reason;
    DibHandle dib;
    switch (type) {
    case image::kTypeBmp:
        dib = CHImgBmp::Read(path, reason);
        break;
    case image::kTypeJpeg:
        dib = CHImgJpeg::Read(path, reason);
        break;
    case image::kTypePng:
        dib = CHImgPng::Read(path, services, reason);
        break;
    case image::kTypeTiff:
        // Works with the object's own page count and page index, as the icon case does.
        dib = CHImgTiff::Read(path, m_nPageCount, m_nPageIndex, reason);
        break;
    case image::kTypeGif:
        dib = CHImgGif::Read(path, reason);
        break;
    case image::kTypeIco:
        dib = CHImgIco::Read(path, m_nPageCount, m_nPageIndex, reason);
        break;
    case image::kTypePcx:
        dib = CHImgPcx::Read(path, services, reason);
        break;
    case image::kTypeTga:
        dib = CHImgTga::Read(path, reason);
        break;
    default:
        // A picture of a kind no codec reads (WebP, HEIC) is named, never refused in silence.
        FreeDib();
        // For "a/b.webp" the kind appended to the reason is "WebP".
        SetError(std::string(image::kReasonUnsupportedKind) + image::KindOfFileName(path));
        return false;
    }
    if (type == image::kTypeBmp && !dib.IsNull()) {
        // Bit fields, run lengths and top-down rows become a plain bitmap.
        const BITMAPINFOHEADER h = image::ReadInfoHeader(dib.Lock());
        // Reading a 40-byte header works for core-header files too, since CHImgBmp hands out that
        // form whatever the file had.
        if (h.biCompression != image::BI_RGB || h.biHeight < 0) {
            auto decoded = CHImgFromDIB(dib);
            // The decoder's error has to travel along: if Detach yields a null handle, the check
            // below reports this reason.
            reason = decoded->GetLastError();
            dib = decoded->Detach();
        }
    }
    FreeDib();
    if (dib.IsNull()) {
        // A file that could not be read at all has no reason beyond the caller's message.
        SetError(reason);
        return false;
    }
    return Attach(std::move(dib));
}

// Memory input is taken as JPEG, with no test for other formats. The current picture is given up
// even when decoding fails.
bool CHImg::LoadFromMemory(const void* data, std::size_t size) {
    std::string reason;
    DibHandle dib = CHImgJpeg::ReadMemory(static_cast<const std::uint8_t*>(data), size, reason);
    FreeDib();
    if (dib.IsNull()) {
        // Unlike LoadFile, this puts a general reason in place of an empty one.
        SetError(reason.empty() ? image::kReasonDamaged : std::string_view(reason));
        return false;
    }
    return Attach(std::move(dib));
}

bool CHImg::SaveFile(std::string_view path, int type, const JpegOptions& jpegOptions,
                     const image::ImageServices* services) {
    // Cleared first, so that a refusal announced by a message box below leaves no older error
    // behind.
    m_strError.clear();
    if (m_hDib.IsNull()) {
        return false;
    }
    if (image::IsReadOnlyFile(path)) {
        image::ImageMessageBox("不能覆盖只读属性的图象文件，\n\n请更换名称或位置另存图象！", "提示", ui::MB_OK);
        return false;
    }
    // Stopping 32-bit pictures here also means that the 24-bit conversion for PCX and TGA below
    // never meets one.
    if (m_bih.biBitCount == 32 && type != image::kTypeBmp && type != image::kTypeJpeg) {
        image::ImageMessageBox("32位图象不能以此格式保存！", "提示", ui::MB_OK);
        return false;
    }
    if (type == image::kTypeGif && m_bih.biBitCount > 8) {
        image::ImageMessageBox("请先转换成调色板图象！\n", "保存图象", ui::MB_OK | ui::MB_ICONINFORMATION);
        return false;
    }
    std::string reason;
    bool written = false;
    switch (type) {
    case image::kTypeBmp:
        written = CHImgBmp::Write(m_hDib, path, reason);
        break;
    case image::kTypeJpeg:
        written = CHImgJpeg::Write(m_hDib, path, jpegOptions, reason);
        break;
    case image::kTypePng:
        written = CHImgPng::Write(m_hDib, path, services, reason);
        break;
    case image::kTypeTiff:
        written = CHImgTiff::Write(m_hDib, path, reason);
        break;
    case image::kTypeGif:
        written = CHImgGif::Write(m_hDib, path, reason);
        break;
    case image::kTypeIco:
        // An icon directory entry keeps width and height in one byte each, so 255 is the largest
        // side accepted: 256 x 32 is refused.
        if (m_bih.biBitCount > 8 || m_bih.biWidth >= 256 || m_bih.biHeight >= 256) {
            image::ImageMessageBox("当前图象不能保存为ICON文件！", "提示", ui::MB_OK);
            return false;
        }
        written = CHImgIco::Write(m_hDib, path, reason);
        break;
    case image::kTypePcx:
    case image::kTypeTga: {
        // Both formats hold true colour only: a picture of a colour table is written as its 24-bit copy.
        const DibHandle converted =
            DIBColorKind(m_hDib) == image::kKind24 ? DibHandle() : image::ToTwentyFourBits(m_hDib);
        // converted is null both for a picture already of 24 bits and after a failed conversion;
        // either way the writer gets m_hDib and decides. The reference stays valid because both
        // handles outlive the call.
        const DibHandle& source = converted.IsNull() ? m_hDib : converted;
        written = type == image::kTypePcx ? CHImgPcx::Write(source, path, services, reason)
                                          : CHImgTga::Write(source, path, reason);
        // A writer that failed without a cause gets one here, so the caller has a text to show.
        if (!written && reason.empty()) {
            reason = std::string(image::kReasonCannotConvert);
        }
        break;
    }
    default:
        image::ImageMessageBox("不支持该文件格式！\n", "保存图象", ui::MB_OK | ui::MB_ICONINFORMATION);
        return false;
    }
    if (!written) {
        SetError(reason);
        // The JPEG case also tells the user at once; other types leave that to their writer or to
        // the caller through the error text. With a reason the box has two lines:
        // kJpegWriteFailed, then the cause.
        if (type == image::kTypeJpeg) {
            image::ImageMessageBox(reason.empty() ? std::string(kJpegWriteFailed)
                                                  : std::string(kJpegWriteFailed) + "\n" + reason,
                                   "提示", ui::MB_OK);
        }
    }
    return written;
}
