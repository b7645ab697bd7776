// An A4 page at 300 dpi through our JPEG reader and writer against bare libjpeg-turbo with the same
// settings (in memory, and CHImg::SaveJpeg into a file against libjpeg's own file destination), our BMP reader
// against a bare reader doing the same work (the headers read and checked, a picture made and the pixels copied into
// it: a 24-bit BMP is the picture's own layout, so there is nothing to decode), and our GIF reader against Qt's on the
// same file, in the same run, each pair in turns; prints the ratios.
#include "bench/BenchSetup.h"
#include "bench/BenchTiming.h"
#include "common/image/CHImg.h"
#include "common/image/DibPaint.h"
#include "common/image/codecs/CHImgBmp.h"
#include "common/image/codecs/CHImgGif.h"
#include "common/image/codecs/CHImgJpeg.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <benchmark/benchmark.h>
#include <jpeglib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kA4Width = 2480;
constexpr int kA4Height = 3508;

// A scanned page: paper with noise, dark lines of text and a grey photo area.
const DibHandle& Page() {
    static const DibHandle page = [] {
        QImage img(kA4Width, kA4Height, QImage::Format_RGB32);
        std::uint32_t x = 2463534242u;
        for (int y = 0; y < kA4Height; ++y) {
            auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
            for (int i = 0; i < kA4Width; ++i) {
                x ^= x << 13, x ^= x >> 17, x ^= x << 5;
                int v = 235 + static_cast<int>(x % 16);
                if ((y / 40) % 2 == 0 && y % 40 < 18 && (i / 14) % 3 != 0) {
                    v = 30 + static_cast<int>(x % 40);
                }
                if (y > 2200 && y < 3100 && i > 300 && i < 1400) {
                    v = (i + y) % 256;
                }
                line[i] = qRgb(v, v - (v > 10 ? 5 : 0), v);
            }
        }
        return image::QImageToDib(img);
    }();
    return page;
}

const std::string& PageJpeg() {
    static const std::string bytes = [] {
        std::string out;
        std::string reason;
        CHImgJpeg::Encode(Page(), JpegOptions{}, out, reason);
        return out;
    }();
    return bytes;
}

// A palette picture for the GIF reader.
const std::string& PageGif() {
    static const std::string bytes = [] {
        CHImg img;
        bench::Require(img.Create(kA4Width, kA4Height / 2, 8, nullptr));
        auto* p = const_cast<std::uint8_t*>(img.GetDib().Lock());
        std::uint8_t* bits = FindDIBBits(p);
        for (int y = 0; y < kA4Height / 2; ++y) {
            for (int i = 0; i < kA4Width; ++i) {
                bits[static_cast<std::size_t>(y) * img.GetStride() + i] =
                    static_cast<std::uint8_t>((y / 40) % 2 == 0 && (i / 14) % 3 != 0 ? 20 : 240 + (i * y) % 7);
            }
        }
        std::string out;
        CHImgGif::Encode(img.GetDib(), out);
        return out;
    }();
    return bytes;
}

const std::string& PageBmp() {
    static const std::string bytes = [] {
        std::string out;
        CHImgBmp::Encode(Page(), out);
        return out;
    }();
    return bytes;
}

// The bare decoder: the same colour order and rows bottom-up, as the image class wants them.
std::vector<std::uint8_t> BareDecode(const std::string& jpeg) {
    jpeg_decompress_struct cinfo{};
    jpeg_error_mgr err{};
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, reinterpret_cast<const unsigned char*>(jpeg.data()), static_cast<unsigned long>(jpeg.size()));
    jpeg_read_header(&cinfo, TRUE);
    cinfo.out_color_space = JCS_EXT_BGR;
    jpeg_start_decompress(&cinfo);
    const std::size_t stride = (cinfo.output_width * 3 + 3) & ~3u;
    std::vector<std::uint8_t> rows(stride * cinfo.output_height);
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW row = rows.data() + (cinfo.output_height - 1 - cinfo.output_scanline) * stride;
        jpeg_read_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return rows;
}

