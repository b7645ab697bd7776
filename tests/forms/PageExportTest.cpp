/*
 * Checks that exporting 56 pages into one picture is refused as too large, for JPEG and bitmap
 * alike, before a page is drawn or a file appears.
 */
#include "forms/export/PageImageExport.h"

#include "common/image/Dib.h"
#include "platform/ui/core/WorkRunner.h"

#include <gtest/gtest.h>

#include <filesystem>

TEST(PageExport, MorePagesThanOnePictureHoldsAreRefusedBeforeDrawing) {
    const std::string path = testing::TempDir() + "/too-many.jpg";
    for (auto format : {forms::PageImageFormat::Jpeg, forms::PageImageFormat::Bitmap}) {
        // The draw callback only counts, so 0 shows that the refusal came first.
        int drawn = 0;
        std::vector<int> pages(56);
        for (int i = 0; i < 56; ++i) {
            pages[static_cast<std::size_t>(i)] = i;
        }
        const std::string reason = forms::ExportPageImages(
            ui::DirectRunner(), pages, [&](int, gdi::Dc&) { ++drawn; }, path, format, {}, JpegOptions());
        EXPECT_EQ(reason, image::kReasonTooLarge);
        EXPECT_EQ(drawn, 0);
        EXPECT_FALSE(std::filesystem::exists(path));
    }
}
