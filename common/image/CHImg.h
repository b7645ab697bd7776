#pragma once

#include "common/image/Dib.h"
#include "common/image/JpegOptions.h"
#include "platform/gdi/Geometry.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace gdi {
class Dc;
}

// One raster image held as a packed device-independent bitmap, with the operations the program needs on
// it: making, pixel access, turning, scaling, rendering at a size, stacking, drawing, the stored form
// inside form documents, and reading and writing the picture file formats.
//
// Operations that make new pixels return a new block or a new image owned by the caller and never change
// the image itself. A failed load leaves the image empty, with the reason in GetLastError.
class CHImg {
public:
    CHImg();
    // Loads the file (LoadFile); the image stays empty when that fails.
    CHImg(std::string_view path, int type, bool showProgress);
    virtual ~CHImg();
    CHImg(CHImg&& other) noexcept;
    CHImg& operator=(CHImg&& other) noexcept;
    CHImg(const CHImg&) = delete;
    CHImg& operator=(const CHImg&) = delete;

    // The other constructors, as new heap images.
    static std::unique_ptr<CHImg> CHImgFromFile(std::string_view path, int type, bool showProgress);
    // Adopts the block.
    static std::unique_ptr<CHImg> CHImgCopy(DibHandle dib);
    // An own copy of the bitmap; compressed bitmaps (bit fields, run lengths) are decoded.
    static std::unique_ptr<CHImg> CHImgFromDIB(const DibHandle& dib);
    static std::unique_ptr<CHImg> CHImgSized(int width, int height, int bits, const DibHandle* colourSource);

    // --- the block ---
    [[nodiscard]] bool Create(int width, int height, int bits, const DibHandle* colourSource);
    DibHandle NewDIB(int width, int height, int bits, const DibHandle* colourSource) const;
    // A bitmap like Create's whose pixel rows are left for the caller to write whole, as a decoder does
    // (the colour table and the padding after each row are cleared); null with the reason when it cannot
    // be made.
    static DibHandle NewDIBForRows(int width, int height, int bits, std::string* reason = nullptr);
    // Frees the current bitmap and takes the block. A null or empty block, or one whose header does not
    // fit it, is refused: the image is then empty.
    [[nodiscard]] bool Attach(DibHandle dib);
    DibHandle Detach();
    void FreeDib();
    static DibHandle CopyHandle(const DibHandle& dib);
    const DibHandle& GetDib() const { return m_hDib; }
    bool IsEmpty() const { return m_hDib.IsNull(); }
    // Whether the pixel rows are stored plainly; the operations on pixels work only on such bitmaps
    // (a compressed block is kept as it came and shown through a decoded copy).
    bool IsPlain() const { return !m_hDib.IsNull() && m_bih.biCompression == image::BI_RGB; }

    int GetDisplayWidth() const { return m_bih.biWidth; }
    int GetDisplayHeight() const { return m_bih.biHeight; }
    int GetBitCount() const { return m_bih.biBitCount; }
    const BITMAPINFOHEADER& Header() const { return m_bih; }
    int GetStride() const { return m_nStride; }
    int GetPageCount() const { return m_nPageCount; }
    // The image keeps no display copy; the browser view calls this around its history all the same.
    void FreeDisplayCopy() {}
    // Why the last load or save failed; empty after a success.
    const std::string& GetLastError() const { return m_strError; }

    // --- pixels of a locked bitmap of this image's size and depth; x from the left, y from the lowest row ---
    int GetPixelIndex(const std::uint8_t* dib, int x, int y) const;
    void SetPixelIndex(std::uint8_t* dib, int x, int y, int index) const;
    std::uint32_t GetPixelColor(const std::uint8_t* dib, int x, int y) const;
    void SetPixelColor(std::uint8_t* dib, int x, int y, std::uint32_t colour) const;
    std::uint32_t GetPaletteColor(const std::uint8_t* dib, int index) const;
    int NearestPaletteIndex(const std::uint8_t* dib, std::uint32_t colour) const;

