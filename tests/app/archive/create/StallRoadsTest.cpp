// The long roads of the archive window, driven with the watchdog of the window thread armed: a scanned
// archive of large pages opened and stored directly, an archive stored over a slow connection, a search
// over every stored archive, a print to PDF and a photo chosen for its cell. None may leave the window
// thread without events (and without the runner's wait window) for longer than the watchdog allows.
#include "ArchiveDialogsSupport.h"

#include "app/archive/window/CReportViewZHJS.h"
#include "app/forms/PrinterChoice.h"
#include "app/shell/ArchiveSession.h"
#include "app/work/LongWork.h"
#include "forms/catalogue/BuiltInTemplates.h"
#include "forms/view/PageOrder.h"
#include "tests/app/StallCheck.h"
#include "tests/app/work/LongWorkRoadSupport.h"

#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QPrinter>

#include <chrono>

namespace {

using archivetest::ArchiveDialogsTest;
using longworktest::SlowAdoDatabase;
using namespace std::chrono_literals;

// A page scanned at 600 dpi: reading and scaling it down to a page takes a good part of a second.
constexpr int kScanWidth = 4960;
constexpr int kScanHeight = 7016;
// Pages of a stored scanned record, more than a tall window shows at once at a small zoom.
constexpr int kSmallPages = 80;
// Slower than a frame of the busy bar, well within the watchdog's limit.
constexpr auto kSlowRequest = 150ms;

class StallRoads : public ArchiveDialogsTest {
protected:
    void TearDown() override {
        m_app.m_pDataAccess = &m_app.m_adoDatabase;
        SetPrinterChooser({});
        ArchiveDialogsTest::TearDown();
    }

    // Queues the pages of a new scanned archive of the person in m_pages: `count` large scans.
    void QueueLargeScans(int count) {
        const std::string first = m_dir.File("scan0.jpg");
        if (!std::filesystem::exists(first)) {
            QImage picture(kScanWidth, kScanHeight, QImage::Format_RGB32);
            picture.fill(Qt::lightGray);
            ASSERT_TRUE(picture.save(QString::fromStdString(first), "JPG"));
        }
        m_pages.clear();
        for (int i = 0; i < count; ++i) {
            const std::string page = m_dir.File("scan" + std::to_string(i) + ".jpg");
            if (!std::filesystem::exists(page)) {
                std::filesystem::copy_file(first, page);
            }
            m_pages.push_back(page);
        }
        NewScannedContext();
    }
    void QueueSmallPages(int count) {
        m_pages.clear();
        for (int i = 0; i < count; ++i) {
            const std::string page = m_dir.File("page" + std::to_string(i) + ".jpg");
            MakeJpeg(page, i % 2 == 0 ? Qt::white : Qt::yellow);
            m_pages.push_back(page);
        }
        NewScannedContext();
    }
    void NewScannedContext() {
        CArchiveContext& c = m_app.m_curArchive;
        c.Clear();
        c.m_nKind = kArchiveScan;
        c.m_strRID = "P1";
        c.m_pOwnerNode = &m_node;
        c.m_strWJM = "纸质档案";
        c.m_strQSRQ = "2024-03-01";
    }

