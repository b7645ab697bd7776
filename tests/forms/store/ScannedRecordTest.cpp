// A scanned record from its page files to the store: the pages made once each, the first page that cannot be
// read named whatever order the pages are made in, and the stored record the same as the one the program
// stored before it kept the pages in memory (each page file drawn onto a sheet, written as a working JPEG and
// read back into the store).
#include "../GuiApp.h"
#include "../templates/TemplateDatabase.h"
#include "common/checksum/CCrc32.h"
#include "common/image/CHImg.h"
#include "common/image/ImageFileType.h"
#include "forms/store/RecordStore.h"
#include "forms/store/ScannedRecord.h"
#include "platform/sys/files/FileBytes.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <filesystem>

namespace {

using forms::FormDocument;

class ScannedRecord : public templatetest::TemplateDatabase {
protected:
    void SetUp() override {
        formstest::EnsureGuiApp();
        TemplateDatabase::SetUp();
    }

    // A picture with detail everywhere, so that every step of the page's making shows in its bytes.
    std::string MakePicture(const std::string& name, int width, int height, const char* format) {
        QImage picture(width, height, QImage::Format_RGB32);
        for (int y = 0; y < height; ++y) {
            auto* line = reinterpret_cast<QRgb*>(picture.scanLine(y));
            for (int x = 0; x < width; ++x) {
                line[x] = qRgb((x * 7 + y) % 256, (y * 3) % 256, (x ^ y) % 256);
            }
        }
        QPainter(&picture).drawText(20, 60, "第 1 页");
        const std::string path = m_dir.File(name);
        EXPECT_TRUE(picture.save(QString::fromStdString(path), format));
        return path;
    }

    // The page picture as the program made it before: the file read into a bitmap, drawn onto a sheet of
    // the page's size, and written as a JPEG file.
    std::string PictureOfTodaysRoad(const std::string& path, const JpegOptions& options) {
        CHImg picture(path, GetImageFileType(path), nullptr);
        DibHandle sheet = picture.CreateCompatibleBitmap(827, 1169);
        const std::string jpeg = m_dir.File("old.jpg");
        JpegOptions used = options;
        EXPECT_TRUE(picture.SaveJpeg(sheet, jpeg, used, false, nullptr)) << picture.GetLastError();
        return sys::ReadFileBytes(jpeg, 64u << 20).value_or("<unreadable>");
    }

    std::string Blob(const std::string& sql) {
        ado::RecordsetPtr rs = ado::Recordset::Create();
        EXPECT_TRUE(m_db.OpenRecordset(sql, rs)) << m_db.m_strError;
        if (rs->IsEOF()) {
            return "<no row>";
        }
        const ado::Bytes& b = rs->GetCollect("sj").AsBytes();
        return std::string(b.begin(), b.end());
    }
};

TEST_F(ScannedRecord, TheFirstPageThatCannotBeReadIsNamedWhateverOrderThePagesAreMadeIn) {
    const std::string good = MakePicture("good.jpg", 200, 280, "JPG");
    const std::string damaged = WriteFile("damaged.jpg", "no picture");
    std::vector<std::string> files(12, good);
    files[9] = m_dir.File("gone.jpg");
    files[3] = damaged;
    for (int run = 0; run < 5; ++run) {
        FormDocument::PageList pages;
        std::string error;
        EXPECT_FALSE(forms::BuildScannedPages(files, JpegOptions(), pages, error));
        EXPECT_EQ(error, "第4页图象读取失败：" + damaged);
        EXPECT_TRUE(pages.empty()) << "a record missing a page is not made at all";
    }
    files[3] = good;
    FormDocument::PageList pages;
    std::string error;
    EXPECT_FALSE(forms::BuildScannedPages(files, JpegOptions(), pages, error));
    EXPECT_EQ(error, "第10页图象读取失败：" + m_dir.File("gone.jpg"));
}

TEST_F(ScannedRecord, StoredFromMemoryItIsTheRecordTodaysRoadStoredFromWorkingFiles) {
    JpegOptions options;
    options.quality = 75;
    const std::vector<std::string> files = {
        MakePicture("scan.jpg", 1654, 2339, "JPG"), // a scan at 200 dpi, made smaller
        MakePicture("sheet.jpg", 827, 1169, "JPG"), // already of the page's size
        MakePicture("photo.png", 900, 700, "PNG"),  // not a JPEG
    };
    forms::ArchiveRecord record;
    record.rid = "P1";
    record.wjm = "01.纸质档案";
    record.lx = "1";
    record.wid = "W1";
    record.lrr = "王会计";
    int level = 0;
    const forms::StoreOutcome outcome = forms::StoreScannedRecord(m_db, record, files, options, {}, level);
    ASSERT_TRUE(outcome.Stored()) << outcome.error;
    // The pages as the record holds them: their picture ids name the pictures stored.
    FormDocument::PageList pages;
    std::string error;
    ASSERT_TRUE(FormDocument::Read({}, Blob("select sj from ad02 where wid='W1'"), pages, error)) << error;
    ASSERT_EQ(pages.size(), files.size());

    for (std::size_t i = 0; i < files.size(); ++i) {
        SCOPED_TRACE(files[i]);
        EXPECT_EQ(Blob("select sj from ad03 where id='" + pages[i]->m_imageId + "'"),
                  PictureOfTodaysRoad(files[i], options));
        // Its row names its page and the one who stored the record.
        EXPECT_EQ(Value("select pid || '/' || lrr from ad03 where id='" + pages[i]->m_imageId + "'"),
                  pages[i]->m_secondId + "/王会计");
    }
    // Today's road wrote the pages it made from the same files; a page holds only what its record says.
    FormDocument::PageList todays;
    for (const auto& page : pages) {
        auto same = std::make_unique<forms::CObjPageItem>();
        same->m_pageKind = forms::CObjPageItem::kPicturePage;
        same->m_id = page->m_id;
        same->m_secondId = page->m_secondId;
        same->m_imageId = page->m_imageId;
        same->m_rootLayer.m_id = page->m_rootLayer.m_id;
        same->m_rootLayer.m_secondId = page->m_rootLayer.m_secondId;
        todays.push_back(std::move(same));
    }
    std::string expected;
    ASSERT_TRUE(FormDocument::Write({}, todays, expected, error)) << error;
    const std::string stored = Blob("select sj from ad02 where wid='W1'");
    EXPECT_EQ(stored, expected);
    EXPECT_EQ(Value("select wcrc from ad02 where wid='W1'"), GetCrc32String(stored.data(), stored.size()));
    EXPECT_EQ(Value("select count(*) from ad03 where wid='W1'"), "3");
}

TEST_F(ScannedRecord, APageThatCannotBeMadeStoresNothingAndIsNamed) {
    const std::string good = MakePicture("good.jpg", 200, 280, "JPG");
    forms::ArchiveRecord record;
    record.rid = "P1";
    record.wid = "W1";
    int level = 0;
    const forms::StoreOutcome outcome =
        forms::StoreScannedRecord(m_db, record, {good, m_dir.File("gone.jpg")}, JpegOptions(), {}, level);
    EXPECT_EQ(outcome.failure, forms::StoreFailure::FileUnreadable);
    EXPECT_EQ(outcome.error, "第2页图象读取失败：" + m_dir.File("gone.jpg"));
    EXPECT_EQ(Value("select count(*) from ad02"), "0");
    EXPECT_EQ(Value("select count(*) from ad03"), "0");
}

} // namespace
