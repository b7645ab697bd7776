// The JPEG writer with its options, and what the file writers refuse.
#include "common/image/CHImg.h"
#include "common/image/ImageFileType.h"
#include "common/image/ImageServices.h"
#include "common/image/codecs/CHImgJpeg.h"

#include "ImageTestSupport.h"

#include <gtest/gtest.h>
#include <jpeglib.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <filesystem>
#include <iterator>

using namespace imagetest;

namespace {

// What a JPEG file's header says, through libjpeg itself.
struct JpegFacts {
    int components = 0;
    int lumaH = 0;
    int lumaV = 0;
    int chromaH = 0;
    int density = 0;
    int xDensity = 0;
    bool progressive = false;
    std::vector<int> lumaTable;
};

// Only the header is read and no pixel is decoded, so the answers come from the markers libjpeg
// has parsed. Its standard error manager ends the process on a fatal error, so bytes that are no
// JPEG stop the whole test run instead of failing one check.
JpegFacts Facts(const Bytes& file) {
    JpegFacts f;
    jpeg_decompress_struct cinfo{};
    jpeg_error_mgr err{};
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_decompress(&cinfo);
    // libjpeg reads straight from this memory without copying it, so the bytes must outlive the
    // decompressor.
    jpeg_mem_src(&cinfo, U8(file), static_cast<unsigned long>(file.size()));
    jpeg_read_header(&cinfo, TRUE);
    f.components = cinfo.num_components;
    f.lumaH = cinfo.comp_info[0].h_samp_factor;
    f.lumaV = cinfo.comp_info[0].v_samp_factor;
    // A grey file has a single component and no entry for chroma; 0 then stands for "none".
    f.chromaH = cinfo.num_components > 1 ? cinfo.comp_info[1].h_samp_factor : 0;
    f.density = cinfo.density_unit;
    f.xDensity = cinfo.X_density;
    f.progressive = cinfo.progressive_mode != 0;
    // Slot 0 is where libjpeg's defaults put the luminance table. The values are copied out here
    // because destroying the decompressor frees them; without a table in the slot the vector stays
    // empty.
    if (cinfo.quant_tbl_ptrs[0]) {
        for (int i = 0; i < DCTSIZE2; ++i) {
            f.lumaTable.push_back(cinfo.quant_tbl_ptrs[0]->quantval[i]);
        }
    }
    jpeg_destroy_decompress(&cinfo);
    return f;
}

// The luminance table libjpeg makes for a quality.
std::vector<int> StandardLumaTable(int quality) {
    // No destination is set and no compression is started: the tables exist as soon as the
    // defaults and the quality are set.
    jpeg_compress_struct cinfo{};
    jpeg_error_mgr err{};
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_compress(&cinfo);
    // The colour space and component count must be known before jpeg_set_defaults, which derives
    // its settings from them.
    cinfo.in_color_space = JCS_RGB;
    cinfo.input_components = 3;
    jpeg_set_defaults(&cinfo);
    // This has to follow jpeg_set_defaults, which puts in tables of its own default quality. TRUE
    // holds the entries to 1..255, the range of baseline JPEG.
    jpeg_set_quality(&cinfo, quality, TRUE);
    std::vector<int> t;
    for (int i = 0; i < DCTSIZE2; ++i) {
        t.push_back(cinfo.quant_tbl_ptrs[0]->quantval[i]);
    }
    jpeg_destroy_compress(&cinfo);
    return t;
}

} // namespace