    // The queued page pictures, in order.
    std::vector<std::string> m_pages;
};

TEST_F(StallRoads, OpeningANewScannedArchiveOfLargePages) {
    QueueLargeScans(3);
    apptest::StallCheck stalls;
    ASSERT_TRUE(m_view->OpenArchive(true, m_pages)) << m_view->LastError();
    EXPECT_TRUE(stalls.NoStall());
    EXPECT_EQ(m_view->PageCount(), 3);
}

TEST_F(StallRoads, TheDirectSaveOfAScannedArchiveOfLargePages) {
    QueueLargeScans(3);
    CReportView offscreen(m_app, nullptr);
    offscreen.OnInitialUpdate();
    apptest::StallCheck stalls;
    ASSERT_TRUE(offscreen.StoreScannedArchive(m_pages)) << offscreen.LastError();
    EXPECT_TRUE(stalls.NoStall());
    EXPECT_EQ(Value("select count(*) from ad03"), "3");
}

TEST_F(StallRoads, PaintingTheScannedPagesOfAStoredRecordAtASmallZoom) {
    // Pictures with detail everywhere, as scans have: decoding and scaling one takes milliseconds.
    QImage sheet(827, 1169, QImage::Format_RGB32);
    for (int y = 0; y < sheet.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(sheet.scanLine(y));
        for (int x = 0; x < sheet.width(); ++x) {
            line[x] = qRgb((x * 13 + y * 7) % 256, (x * y) % 256, (x + 3 * y) % 256);
        }
    }
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    sheet.save(&buffer, "JPG", 90);
    const auto picture = std::make_shared<const std::vector<std::uint8_t>>(jpeg.begin(), jpeg.end());
    ASSERT_TRUE(formviewtest::StoreScannedRecord(m_app.m_adoDatabase, "SCANNED",
                                                 std::vector<forms::PictureBytes>(kSmallPages, picture)));
    CArchiveContext& c = m_app.m_curArchive;
    c.Clear();
    c.m_nKind = kArchiveScan;
    c.m_strWID = "SCANNED";
    ASSERT_TRUE(m_view->OpenArchive(false)) << m_view->LastError();
    // A window of a full-HD screen at a fiftieth of the size: some forty pages in view at once.
    m_host.resize(1000, 1000);
    m_view->setGeometry(0, 0, 1000, 1000);
    m_view->SetZoom(0.02);
    m_view->RecalcLayout();
    apptest::StallCheck stalls;
    QElapsedTimer clock;
    clock.start();
    for (int paint = 0; paint < 8 || (m_view->Pages()[20]->PictureBytesHeld() == 0 && clock.elapsed() < 20000);
         ++paint) {
        m_view->repaint();
        QApplication::processEvents();
    }
    EXPECT_TRUE(stalls.NoStall());
    EXPECT_GT(m_view->Pages()[20]->PictureBytesHeld(), 0u) << "the pages in view show their pictures";
}

TEST_F(StallRoads, SavingAnArchiveOnASlowDisk) {
    QueueSmallPages(6);
    ASSERT_TRUE(m_view->OpenArchive(true, m_pages)) << m_view->LastError();
    SlowAdoDatabase slow(kSlowRequest);
    ASSERT_TRUE(slow.Connect(kDbJet, m_dir.File("db.db"), "", "Admin", ""));
    m_app.m_pDataAccess = &slow;
    apptest::StallCheck stalls;
    ASSERT_TRUE(m_view->OnSaveArchive()) << m_view->LastError();
    EXPECT_TRUE(stalls.NoStall());
    EXPECT_GE(slow.requests, 6) << "every picture was a request of its own";
    EXPECT_EQ(Value("select count(*) from ad03"), "6");
}

// A Word, Excel or PDF archive goes to the store as its whole file, and the store's commit waits for the disk:
// on a large database file that wait alone stalls a window thread.
TEST_F(StallRoads, SavingADocumentArchiveStoresItOnAWorker) {
    const std::string document = m_dir.File("word.pdf");
    std::filesystem::copy_file(archivetest::kFixtures + "word.pdf", document);
    CArchiveContext& c = m_app.m_curArchive;
    c.Clear();
    c.m_nKind = kArchivePdf;
    c.m_strRID = "P1";
    c.m_pOwnerNode = &m_node;
    c.m_strWJM = "审计报告";
    c.m_strQSRQ = "2024-03-01";
    ASSERT_TRUE(m_view->OpenArchive(true, {}, document)) << m_view->LastError();
    SlowAdoDatabase slow(0ms);
    slow.recordDelay = apptest::StallCheck::kHeavyStep;
    ASSERT_TRUE(slow.Connect(kDbJet, m_dir.File("db.db"), "", "Admin", ""));
    m_app.m_pDataAccess = &slow;
    apptest::StallCheck stalls;
    ASSERT_TRUE(m_view->OnSaveArchive()) << m_view->LastError();
    EXPECT_TRUE(stalls.NoStall());
    EXPECT_EQ(Value("select lx from ad02 where wid='" + c.m_strWID + "'"), "4");
}

TEST_F(StallRoads, OpeningAStoredArchiveReadsItsRecordOnAWorker) {
    NewMainVolume();
    ASSERT_TRUE(m_view->OpenArchive(true)) << m_view->LastError();
    ASSERT_TRUE(m_view->OnSaveArchive()) << m_view->LastError();
    // On a large database the record's read waits for the disk.
    SlowAdoDatabase slow(apptest::StallCheck::kHeavyStep, "from ad02 where wid");
    ASSERT_TRUE(slow.Connect(kDbJet, m_dir.File("db.db"), "", "Admin", ""));
    m_app.m_pDataAccess = &slow;
    apptest::StallCheck stalls;
    ASSERT_TRUE(m_view->OpenArchive(false)) << m_view->LastError();
    EXPECT_TRUE(stalls.NoStall());
    EXPECT_TRUE(m_view->HasPages());
}

// A new archive reads its template's document, or the record it starts from, on a worker too.
TEST_F(StallRoads, OpeningANewArchiveReadsItsTemplateAndTheRecordItStartsFromOnAWorker) {
    NewMainVolume();
    ASSERT_TRUE(m_view->OpenArchive(true)) << m_view->LastError();
    ASSERT_TRUE(m_view->OnSaveArchive()) << m_view->LastError();
    const std::string source = m_app.m_curArchive.m_strWID;
    const struct {
        const char* slow;
        std::string sourceWid;
    } roads[] = {{"from at01 where tid", ""}, {"from ad02 where wid", source}};
    for (const auto& road : roads) {
        SlowAdoDatabase slow(apptest::StallCheck::kHeavyStep, road.slow);
        ASSERT_TRUE(slow.Connect(kDbJet, m_dir.File("db.db"), "", "Admin", ""));
        m_app.m_pDataAccess = &slow;
        NewMainVolume();
        m_app.m_curArchive.m_strSourceWid = road.sourceWid;
        {
            apptest::StallCheck stalls;
            ASSERT_TRUE(m_view->OpenArchive(true)) << road.slow << ": " << m_view->LastError();
            EXPECT_TRUE(stalls.NoStall()) << road.slow;
        }
        EXPECT_TRUE(m_view->HasPages()) << road.slow;
        m_app.m_pDataAccess = &m_app.m_adoDatabase;
    }
}

TEST_F(StallRoads, AFullTextSearchOverEveryStoredArchive) {
    constexpr int kArchives = 200;
    std::string text;
    while (text.size() < 16 * 1024) {
        text += "廉政档案 会议记录 述职述廉报告 ";
    }
    std::vector<std::string> statements;
    for (int i = 0; i < kArchives; ++i) {
        statements.push_back("insert into ad02 (wid,rid,wjm,lx,zt,qsrq,nr) values ('W" + std::to_string(i) +
                             "','P1','会议记录',3,0,'2024-03-01','" + text + "')");
    }
    ASSERT_TRUE(m_app.m_adoDatabase.ExecuteBatch(statements));
    // The one statement that finds them reads the text of every archive: on a database of thousands of archives it
    // takes long, and cannot tick.
    SlowAdoDatabase slow(apptest::StallCheck::kHeavyStep, " like ");
    ASSERT_TRUE(slow.Connect(kDbJet, m_dir.File("db.db"), "", "Admin", ""));
    m_app.m_pDataAccess = &slow;
    m_app.m_strSearchKeyword = "述职";
    int opened = 0;
    CReportViewZHJS list(m_app, &m_host);
    CReportViewZHJS::Owner owner;
    owner.openArchive = [&opened](bool) { ++opened; };
    list.SetOwner(owner);
    list.resize(300, 600);
    {
        apptest::StallCheck stalls;
        list.OnInitialUpdate();
        EXPECT_TRUE(stalls.NoStall());
    }
    EXPECT_EQ(list.Results().size(), static_cast<std::size_t>(kArchives));
    EXPECT_EQ(opened, 1) << "the first archive found opens";
    m_app.m_strSearchKeyword.clear();
}

TEST_F(StallRoads, PrintingAMainVolumeToPdf) {
    NewMainVolume();
    ASSERT_TRUE(m_view->OpenArchive(true)) << m_view->LastError();
    const std::string pdf = m_dir.File("print.pdf");
    SetPrinterChooser([&pdf](QPrinter& printer) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(QString::fromStdString(pdf));
        return true;
    });
    apptest::StallCheck stalls;
    EXPECT_EQ(m_view->PrintPages(forms::kPrintAllPages, false, {}).error, "");
    EXPECT_TRUE(stalls.NoStall());
    EXPECT_GT(std::filesystem::file_size(pdf), 0u);
}

