#include "archive/scan/ScanToJpeg.h"
#include "common/image/CHImg.h"
#include "common/image/JpegOptions.h"
#include "platform/scan/Scanner.h"
#include "tests/platform/ado/AdoTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

scan::Page RedPage(int width, int height) {
    scan::Page page;
    page.width = width;
    page.height = height;
    page.channels = 3;
    page.pixels.assign(static_cast<std::size_t>(width) * height * 3, 0); // the buffer leaves new bytes as they come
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
    // Nothing is left beside the page.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.File("")), {}), 1);
    CHImg image(path, 1, nullptr);
    ASSERT_FALSE(image.IsEmpty());
    EXPECT_EQ(image.GetDisplayWidth(), 40);
    EXPECT_EQ(image.GetDisplayHeight(), 30);
    // The top left pixel stays red (rows are turned the right way up).
    DibHandle dib = CHImg::CopyHandle(image.GetDib());
    const std::uint32_t colour = image.GetPixelColor(dib.Lock(), 0, 29);
    EXPECT_GT((colour >> 16) & 0xFF, 200u);
    EXPECT_LT(colour & 0xFF, 60u);
}

// A page whose upper half has one colour and lower half another.
scan::Page TwoHalves(int channels, std::vector<std::uint8_t> top, std::vector<std::uint8_t> bottom) {
    scan::Page page;
    page.width = 24;
    page.height = 32;
    page.channels = channels;
    for (int y = 0; y < page.height; ++y) {
        for (int x = 0; x < page.width; ++x) {
            const auto& sample = y < page.height / 2 ? top : bottom;
            page.pixels.insert(page.pixels.end(), sample.begin(), sample.end());
        }
    }
    return page;
}

// The number of components in the file's frame header.
int FrameComponents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    const std::vector<unsigned char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    for (std::size_t i = 0; i + 9 < bytes.size(); ++i) {
        if (bytes[i] == 0xFF && bytes[i + 1] == 0xC0) {
            return bytes[i + 9];
        }
    }
    return 0;
}

TEST(ScanToJpeg, RowsKeepTheirPlaceAndColours) {
    struct Case {
        int channels;
        std::vector<std::uint8_t> top, bottom;
        std::uint32_t topColour, bottomColour; // as 0xRRGGBB
    };
    const Case cases[] = {
        {3, {255, 0, 0}, {0, 0, 255}, 0xFF0000, 0x0000FF},
        {3, {0, 200, 0}, {250, 250, 0}, 0x00C800, 0xFAFA00},
        {1, {255}, {0}, 0xFFFFFF, 0x000000},
    };
    adotest::TempDir dir;
    JpegOptions options;
    for (const Case& c : cases) {
        const std::string path = dir.File("page.jpg");
        std::string error;
        ASSERT_TRUE(archivescan::WritePageJpeg(TwoHalves(c.channels, c.top, c.bottom), path, options, error)) << error;
        // Grey pages are written as colour files, as every page file is.
        EXPECT_EQ(FrameComponents(path), 3);
        CHImg image(path, 1, nullptr);
        ASSERT_FALSE(image.IsEmpty());
        DibHandle dib = CHImg::CopyHandle(image.GetDib());
        // Pixels are addressed from the lowest row.
        for (auto [y, expected] : {std::pair{31, c.topColour}, std::pair{0, c.bottomColour}}) {
            const std::uint32_t colour = image.GetPixelColor(dib.Lock(), 3, y);
            for (int shift : {16, 8, 0}) {
                EXPECT_NEAR(static_cast<int>((colour >> shift) & 0xFF), static_cast<int>((expected >> shift) & 0xFF),
                            24)
                    << "channels " << c.channels << ", row " << y << ", shift " << shift;
            }
        }
    }
}

TEST(ScanToJpeg, AFailedWriteLeavesNothingBehind) {
    adotest::TempDir dir;
    JpegOptions options;
    std::string error;
    const std::string path = dir.File("missing/1.jpg");
    EXPECT_FALSE(archivescan::WritePageJpeg(RedPage(4, 4), path, options, error));
    EXPECT_FALSE(error.empty());
    scan::Page broken = RedPage(4, 4);
    broken.pixels.assign(5, 0);
    EXPECT_FALSE(archivescan::WritePageJpeg(broken, dir.File("2.jpg"), options, error));
    EXPECT_TRUE(std::filesystem::is_empty(dir.File("")));
}

} // namespace