TEST(SaveJpeg, WritesByColourKindAndOptions) {
    EnsureQtApp();
    TempFolder folder;
    std::vector<std::uint32_t> colours = {0xFF0000, 0x00FF00, 0x0000FF};
    // One picture with the options to save it by and what the file and the handle must show
    // afterwards.
    struct Case {
        const char* name;
        DibHandle dib;
        // 1 must give luma factors of 2 by 2 against chroma 1, so colour is stored at half the
        // resolution each way; 0 must give 1 by 1.
        int sampling;
        int progressive;
        int components;
        int lumaFactor;
        // The depth of the handle after saving: 32-bit pixels and 8-bit colours end as 24 bits,
        // while the grey ramp stays at 8.
        int resultBits;
    };
    // 33 by 21 is no multiple of 8 or 16, so the last blocks across and down are only partly
    // filled. A 24-bit line is 99 bytes of pixels, padded to 100 in the bitmap. The grey ramp
    // reaches 32 * 7 = 224, which still fits an 8-bit index.
    Case cases[] = {
        {"32 bits", MakeDib(33, 21, 32, [](int x, int y) { return static_cast<std::uint32_t>(x * 0x070503 + y); }), 1,
         0, 3, 2, 24},
        {"24 bits 4:2:2 choice",
         MakeDib(33, 21, 24, [](int x, int) { return static_cast<std::uint32_t>(x * 0x070503); }), 0, 0, 3, 1, 24},
        {"grey ramp", MakeDib(33, 21, 8, [](int x, int) { return static_cast<std::uint32_t>(x * 7); }), 1, 0, 1, 1, 8},
        {"8-bit colours",
         MakeDib(
             33, 21, 8, [](int x, int) { return static_cast<std::uint32_t>(x % 3); }, colours),
         1, 1, 3, 2, 24},
    };
    // The cases are not const because SaveJpeg changes the handle it is given: the 32-bit case
    // holds a 24-bit picture after the call.
    for (Case& c : cases) {
        JpegOptions options;
        options.sampling = c.sampling;
        options.progressive = c.progressive;
        CHImg writer;
        const std::string path = folder.File(std::string(c.name) + ".jpg");
        ASSERT_TRUE(writer.SaveJpeg(c.dib, path, options, false, nullptr)) << c.name;
        EXPECT_EQ(CHImg::CHImgCopy(CHImg::CopyHandle(c.dib))->GetBitCount(), c.resultBits)
            << c.name << ": the handle names what was written";
        const JpegFacts f = Facts(ReadFile(path));
        EXPECT_EQ(f.components, c.components) << c.name;
        EXPECT_EQ(f.lumaH, c.lumaFactor) << c.name;
        EXPECT_EQ(f.lumaV, c.lumaFactor) << c.name;
        if (c.components == 3) {
            EXPECT_EQ(f.chromaH, 1) << c.name;
        }
        EXPECT_EQ(f.progressive, c.progressive != 0) << c.name;
        EXPECT_EQ(f.density, 1) << c.name;
        // Density unit 1 means dots per inch. 3937 * 0.0254 is 99.9998, so the writer has to
        // round; cutting the fraction off would give 99.
        EXPECT_EQ(f.xDensity, 100) << c.name << ": 3937 pixels per metre";
        // The options leave the quality at its default, which this pins to 90.
        EXPECT_EQ(f.lumaTable, StandardLumaTable(90)) << c.name;
        CHImg back(path, image::kTypeJpeg, nullptr);
        EXPECT_EQ(back.GetDisplayWidth(), 33) << c.name;
    }
}

TEST(SaveJpeg, RefusesWhatItCannotCompressAndWhereItCannotWrite) {
    TempFolder folder;
    ui::MessageBoxSeam seam;
    JpegOptions options;
    // One and four bits are refused with a message box, whereas the failures to write further down
    // are read from GetLastError.
    for (int bits : {1, 4}) {
        DibHandle dib = MakeDib(4, 4, bits, [](int, int) { return 1; }, {0xFF0000, 0x00FF00});
        CHImg writer;
        EXPECT_FALSE(writer.SaveJpeg(dib, folder.File("x.jpg"), options, false, nullptr));
        EXPECT_EQ(seam.Last().text, "不能对此格式的图象进行 JPEG 压缩处理！");
        EXPECT_EQ(seam.Last().title, "图象压缩");
    }
    DibHandle dib = MakeDib(4, 4, 24, [](int, int) { return 0; });
    CHImg writer;
    const std::string missingFolder = folder.File("no/such/folder/x.jpg");
    EXPECT_FALSE(writer.SaveJpeg(dib, missingFolder, options, false, nullptr));
    EXPECT_EQ(writer.GetLastError(), "不能写入图象文件！\n" + missingFolder);
    // An empty name gives the path of the folder itself, which exists but cannot be written as a
    // file.
    EXPECT_FALSE(writer.SaveJpeg(dib, folder.File(""), options, false, nullptr)) << "a folder is no file";
    EXPECT_FALSE(std::filesystem::exists(missingFolder));
    // Covers all four refusals at once: no x.jpg, no part of the missing folder path and no
    // temporary file may remain.
    EXPECT_TRUE(std::filesystem::is_empty(folder.File("")));
}