// The photo chooser answers a camera's photo.
class PhotoDialogs : public forms::CellDialogs {
public:
    explicit PhotoDialogs(std::string path) : m_path(std::move(path)) {}
    ui::WorkRunner& Runner() override { return LongWork::Runner(); }
    std::optional<std::string> ChoosePhotoFile() override { return m_path; }

private:
    std::string m_path;
};

TEST_F(StallRoads, ChoosingALargePhotoForItsCell) {
    NewMainVolume();
    ASSERT_TRUE(m_view->OpenArchive(true)) << m_view->LastError();
    auto* photo = dynamic_cast<forms::CObjLayerCellItem*>(
        m_view->FindCellById(std::string(forms::CObjLayerCellItem::kPhotoCellId)));
    ASSERT_NE(photo, nullptr);
    QueueLargeScans(1);
    PhotoDialogs dialogs(m_pages[0]);
    shell::ArchiveSession session(m_app);
    const forms::Rect cell = photo->m_rect;
    apptest::StallCheck stalls;
    photo->HitTest(forms::FormServices(m_view, &session, &dialogs), 0, (cell.left + cell.right) / 2,
                   (cell.top + cell.bottom) / 2);
    EXPECT_TRUE(stalls.NoStall());
    ASSERT_NE(photo->m_photo, nullptr);
    EXPECT_FALSE(photo->m_photo->IsEmpty());
}

} // namespace
