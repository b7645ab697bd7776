// Turning an image by quarter turns and by any angle.
#include "common/image/CHImg.h"
#include "common/image/ImageServices.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Maps the new pixel (x, y) to the old one for a quarter turn; W and H are the old sides.
struct QuarterMap {
    // Turns plain bitmaps by walking over the pixels of the new picture and fetching the old pixel
    // for each, so a turn leaves no holes. Rotate sends whole quarter turns to RotateQuarter,
    // which moves pixels exactly through QuarterMap, and samples the nearest old pixel for other
    // angles. Coordinates count y from the lowest row, which decides the signs in both mappings.
    // The source image stays unchanged and the result belongs to the caller.
    int angle;
    int w;
    int h;
    void operator()(int x, int y, int& ox, int& oy) const {
        switch (angle) {
        case 90:
            // With an old picture 3 wide and 2 high, new pixel (0, 2) reads old (0, 0): the lower
            // left corner moves to the upper left, a clockwise turn.
            ox = w - 1 - y;
            oy = x;
            break;
        case 180:
            ox = w - 1 - x;
            oy = h - 1 - y;
            break;
        default: // 270
            // The opposite turn: the old lower left corner (0, 0) is read by new pixel (h - 1, 0),
            // at the lower right.
            ox = y;
            oy = h - 1 - x;
            break;
        }
    }
};

} // namespace

DibHandle CHImg::RotateQuarter(int angle) const {
    const int bits = m_bih.biBitCount;
    if (!IsPlain() || (angle != 90 && angle != 180 && angle != 270) || bits == 16) {
        return {};
    }
    const int w = m_bih.biWidth;
    const int h = m_bih.biHeight;
    // A turn by 90 or 270 swaps the sides. The map still gets the old sides, because it computes
    // old positions.
    const int nw = angle == 180 ? w : h;
    const int nh = angle == 180 ? h : w;
    CHImg target;
    if (!target.Attach(MakeDib(nw, nh, bits, &m_hDib, true))) {
        return {};
    }
    const QuarterMap map{angle, w, h};
    const std::uint8_t* src = m_hDib.Lock();
    std::uint8_t* dst = target.m_hDib.Lock();
    // Pixels smaller than a byte cannot be copied by address, so their indexes are moved; the new
    // block takes its colours from this image and the indexes keep their meaning.
    if (bits < 8) {
        for (int y = 0; y < nh; ++y) {
            for (int x = 0; x < nw; ++x) {
                int ox = 0;
                int oy = 0;
                map(x, y, ox, oy);
                target.SetPixelIndex(dst, x, y, GetPixelIndex(src, ox, oy));
            }
        }
        return target.Detach();
    }
    const int bytes = bits / 8;
    const std::uint8_t* srcBits = src + BitsOffset();
    std::uint8_t* dstBits = dst + target.BitsOffset();
    for (int y = 0; y < nh; ++y) {
        std::uint8_t* row = dstBits + static_cast<std::size_t>(y) * target.m_nStride;
        for (int x = 0; x < nw; ++x) {
            int ox = 0;
            int oy = 0;
            map(x, y, ox, oy);
            std::memcpy(row + static_cast<std::size_t>(x) * bytes,
                        srcBits + static_cast<std::size_t>(oy) * m_nStride + static_cast<std::size_t>(ox) * bytes,
                        bytes);
        }
    }
    return target.Detach();
}