TEST(SaveJpeg, StreamsIntoTheFileAndAFailedWriteKeepsTheOldFile) {
    TempFolder folder;
    // A fixed seed makes the noise the same on every run. The lambda holds the seed by reference,
    // so the second picture goes on from where the first stopped and differs from it.
    std::uint32_t seed = 2463534242u;
    auto noise = [&seed](int, int) {
        seed ^= seed << 13, seed ^= seed >> 17, seed ^= seed << 5;
        return seed & 0xFFFFFF;
    };
    DibHandle page = MakeDib(600, 400, 24, noise);
    std::string expected;
    std::string reason;
    ASSERT_TRUE(CHImgJpeg::Encode(page, JpegOptions{}, expected, reason)) << reason;
    // Noise hardly compresses, which makes the file longer than 131072 bytes. That is also above
    // the limit of 102400 bytes set below, so a picture of this kind runs into the limit midway.
    ASSERT_GT(expected.size(), 2u * 64 * 1024) << "several pieces of the encoder's output";
    const std::string path = folder.File("page.jpg");
    CHImg writer;
    JpegOptions options;
    ASSERT_TRUE(writer.SaveJpeg(page, path, options, false, nullptr)) << writer.GetLastError();
    EXPECT_EQ(ReadFile(path), expected);

    // The disk fills up after the first piece: the old file stays whole and nothing is left beside it.
    DibHandle other = MakeDib(600, 400, 24, noise);
    rlimit before{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &before), 0);
    // Crossing the file size limit raises SIGXFSZ, which ends the process by default. With the
    // signal ignored the write call fails instead, as it would on a full disk.
    const auto oldSignal = std::signal(SIGXFSZ, SIG_IGN);
    // Only the soft limit is lowered. An unprivileged process could not raise the hard limit
    // again, and the old limit has to come back.
    rlimit full = before;
    full.rlim_cur = 100 * 1024;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &full), 0);
    // The result is kept and checked only after the limit and the signal handler are restored, so
    // that nothing else in the process, the test's own reports included, runs under them.
    const bool written = writer.SaveJpeg(other, path, options, false, nullptr);
    ::setrlimit(RLIMIT_FSIZE, &before);
    std::signal(SIGXFSZ, oldSignal);
    EXPECT_FALSE(written);
    EXPECT_EQ(writer.GetLastError(), "不能写入图象文件！\n" + path);
    EXPECT_EQ(ReadFile(path), expected);
    // The one entry is page.jpg itself; a temporary file left by the failed save would make it
    // two.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.File("")), {}), 1);
}

TEST(SaveJpeg, AsksForTheOptionsOnlyWhenAllowedWantedAndInteractive) {
    TempFolder folder;
    int asked = 0;
    image::ImageServices windows;
    // The prompt edits the caller's options in place, and its second argument tells SaveJpeg to
    // clear showDialog.
    windows.jpegOptionsPrompt = [&](JpegOptions& o, bool& doNotShowAgain) {
        ++asked;
        o.quality = 40;
        doNotShowAgain = true;
        return true;
    };
    JpegOptions options;
    options.showDialog = 1;
    DibHandle dib = MakeDib(8, 8, 24, [](int, int) { return 0x808080; });
    CHImg writer;
    // Null services mean there is nobody to ask: the picture is saved with the options as they
    // stand, even though the dialog is both allowed and wanted.
    ASSERT_TRUE(writer.SaveJpeg(dib, folder.File("a.jpg"), options, true, nullptr));
    EXPECT_EQ(asked, 0);
    ASSERT_TRUE(writer.SaveJpeg(dib, folder.File("b.jpg"), options, true, &windows));
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(options.quality, 40);
    EXPECT_EQ(options.showDialog, 0) << "not shown again";
    // The answer must already count for the save that asked, not just for the next one.
    EXPECT_EQ(Facts(ReadFile(folder.File("b.jpg"))).lumaTable, StandardLumaTable(40));
    windows.jpegOptionsPrompt = [](JpegOptions&, bool&) { return false; };
    // The answer before cleared this flag, so it is set again to have the cancelling prompt asked.
    options.showDialog = 1;
    EXPECT_FALSE(writer.SaveJpeg(dib, folder.File("c.jpg"), options, true, &windows)) << "cancelled";
    EXPECT_EQ(options.quality, 40);
    // Services without a prompt differ from null services: here the dialog is due but cannot be
    // shown, and the save fails.
    const image::ImageServices none;
    options.showDialog = 1;
    EXPECT_FALSE(writer.SaveJpeg(dib, folder.File("d.jpg"), options, true, &none)) << "no dialog counts as cancelled";
}

