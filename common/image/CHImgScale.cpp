// Scaling: shrinking and plain enlargement by advance tables, smooth enlargement of true-colour images.
#include "common/image/CHImg.h"
#include "common/image/ImageServices.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

// Resizes a plain bitmap in one of two ways. Zoom sends true-colour enlargement to Enlarge, which
// places the source samples at even distances and blends the pixels between them; the rest is done
// by dropping or repeating whole rows and columns as the advance tables say. New sides are rounded
// to the nearest pixel, so a side of 5 at factor 0.5 becomes 3. Both ways fill a local target
// image and detach its block for the caller, so an early return frees it.
int Scaled(double factor, int side) {
    return static_cast<int>(std::trunc(factor * side + 0.5));
}

// Entry i is true where the scaled position of i + 1 differs from that of i.
std::vector<bool> AdvanceTable(double step, int count) {
    std::vector<bool> table(static_cast<std::size_t>(std::max(count, 0)));
    for (int i = 0; i < count; ++i) {
        // With step 0.5 and count 4 the rounded positions are 0, 1, 1, 2, 2, which gives true,
        // false, true, false. Callers pass steps below 1, so a position moves by one at the most
        // and a true entry stands for exactly one pixel.
        table[static_cast<std::size_t>(i)] = std::trunc(step * (i + 1) + 0.5) != std::trunc(step * i + 0.5);
    }
    return table;
}

// Marks where the source samples land in the enlarged line; both ends are marked. A side of one pixel
// has no spacing to spread: its one sample fills the line.
std::vector<int> MarkPositions(int sourceCount, int targetCount) {
    std::vector<int> marks;
    if (sourceCount <= 1) {
        marks.push_back(0);
        return marks;
    }
    for (int i = 0; i < sourceCount; ++i) {
        // Three samples over six pixels land at 0, 2 and 5. The product is formed in 64 bits
        // because two large sides could overflow an int.
        marks.push_back(static_cast<int>(static_cast<std::int64_t>(i) * (targetCount - 1) / (sourceCount - 1)));
    }
    marks.back() = targetCount - 1;
    return marks;
}

} // namespace

// m counts from 0 to k - 1, starting next to a, and the result stays between a and b.
std::uint8_t InterpolateByte(int a, int b, int m, int k) {
    if (k == 1) {
        return static_cast<std::uint8_t>((a + b) / 2);
    }
    // The gap has k + 1 equal steps: from 10 to 40 with k = 2 the blends are 20 and 30.
    return static_cast<std::uint8_t>(std::trunc(a + static_cast<double>(b - a) / (k + 1) * (m + 1)));
}

// An empty handle means that nothing was made: factor 1, a factor that is not positive, an image
// without plain rows, or a depth and factor that are not supported.
DibHandle CHImg::Zoom(double factor, const image::ImageServices* services) const {
    // Written as a negated comparison so that a factor that is not a number is refused too.
    if (!IsPlain() || factor == 1.0 || !(factor > 0)) {
        return {};
    }
    const int bits = m_bih.biBitCount;
    if (bits == 24 && factor > 1) {
        return Enlarge(factor, services);
    }
    // Repeating pixels covers factors up to 2, where the first table entry is true and an advance
    // is at most one pixel. True-colour enlargement has left already and has no such limit.
    if (bits == 16 || factor > 2) {
        return {};
    }
    const int w = m_bih.biWidth;
    const int h = m_bih.biHeight;
    const int nw = Scaled(factor, w);
    const int nh = Scaled(factor, h);
    CHImg target;
    if (nw <= 0 || nh <= 0 || !target.Attach(MakeDib(nw, nh, bits, &m_hDib, true))) {
        return {};
    }
    // Runs from the larger side to the smaller one, which keeps it below 1 for both directions;
    // the tables are as long as the larger side for the same reason.
    const double step = factor < 1 ? factor : 1 / factor;
    const std::vector<bool> columns = AdvanceTable(step, std::max(w, nw));
    const std::vector<bool> rows = AdvanceTable(step, std::max(h, nh));
    const std::uint8_t* src = m_hDib.Lock();
    std::uint8_t* dst = target.m_hDib.Lock();
    const int bytes = bits / 8;
    const std::uint8_t* srcBits = src + BitsOffset();
    std::uint8_t* dstBits = dst + target.BitsOffset();
    // Below 8 bits several pixels share a byte, so they go through the index functions; deeper
    // pixels are copied as whole bytes.
    auto copyPixel = [&](int sx, int sy, int tx, int ty) {
        if (bits < 8) {
            target.SetPixelIndex(dst, tx, ty, GetPixelIndex(src, sx, sy));
        } else {
            std::memcpy(
                dstBits + static_cast<std::size_t>(ty) * target.m_nStride + static_cast<std::size_t>(tx) * bytes,
                srcBits + static_cast<std::size_t>(sy) * m_nStride + static_cast<std::size_t>(sx) * bytes, bytes);
        }
    };
    // Shrinking keeps the rows and columns whose entry is true and skips the others without
    // averaging: width 4 at factor 0.5 keeps columns 0 and 2.
    if (factor < 1) {
        int ty = 0;
        for (int sy = 0; sy < h && ty < nh; ++sy) {
            if (!rows[static_cast<std::size_t>(sy)]) {
                continue;
            }
            int tx = 0;
            for (int sx = 0; sx < w && tx < nw; ++sx) {
                if (columns[static_cast<std::size_t>(sx)]) {
                    copyPixel(sx, sy, tx++, ty);
                }
            }
            ++ty;
        }
        return target.Detach();
    }
    // Plain enlargement: a row or column repeats the previous one where its entry is false.
    int sy = -1;
    // Here the tables run over target positions. Width 2 at factor 1.5 gives 3 columns with
    // entries true, false, true, so the source columns used are 0, 0, 1.
    for (int ty = 0; ty < nh; ++ty) {
        if (rows[static_cast<std::size_t>(ty)] && sy + 1 < h) {
            ++sy;
        } else if (ty > 0) {
            // The finished row is copied whole, padding included. This also serves a true entry
            // that comes after the source rows have run out.
            std::memcpy(dstBits + static_cast<std::size_t>(ty) * target.m_nStride,
                        dstBits + static_cast<std::size_t>(ty - 1) * target.m_nStride,
                        static_cast<std::size_t>(target.m_nStride));
            continue;
        }
        const int row = std::max(sy, 0);
        int sx = -1;
        for (int tx = 0; tx < nw; ++tx) {
            if (columns[static_cast<std::size_t>(tx)] && sx + 1 < w) {
                ++sx;
            }
            copyPixel(std::max(sx, 0), row, tx, ty);
        }
    }
    return target.Detach();
}

