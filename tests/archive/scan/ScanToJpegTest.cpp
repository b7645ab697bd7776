#include "archive/scan/ScanToJpeg.h"
#include "common/image/CHImg.h"
#include "common/image/JpegOptions.h"
#include "platform/scan/Scanner.h"
#include "tests/platform/ado/AdoTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

scan::Page RedPage(int width, int height) {
    scan::Page page;
    page.width = width;
    page.height = height;
    page.channels = 3;
    page.pixels.resize(static_cast<std::size_t>(width) * height * 3);
    for (std::size_t i = 0; i < page.pixels.size(); i += 3) {
        page.pixels[i] = 255;
    }
    return page;
}

TEST(ScanToJpeg, APageBecomesAWholeJpegFile) {
    adotest::TempDir dir;
    JpegOptions options;
    std::string error;
    const std::string path = dir.File("1.jpg");
    ASSERT_TRUE(archivescan::WritePageJpeg(RedPage(40, 30), path, options, error)) << error;
    EXPECT_FALSE(std::filesystem::exists(path + ".part"));
    CHImg image(path, 1, false);
    ASSERT_FALSE(image.IsEmpty());
    EXPECT_EQ(image.GetDisplayWidth(), 40);
    EXPECT_EQ(image.GetDisplayHeight(), 30);
    // The top left pixel stays red (rows are turned the right way up).
    DibHandle dib = CHImg::CopyHandle(image.GetDib());
    const std::uint32_t colour = image.GetPixelColor(dib.Lock(), 0, 29);
    EXPECT_GT((colour >> 16) & 0xFF, 200u);
    EXPECT_LT(colour & 0xFF, 60u);
}

TEST(ScanToJpeg, AFailedWriteLeavesNothingBehind) {
    adotest::TempDir dir;
    JpegOptions options;
    std::string error;
    const std::string path = dir.File("missing/1.jpg");
    EXPECT_FALSE(archivescan::WritePageJpeg(RedPage(4, 4), path, options, error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_FALSE(std::filesystem::exists(path + ".part"));
    scan::Page broken = RedPage(4, 4);
    broken.pixels.resize(5);
    EXPECT_FALSE(archivescan::WritePageJpeg(broken, dir.File("2.jpg"), options, error));
    EXPECT_FALSE(std::filesystem::exists(dir.File("2.jpg")));
}

} // namespace