TEST(SaveFile, RefusalsComeBeforeAnyCodec) {
    TempFolder folder;
    ui::MessageBoxSeam seam;
    auto img32 = CHImg::CHImgCopy(MakeDib(4, 4, 32, [](int, int) { return 0; }));
    auto img24 = CHImg::CHImgCopy(MakeDib(4, 4, 24, [](int, int) { return 0; }));
    // An icon entry has one byte for the width and reaches 256 at most, so 300 pixels do not fit
    // although the depth is 8 bits.
    auto big8 = CHImg::CHImgCopy(MakeDib(300, 2, 8, [](int, int) { return 0; }));
    const std::string readOnly = folder.File("ro.bmp");
    WriteFile(readOnly, "old");
    ::chmod(readOnly.c_str(), 0444);
    // Each row must be refused with exactly one message box holding this text.
    struct Case {
        CHImg* img;
        std::string path;
        int type;
        const char* message;
    };
    const Case cases[] = {
        {img24.get(), readOnly, image::kTypeBmp, "不能覆盖只读属性的图象文件，\n\n请更换名称或位置另存图象！"},
        {img32.get(), folder.File("a.tif"), image::kTypeTiff, "32位图象不能以此格式保存！"},
        {img24.get(), folder.File("a.gif"), image::kTypeGif, "请先转换成调色板图象！\n"},
        {img24.get(), folder.File("a.xyz"), image::kTypeOther, "不支持该文件格式！\n"},
        {img24.get(), folder.File("a.ico"), image::kTypeIco, "当前图象不能保存为ICON文件！"},
        {big8.get(), folder.File("b.ico"), image::kTypeIco, "当前图象不能保存为ICON文件！"},
    };
    for (const Case& c : cases) {
        seam.Clear();
        EXPECT_FALSE(c.img->SaveFile(c.path, c.type, JpegOptions(), nullptr)) << c.message;
        ASSERT_EQ(seam.Shown().size(), 1u) << c.message;
        EXPECT_EQ(seam.Last().text, c.message);
    }
    EXPECT_EQ(ReadFile(readOnly), "old");
    EXPECT_FALSE(std::filesystem::exists(folder.File("a.tif")));
    // 32 bits are refused for TIFF above but not in general: BMP and JPEG take the same picture.
    EXPECT_TRUE(img32->SaveFile(folder.File("a.bmp"), image::kTypeBmp, JpegOptions(), nullptr));
    EXPECT_TRUE(img32->SaveFile(folder.File("a.jpg"), image::kTypeJpeg, JpegOptions(), nullptr));
    // A JPEG that cannot be written says so in the writer's own words.
    seam.Clear();
    EXPECT_FALSE(img24->SaveFile(folder.File("none/a.jpg"), image::kTypeJpeg, JpegOptions(), nullptr));
    ASSERT_EQ(seam.Shown().size(), 1u);
    // rfind from position 0 compares the start only, so whatever follows the writer's words is
    // left open.
    EXPECT_EQ(seam.Last().text.rfind("Error storing JPEG file\n不能写入图象文件！", 0), 0u) << seam.Last().text;
    EXPECT_EQ(seam.Last().Buttons(), ui::MB_OK);
    // PCX and TGA hold true colour only: a picture of a colour table goes as its 24-bit copy, without a word.
    seam.Clear();
    auto pal = CHImg::CHImgCopy(MakeDib(4, 4, 8, [](int, int) { return 0; }));
    EXPECT_TRUE(pal->SaveFile(folder.File("a.pcx"), image::kTypePcx, JpegOptions(), nullptr));
    EXPECT_TRUE(pal->SaveFile(folder.File("a.tga"), image::kTypeTga, JpegOptions(), nullptr));
    EXPECT_TRUE(seam.Shown().empty());
}
