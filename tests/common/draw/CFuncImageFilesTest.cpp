/*
 * Checks the image helpers that work on files: thumbnails, reading a picture's size, and writing
 * bitmaps. Sources are generated into a temporary folder, passed through CFuncImage and read back
 * with CHImg or byte by byte. Failure is told in the return value, as 0 or false depending on the
 * helper, and the tests cover bad input next to the good.
 */
#include "common/draw/CFuncImage.h"

#include "common/image/CHImg.h"
#include "common/image/ImageFileType.h"

#include "../QtTestApp.h"
#include "../image/ImageTestSupport.h"

#include <gtest/gtest.h>

using namespace imagetest;

// These calls answer 0, the same value the thumbnail call gives for a failure.
TEST(ImageFiles, TheImageModuleIsAbsentSoItsWrappersAnswerZero) {
    EXPECT_EQ(CFuncImage::MakeDifRectImage("a", "b", "c", 1, 2), 0);
    EXPECT_EQ(CFuncImage::BMPToJPG("a.bmp"), 0);
    EXPECT_EQ(CFuncImage::HImgToCustomFormatFile("a", "b"), 0);
}

// The smaller of the two ratios sets the scale, so the shape is kept: 100 / 400 = 0.25 against 100
// / 200 = 0.5 gives 100 x 50. The box is a limit, not the size of the result.
TEST(ImageFiles, ThumbnailFitsThePictureIntoTheBox) {
    EnsureQtApp();
    TempFolder folder;
    const std::string source = folder.File("wide.png");
    Pattern(400, 200).save(QString::fromStdString(source));
    const std::string target = folder.File("thumb.jpg");
    ASSERT_EQ(CFuncImage::MakeThumbnailImage(source.c_str(), target.c_str(), 100, 100, JpegOptions()), 1);
    CHImg thumb(target, image::kTypeJpeg, nullptr);
    EXPECT_EQ(thumb.GetDisplayWidth(), 100);
    EXPECT_EQ(thumb.GetDisplayHeight(), 50);
    EXPECT_EQ(
        CFuncImage::MakeThumbnailImage(folder.File("missing.png").c_str(), target.c_str(), 100, 100, JpegOptions()), 0);
    // The target's folder is not created on the way; a path into a missing folder fails.
    EXPECT_EQ(
        CFuncImage::MakeThumbnailImage(source.c_str(), folder.File("no/dir/t.jpg").c_str(), 100, 100, JpegOptions()),
        0);
}

TEST(ImageFiles, ImageInfoComesFromTheFrameHeader) {
    EnsureQtApp();
    TempFolder folder;
    const std::string jpeg = folder.File("p.jpg");
    Pattern(640, 480).save(QString::fromStdString(jpeg), "JPG");
    // Neither -1 nor any earlier result is a possible size here, so an untouched output can be
    // told from a written one.
    int w = -1;
    int h = -1;
    EXPECT_FALSE(CFuncImage::GetImageInfo(folder.File("missing.jpg"), &w, &h));
    EXPECT_EQ(w, -1) << "untouched";
    ASSERT_TRUE(CFuncImage::GetImageInfo(jpeg, &w, &h));
    EXPECT_EQ(w, 640);
    EXPECT_EQ(h, 480);
    const std::string text = folder.File("t.txt");
    WriteFile(text, "not a picture");
    // The result is true for a file that holds no picture; only the size of 0 x 0 tells. A caller
    // has to test both.
    ASSERT_TRUE(CFuncImage::GetImageInfo(text, &w, &h));
    EXPECT_EQ(w, 0);
    EXPECT_EQ(h, 0);
}

TEST(ImageFiles, BitmapFilesAtEachDepth) {
    EnsureQtApp();
    TempFolder folder;
    QImage picture(3, 2, QImage::Format_RGB32);
    picture.fill(qRgb(255, 0, 0));
    picture.setPixel(1, 1, qRgb(255, 255, 255));
    const std::string path = folder.File("b.bmp");
    ASSERT_TRUE(CFuncImage::HBITMAPToBmp(gdi::Bitmap(picture), path, 24));
    const Bytes file = ReadFile(path);
    // At 24 bits a row of 3 pixels takes 9 bytes, padded to 12. Two rows make 24, and with headers
    // of 14 + 40 = 54 bytes the file has 78.
    ASSERT_EQ(file.size(), 78u);
    EXPECT_EQ(file.substr(0, 2), "BM");
    EXPECT_EQ(Le32(file, 2), 78u);
    // Offset 2 of a bitmap file holds its size, and offset 10 the place where the pixels begin.
    EXPECT_EQ(Le32(file, 10), 54u);
    for (int bits : {1, 4, 8, 16, 24, 32}) {
        const std::string p = folder.File("d" + std::to_string(bits) + ".bmp");
        ASSERT_TRUE(CFuncImage::HBITMAPToBmp(gdi::Bitmap(picture), p, bits)) << bits;
        CHImg back(p, image::kTypeBmp, nullptr);
        ASSERT_FALSE(back.IsEmpty()) << bits;
        const auto pixels = Pixels(back.GetDib());
        // Index 4 is the white pixel at (1, 1), as 1 * 3 + 1 = 4. With 16 bits a channel keeps
        // five of them: 255 becomes 31, and 31 * 8 = 248 = 0xF8.
        EXPECT_EQ(pixels[4], bits == 16 ? 0xF8F8F8u : 0xFFFFFFu) << bits;
        // One bit leaves two colours, so red is not checked there. At the other depths only the
        // top five bits of red are compared, which 16 bits can still hold.
        if (bits > 1) {
            EXPECT_EQ(pixels[0] & 0xF80000u, 0xF80000u) << bits;
        }
    }
    EXPECT_FALSE(CFuncImage::HBITMAPToBmp(gdi::Bitmap(picture), path, 7));
    EXPECT_EQ(CFuncImage::CaptureDeskScreen(folder.File("screen.bmp")), 0);
}