    // --- new pictures ---
    // A quarter turn by 90, 180 or 270 degrees (clockwise as displayed); null for 0, other angles and
    // 16-bit images.
    DibHandle RotateQuarter(int angle) const;
    // A copy turned by any angle, positive clockwise as displayed; whole quarter turns are exact.
    std::unique_ptr<CHImg> Rotate(double degrees, bool showProgress) const;
    DibHandle Zoom(double factor) const;
    // The image drawn smoothly at the size, as a bitmap of the display's depth (32 bits).
    DibHandle CreateCompatibleBitmap(int width, int height) const;
    // The two pictures stacked: the first forms the lower part. Both must have the same width and depth.
    static DibHandle Concatenate(const DibHandle& first, const DibHandle& second);
    std::unique_ptr<CHImg> Clone() const;
    // A 24-bit copy of an 8-bit colour image; null for every other kind (the image's own bitmap serves).
    DibHandle ToTrueColor() const;
    // Fills a 24-bit bitmap from 16-bit (5-5-5) or 32-bit pixel rows of its size.
    static void HighColorTo24(DibHandle& target, const std::uint8_t* sourcePixels, int bits);

    static int DIBWidth(const std::uint8_t* dib) { return DIBWidthOf(dib); }
    static int DIBHeight(const std::uint8_t* dib) { return DIBHeightOf(dib); }

    // Draws the source rectangle (picture pixels, top row 0) stretched into the destination; the number of
    // scan lines drawn, 0 for an empty image.
    int Draw(gdi::Dc& dc, const gdi::Rect& dest, const gdi::Rect& source) const;

    // --- files ---
    [[nodiscard]] bool LoadFile(std::string_view path, int type, bool showProgress);
    [[nodiscard]] bool SaveFile(std::string_view path, int type, bool showProgress);
    // Decodes a JPEG file held in memory.
    [[nodiscard]] bool LoadFromMemory(const void* data, std::size_t size);
    // Writes the bitmap as a JPEG file with the options. Images of 16 or 32 bits and 8-bit colour images
    // are converted to 24 bits first, and the handle then names the converted copy. Messages for what
    // cannot be compressed; a file that cannot be written leaves nothing behind and gives the reason.
    [[nodiscard]] bool SaveJpeg(DibHandle& dib, std::string_view path, JpegOptions& options, bool allowDialog,
                                bool interactive);

    DibHandle LoadPng(std::string_view path, bool showProgress);
    DibHandle LoadTiff(std::string_view path, int& pageCount, int pageIndex);

    // --- stored form: a 32-bit byte count, then the whole block ---
    template <class Archive>
    void Serialize(Archive& ar) {
        if (ar.IsStoring()) {
            ar.WriteInt32(static_cast<std::int32_t>(m_hDib.Size()));
            if (!m_hDib.IsNull()) {
                ar.WriteBytes(m_hDib.Lock(), m_hDib.Size());
            }
            return;
        }
        const std::int32_t count = ar.ReadInt32();
        if (count <= 0 || !ar.CheckCount(count, 1, "图象")) {
            FreeDib();
            return;
        }
        DibHandle block = DibHandle::Allocate(static_cast<std::size_t>(count));
        if (block.IsNull() || !ar.ReadBytes(block.Lock(), block.Size())) {
            FreeDib();
            return;
        }
        (void)Attach(std::move(block)); // the image keeps its failure for the caller to ask
    }

    // The fields of the image, as the codecs and views use them.
    std::int32_t m_nStride = 0;
    std::int32_t m_nPageIndex = 0;
    std::int32_t m_nPageCount = 0;

protected:
    void SetError(std::string_view reason) { m_strError = std::string(reason); }
    DibHandle Enlarge(double factor) const;
    // A bitmap like Create's, but keeping 16 and 32 bits as they are.
    static DibHandle MakeDib(int width, int height, int bits, const DibHandle* colourSource, bool keepDepth,
                             std::string* reason = nullptr, bool rowsOverwritten = false);

    DibHandle m_hDib;
    BITMAPINFOHEADER m_bih;
    std::string m_strError;

private:
    void CacheHeader();
    std::size_t BitsOffset() const;
    std::uint32_t ColourCount() const;
};

// The smooth-enlargement blend of two bytes for the m-th of k missing samples between them.
std::uint8_t InterpolateByte(int a, int b, int m, int k);
