#include "archive/scan/ScanToJpeg.h"
#include "common/image/CHImg.h"
#include "common/image/JpegOptions.h"
#include "platform/scan/Scanner.h"
#include "platform/scan/protocol/ScanProtocol.h"
#include "tests/platform/ado/AdoTestSupport.h"

#include <gtest/gtest.h>

#include <sane/sane.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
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

// A scanner helper that gives the answers it is handed, whatever it is asked, and then either stays silent
// until its input closes or ends.
class ScannedPage : public ::testing::Test {
protected:
    using Bytes = std::vector<std::uint8_t>;

    void TearDown() override {
        scan::SetHelperProgram({});
        scan::SetAnswerLimit(scan::kAnswerLimit);
    }

    // The device ready, then a frame of the page's shape that says it has `promised` lines, the page's
    // pixels in frames of `piece` bytes, and the status of the read.
    void Answer(const scan::Page& page, int promised, std::size_t piece, int readStatus, bool thenEnd) {
        const auto good = [](scan::SaneCall call) { return scan::EncodeStatus({call, SANE_STATUS_GOOD, ""}); };
        std::vector<Bytes> answers = {good(scan::SaneCall::Init), good(scan::SaneCall::Open),
                                      good(scan::SaneCall::ControlOption)};
        const int lineBytes = page.width * page.channels;
        answers.push_back(scan::EncodeParameters(
            {page.channels == 3 ? SANE_FRAME_RGB : SANE_FRAME_GRAY, 1, lineBytes, page.width, promised, 8}));
        for (std::size_t at = 0; at < page.pixels.size(); at += piece) {
            const std::size_t end = std::min(page.pixels.size(), at + piece);
            answers.push_back(
                scan::EncodeFrame(scan::Message::Bytes, Bytes(page.pixels.begin() + at, page.pixels.begin() + end)));
        }
        if (readStatus >= 0) {
            // Then the answers to what the scanner says after the page: cancel on a failure, and close.
            answers.push_back(scan::EncodeStatus({scan::SaneCall::Read, readStatus, ""}));
            if (readStatus != SANE_STATUS_EOF) {
                answers.push_back(good(scan::SaneCall::Cancel));
            }
            answers.push_back(good(scan::SaneCall::Close));
        }
        std::ofstream out(m_helper.File("answers"), std::ios::binary);
        for (const Bytes& answer : answers) {
            out.write(reinterpret_cast<const char*>(answer.data()), static_cast<std::streamsize>(answer.size()));
        }
        out.close();
        const std::string script = m_helper.File("fake-scan");
        std::ofstream(script) << "#!/bin/sh\ncat '" << m_helper.File("answers") << "'\n"
                              << (thenEnd ? "head -c " + std::to_string(CommandsUpToTheScan()) + " >/dev/null\nexit 3\n"
                                          : "cat >/dev/null\n");
        ::chmod(script.c_str(), 0755);
        scan::SetHelperProgram(script);
    }

    // What the scanner says up to the start of the page: a helper that ends takes it first, as a real one
    // would.
    static std::size_t CommandsUpToTheScan() {
        return scan::EncodeOpen("test:0").size() + scan::EncodeConfigure({true, 200, {}}).size() +
               scan::EncodeFrame(scan::Message::Start, {}).size();
    }

    // Opens the device and scans one page, waiting for each answer of the page at most the limit.
    bool Scan(const std::string& path, std::string& error, std::chrono::milliseconds limit = scan::kAnswerLimit) {
        JpegOptions options;
        scan::Scanner scanner;
        if (!scanner.Open("test:0", error) || !scanner.Configure({true, 200}, error)) {
            return false;
        }
        scan::SetAnswerLimit(limit);
        return archivescan::ScanPageToJpeg(scanner, path, options, error);
    }

    static std::string Contents(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    adotest::TempDir m_helper;
    adotest::TempDir m_pages;
};

// A page of stripes, so that a line in the wrong place shows.
scan::Page Stripes(int channels, int height) {
    scan::Page page;
    page.width = 40;
    page.height = height;
    page.channels = channels;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < page.width * channels; ++x) {
            page.pixels.push_back(static_cast<std::uint8_t>((y / 4 % 2 == 0 ? 30 : 220) + x % 7));
        }
    }
    return page;
}

TEST_F(ScannedPage, IsWrittenAsItComesByteForByteAsTheWholePageIs) {
    struct Case {
        const char* name;
        int channels;
        int lines;    // that came
        int promised; // that the device said would come
        std::size_t piece;
    };
    const Case cases[] = {
        {"colour in one frame", 3, 48, 48, 1u << 20},
        {"colour in frames that cut lines", 3, 48, 48, 1000},
        {"grey", 1, 48, 48, 700},
        {"fewer lines than said", 3, 40, 48, 1000},
        {"more lines than said", 1, 48, 40, 500},
    };
    for (const Case& c : cases) {
        const scan::Page page = Stripes(c.channels, c.lines);
        Answer(page, c.promised, c.piece, SANE_STATUS_EOF, false);
        std::string error;
        ASSERT_TRUE(Scan(m_pages.File("scanned.jpg"), error)) << c.name << ": " << error;
        JpegOptions options;
        ASSERT_TRUE(archivescan::WritePageJpeg(page, m_pages.File("whole.jpg"), options, error)) << c.name;
        EXPECT_EQ(Contents(m_pages.File("scanned.jpg")), Contents(m_pages.File("whole.jpg"))) << c.name;
        // Nothing else is left beside the page.
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(m_pages.File("")), {}), 2) << c.name;
        std::filesystem::remove(m_pages.File("scanned.jpg"));
        std::filesystem::remove(m_pages.File("whole.jpg"));
    }
}

TEST_F(ScannedPage, AScanThatFailsMidPageLeavesNoFile) {
    struct Case {
        const char* name;
        int readStatus; // -1: none comes
        bool thenEnd;
        std::string error;
    };
    const Case cases[] = {
        {"the device fails", SANE_STATUS_IO_ERROR, false, "读取扫描数据：" + scan::StatusText(SANE_STATUS_IO_ERROR)},
        {"the helper ends", -1, true, "扫描程序意外结束（退出码3）"},
        {"the helper falls silent", -1, false, "扫描仪没有响应，扫描程序已被结束"},
    };
    for (const Case& c : cases) {
        // Half the page comes.
        scan::Page half = Stripes(3, 24);
        Answer(half, 48, 1000, c.readStatus, c.thenEnd);
        std::string error;
        // Whatever the helper sent came at once: the one that falls silent is ended a second later.
        EXPECT_FALSE(Scan(m_pages.File("1.jpg"), error, std::chrono::seconds(1))) << c.name;
        EXPECT_EQ(error, c.error) << c.name;
        EXPECT_TRUE(std::filesystem::is_empty(m_pages.File(""))) << c.name;
    }
}

} // namespace