std::unique_ptr<CHImg> CHImg::Rotate(double degrees, const image::ImageServices* services) const {
    if (!IsPlain()) {
        return nullptr;
    }
    // Whole quarter turns move every pixel exactly; the sampling below would lose one edge row.
    const double turns = degrees / 90.0;
    if (turns == std::floor(turns)) {
        // Reduces the turn count to 0 to 3: 450 degrees is 5 turns and becomes 1, and -90 is -1
        // and becomes 3, a turn by 270. The remainder is taken before the cast, so large angles
        // still fit an int.
        const int quarter = ((static_cast<int>(std::fmod(turns, 4.0)) % 4) + 4) % 4;
        if (quarter == 0) {
            return CHImg::CHImgCopy(CopyHandle(m_hDib));
        }
        // A 16-bit image can only be copied by a turn of zero; its other quarter turns fall
        // through to the refusal below.
        if (m_bih.biBitCount != 16) {
            image::Progress progress(services, "正在进行旋转图象处理，请稍候...");
            auto turned = CHImg::CHImgCopy(RotateQuarter(quarter * 90));
            return turned->IsEmpty() ? nullptr : std::move(turned);
        }
    }
    if (m_bih.biBitCount == 16) {
        return nullptr;
    }
    image::Progress progress(services, "正在进行旋转图象处理，请稍候...");
    // acos(0) times 2 is pi. The sign is reversed because positive degrees turn clockwise on
    // screen while y runs upwards here.
    const double theta = -degrees * std::acos(0.0) * 2.0 / 180.0;
    const double c = std::cos(theta);
    const double s = std::sin(theta);
    const int w = m_bih.biWidth;
    const int h = m_bih.biHeight;
    auto t = [](double v) { return static_cast<long>(std::trunc(v)); };
    // The turned corners give the bounds of the new picture. For 100 by 50 at 45 degrees x runs
    // from 0 to 105 and y from -70 to 35, so the result is 105 by 105.
    const long xs[] = {0, t(w * c), t(-h * s), t((w - 1) * c - h * s)};
    const long ys[] = {0, t(w * s), t(h * c), t((w - 1) * s + h * c)};
    const long minX = *std::min_element(std::begin(xs), std::end(xs));
    const long maxX = *std::max_element(std::begin(xs), std::end(xs));
    const long minY = *std::min_element(std::begin(ys), std::end(ys));
    const long maxY = *std::max_element(std::begin(ys), std::end(ys));
    auto result = std::make_unique<CHImg>();
    if (maxX - minX <= 0 || maxY - minY <= 0 ||
        !result->Attach(
            MakeDib(static_cast<int>(maxX - minX), static_cast<int>(maxY - minY), m_bih.biBitCount, &m_hDib, true))) {
        return nullptr;
    }
    const std::uint8_t* src = m_hDib.Lock();
    std::uint8_t* dst = result->m_hDib.Lock();
    const bool indexed = ColourCount() != 0 && m_bih.biBitCount <= 8;
    const int bytes = m_bih.biBitCount / 8;
    const int nw = result->m_bih.biWidth;
    const int nh = result->m_bih.biHeight;
    const std::uint8_t* srcBits = src + BitsOffset();
    std::uint8_t* dstBits = dst + result->BitsOffset();
    for (long y = minY; y <= maxY; ++y) {
        const long ty = y - minY;
        for (long x = minX; x <= maxX; ++x) {
            const long tx = x - minX;
            // The loops include maxX and maxY, but the new sides are the plain differences, so the
            // last column and row fall outside and are skipped.
            if (tx >= nw || ty >= nh) {
                continue;
            }
            // Turns the new position back to the old one. The cast cuts towards zero, so values
            // just below 0 still count as the first column or row.
            const long sx = t(x * c + y * s - 0.5);
            const long sy = t(y * c - x * s - 0.5);
            const bool inside = sx >= 0 && sy >= 0 && sx < w && sy < h;
            if (indexed) {
                // Corners not covered by the old picture get index 0, whatever colour that entry
                // holds; at the other depths they keep what MakeDib put there.
                const int index = inside ? GetPixelIndex(src, static_cast<int>(sx), static_cast<int>(sy)) : 0;
                result->SetPixelIndex(dst, static_cast<int>(tx), static_cast<int>(ty), index);
            } else if (inside) {
                std::memcpy(
                    dstBits + static_cast<std::size_t>(ty) * result->m_nStride + static_cast<std::size_t>(tx) * bytes,
                    srcBits + static_cast<std::size_t>(sy) * m_nStride + static_cast<std::size_t>(sx) * bytes, bytes);
            }
        }
        if (maxY > minY) {
            progress.SetPos(static_cast<int>((y - minY) * 100 / (maxY - minY)));
        }
    }
    return result;
}