// The bare encoder with the writer's settings: quality 90, luminance sampled 2 x 2, 100 dots per inch,
// into the destination that `destination` sets on the compressor.
template <typename SetDestination>
void BareCompress(const DibHandle& dib, SetDestination&& destination) {
    const std::uint8_t* p = dib.Lock();
    const BITMAPINFOHEADER h = image::ReadInfoHeader(p);
    const std::uint8_t* bits = FindDIBBits(p);
    const std::size_t stride = static_cast<std::size_t>(image::DibStride(h.biWidth, 24));
    jpeg_compress_struct cinfo{};
    jpeg_error_mgr err{};
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_compress(&cinfo);
    destination(cinfo);
    cinfo.image_width = static_cast<JDIMENSION>(h.biWidth);
    cinfo.image_height = static_cast<JDIMENSION>(h.biHeight);
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_EXT_BGR;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, 90, TRUE);
    cinfo.density_unit = 1;
    cinfo.X_density = cinfo.Y_density = 100;
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        auto row =
            const_cast<JSAMPROW>(bits + (static_cast<std::size_t>(h.biHeight) - 1 - cinfo.next_scanline) * stride);
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
}

// The bare encoder into memory; the size of the JPEG.
std::size_t BareEncode(const DibHandle& dib) {
    unsigned char* buffer = nullptr;
    unsigned long length = 0;
    BareCompress(dib, [&](jpeg_compress_struct& cinfo) { jpeg_mem_dest(&cinfo, &buffer, &length); });
    std::free(buffer);
    return length;
}

// Where the JPEG files of the file benchmarks go; removed at the end.
const std::string& Folder() {
    static const std::string folder = [] {
        char pattern[] = "/tmp/velm-bench-codecs-XXXXXX";
        return std::string(::mkdtemp(pattern));
    }();
    return folder;
}

// The bare encoder into a file through libjpeg's own stdio destination.
void BareSaveJpeg(const DibHandle& dib, const std::string& path) {
    std::FILE* out = std::fopen(path.c_str(), "wb");
    BareCompress(dib, [&](jpeg_compress_struct& cinfo) { jpeg_stdio_dest(&cinfo, out); });
    std::fclose(out);
}

std::string FileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool OurSaveJpeg(const std::string& path) {
    static DibHandle page = Page(); // a 24-bit page: SaveJpeg leaves the handle as it is
    JpegOptions options;
    return CHImg().SaveJpeg(page, path, options, false, nullptr);
}

// The least any reader of an uncompressed BMP does: the two headers read and the pixels' place and size checked
// against the bytes, a picture of the information header and the pixels made, both copied into it.
struct BarePicture {
    std::unique_ptr<std::uint8_t[]> bytes;
    std::size_t size = 0;
};
BarePicture BareBmp(const std::string& file) {
    const auto* data = reinterpret_cast<const std::uint8_t*>(file.data());
    const auto le32 = [data](std::size_t at) {
        return static_cast<std::uint32_t>(data[at]) | static_cast<std::uint32_t>(data[at + 1]) << 8 |
               static_cast<std::uint32_t>(data[at + 2]) << 16 | static_cast<std::uint32_t>(data[at + 3]) << 24;
    };
    constexpr std::size_t kFileHeader = 14;
    constexpr std::size_t kInfoHeader = 40;
    if (file.size() < kFileHeader + kInfoHeader || data[0] != 'B' || data[1] != 'M') {
        return {};
    }
    const std::size_t pixelsAt = le32(10);
    const auto width = static_cast<std::int32_t>(le32(kFileHeader + 4));
    const auto height = static_cast<std::int32_t>(le32(kFileHeader + 8));
    const std::size_t bits = data[kFileHeader + 14];
    const std::size_t stride = ((static_cast<std::size_t>(width) * bits + 31) / 32) * 4;
    const std::size_t pixels = stride * static_cast<std::size_t>(height < 0 ? -height : height);
    if (width <= 0 || bits != 24 || pixelsAt > file.size() || pixels > file.size() - pixelsAt) {
        return {};
    }
    BarePicture picture{std::unique_ptr<std::uint8_t[]>(new std::uint8_t[kInfoHeader + pixels]), kInfoHeader + pixels};
    std::memcpy(picture.bytes.get(), data + kFileHeader, kInfoHeader);
    std::memcpy(picture.bytes.get() + kInfoHeader, data + pixelsAt, pixels);
    return picture;
}

QImage QtRead(const std::string& bytes, const char* format) {
    QByteArray data = QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size()));
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    return QImageReader(&buffer, format).read();
}

DibHandle OurJpeg() {
    std::string reason;
    return CHImgJpeg::ReadMemory(reinterpret_cast<const std::uint8_t*>(PageJpeg().data()), PageJpeg().size(), reason);
}

std::size_t OurEncode() {
    std::string out;
    std::string reason;
    CHImgJpeg::Encode(Page(), JpegOptions{}, out, reason);
    return out.size();
}

DibHandle OurBmp() {
    std::string reason;
    return CHImgBmp::ReadBytes(reinterpret_cast<const std::uint8_t*>(PageBmp().data()), PageBmp().size(), reason);
}