// Expects 24-bit plain rows and a factor above 1, which Zoom has checked; the code handles three
// bytes per pixel throughout. A factor above 1 also keeps the marks from falling on the same
// position.
DibHandle CHImg::Enlarge(double factor, const image::ImageServices* services) const {
    const int w = m_bih.biWidth;
    const int h = m_bih.biHeight;
    const int nw = Scaled(factor, w);
    const int nh = Scaled(factor, h);
    CHImg target;
    if (nw <= 0 || nh <= 0 || !target.Attach(MakeDib(nw, nh, 24, &m_hDib, false))) {
        return {};
    }
    image::Progress progress(services, "正在对图象进行放大处理，请稍候...");
    const std::vector<int> columnMarks = MarkPositions(w, nw);
    const std::vector<int> rowMarks = MarkPositions(h, nh);
    const std::uint8_t* srcBits = m_hDib.Lock() + BitsOffset();
    std::uint8_t* dstBits = target.m_hDib.Lock() + target.BitsOffset();
    const std::size_t dstStride = static_cast<std::size_t>(target.m_nStride);

    // One source row spread over the target width: marked columns take the samples, the columns
    // between two samples are blended; a one-pixel-wide image repeats its sample.
    auto expandRow = [&](int sy, std::uint8_t* out) {
        const std::uint8_t* in = srcBits + static_cast<std::size_t>(sy) * m_nStride;
        if (w == 1) {
            for (int x = 0; x < nw; ++x) {
                std::memcpy(out + x * 3, in, 3);
            }
            return;
        }
        for (int i = 0; i < w; ++i) {
            const int at = columnMarks[static_cast<std::size_t>(i)];
            std::memcpy(out + static_cast<std::size_t>(at) * 3, in + static_cast<std::size_t>(i) * 3, 3);
            if (i + 1 < w) {
                const int next = columnMarks[static_cast<std::size_t>(i + 1)];
                // Pixels strictly between two samples; 0 when the marks are neighbours, and the
                // blend loop then does nothing.
                const int k = next - at - 1;
                for (int m = 0; m < k; ++m) {
                    for (int c = 0; c < 3; ++c) {
                        out[static_cast<std::size_t>(at + 1 + m) * 3 + c] =
                            InterpolateByte(in[i * 3 + c], in[(i + 1) * 3 + c], m, k);
                    }
                }
            }
        }
    };

    // A single row has no second row to blend towards, so it is widened once and repeated.
    if (h == 1) {
        expandRow(0, dstBits);
        for (int y = 1; y < nh; ++y) {
            std::memcpy(dstBits + y * dstStride, dstBits, dstStride);
        }
        return target.Detach();
    }
    for (int i = 0; i < h; ++i) {
        const int at = rowMarks[static_cast<std::size_t>(i)];
        // A row is widened before the gap below it is filled, because the blend needs both ends
        // finished; the lower end was widened in the previous pass.
        expandRow(i, dstBits + static_cast<std::size_t>(at) * dstStride);
        if (i > 0) {
            const int below = rowMarks[static_cast<std::size_t>(i - 1)];
            const int k = at - below - 1;
            const std::uint8_t* lower = dstBits + static_cast<std::size_t>(below) * dstStride;
            const std::uint8_t* upper = dstBits + static_cast<std::size_t>(at) * dstStride;
            for (int m = 0; m < k; ++m) {
                std::uint8_t* out = dstBits + static_cast<std::size_t>(below + 1 + m) * dstStride;
                for (int x = 0; x < nw * 3; ++x) {
                    // Blends rows that already have the target width. For 2 rows spread over 4 the
                    // marks are 0 and 3, and rows 1 and 2 lie one third and two thirds of the way
                    // up.
                    out[x] = InterpolateByte(lower[x], upper[x], m, k);
                }
            }
        }
        progress.SetPos(at * 100 / nh);
    }
    return target.Detach();
}