DibHandle OurGif() {
    std::string reason;
    return CHImgGif::ReadBytes(reinterpret_cast<const std::uint8_t*>(PageGif().data()), PageGif().size(), reason);
}

void BM_OurJpegDecode(benchmark::State& state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(OurJpeg());
    }
}
void BM_BareJpegDecode(benchmark::State& state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(BareDecode(PageJpeg()));
    }
}
void BM_OurJpegEncode(benchmark::State& state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(OurEncode());
    }
}
void BM_BareJpegEncode(benchmark::State& state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(BareEncode(Page()));
    }
}
void BM_OurSaveJpegFile(benchmark::State& state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(OurSaveJpeg(Folder() + "/ours.jpg"));
    }
}
void BM_BareJpegFile(benchmark::State& state) {
    for (auto _ : state) {
        BareSaveJpeg(Page(), Folder() + "/bare.jpg");
    }
}
void BM_OurBmpDecode(benchmark::State& state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(OurBmp());
    }
}
void BM_BareBmpRead(benchmark::State& state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(BareBmp(PageBmp()));
    }
}
void BM_OurGifDecode(benchmark::State& state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(OurGif());
    }
}
void BM_QtGifDecode(benchmark::State& state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(QtRead(PageGif(), "gif"));
    }
}

BENCHMARK(BM_OurJpegDecode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareJpegDecode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OurJpegEncode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareJpegEncode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OurSaveJpegFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareJpegFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OurBmpDecode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareBmpRead)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OurGifDecode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QtGifDecode)->Unit(benchmark::kMillisecond);

// Each side warmed once, then the best of five runs of each in turns, so that on a shared machine both meet the
// same load.
template <class Ours, class Theirs>
void Ratio(const char* what, Ours ours, Theirs theirs, double limit) {
    ours();
    theirs();
    const auto [oursMs, theirsMs] =
        bench::BestInTurns([&] { return bench::Milliseconds(ours); }, [&] { return bench::Milliseconds(theirs); }, 5);
    std::printf("%s: ours %.1f ms, anchor %.1f ms, ratio %.2fx (at most %.1fx): %s\n", what, oursMs, theirsMs,
                oursMs / theirsMs, limit, oursMs / theirsMs <= limit ? "met" : "MISSED");
}

} // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    // The files are made once, before any timing.
    Page();
    PageJpeg();
    PageBmp();
    PageGif();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    Ratio(
        "JPEG decode, A4 at 300 dpi", [] { OurJpeg(); }, [] { BareDecode(PageJpeg()); }, 1.2);
    const DibHandle ours = OurJpeg();
    const std::vector<std::uint8_t> bare = BareDecode(PageJpeg());
    const bool same = bare.size() == ours.Size() - 40 && std::equal(bare.begin(), bare.end(), FindDIBBits(ours.Lock()));
    std::printf("JPEG decode gives the same pixels as the bare decoder: %s\n", same ? "yes" : "NO");
    Ratio(
        "JPEG encode, A4 at 300 dpi", [] { OurEncode(); }, [] { BareEncode(Page()); }, 1.2);
    const std::string ourFile = Folder() + "/ours.jpg";
    const std::string bareFile = Folder() + "/bare.jpg";
    Ratio(
        "SaveJpeg into a file, A4 at 300 dpi", [&] { OurSaveJpeg(ourFile); }, [&] { BareSaveJpeg(Page(), bareFile); },
        1.2);
    std::printf("SaveJpeg writes the bytes of the bare encoder: %s\n",
                FileBytes(ourFile) == FileBytes(bareFile) ? "yes" : "NO");
    Ratio(
        "BMP read vs a bare reader copying the pixels", [] { benchmark::DoNotOptimize(OurBmp()); },
        [] { benchmark::DoNotOptimize(BareBmp(PageBmp())); }, 1.5);
    const DibHandle ourBmp = OurBmp();
    const BarePicture bareBmp = BareBmp(PageBmp());
    std::printf("BMP read gives the same pixels as the bare reader: %s\n",
                bareBmp.size > 40 && ourBmp.Size() == bareBmp.size &&
                        std::equal(bareBmp.bytes.get() + 40, bareBmp.bytes.get() + bareBmp.size, ourBmp.Lock() + 40)
                    ? "yes"
                    : "NO");
    Ratio(
        "GIF decode vs QImageReader", [] { OurGif(); }, [] { QtRead(PageGif(), "gif"); }, 1.5);
    benchmark::Shutdown();
    std::error_code ec;
    std::filesystem::remove_all(Folder(), ec);
    return 0;
}
