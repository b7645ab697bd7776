// A stored scanned record of three hundred pages in the form view: it opens reading no picture but page 1's,
// shows page 1, pages through to the last one and prints, never holding more than a bounded set of decoded
// pictures; a page whose picture cannot be decoded is marked and named when it is reached. The pictures are read
// where they are decoded: a slow disk holds no window.
#include "FormViewTestSupport.h"

#include "app/forms/PrinterChoice.h"
#include "app/work/LongWork.h"
#include "archive/store/StoredPictureReader.h"
#include "forms/model/PagePictures.h"
#include "forms/view/PageOrder.h"
#include "tests/app/StallCheck.h"
#include "tests/app/work/LongWorkRoadSupport.h"

#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QPrinter>

#include <condition_variable>
#include <mutex>

namespace {

using forms::CObjPageItem;
using formviewtest::FormViewTest;

constexpr int kPages = 300;
constexpr int kDamagedPage = 150; // from 0
const std::vector<QColor> kColours = {QColor(200, 40, 40), QColor(40, 160, 40), QColor(40, 40, 200)};

class ScannedRecordPages : public FormViewTest {
protected:
    void TearDown() override {
        SetPrinterChooser({});
        forms::PagePictures::SetBudget(0);
        FormViewTest::TearDown();
    }

    // A scanned record of the person: each page's picture a row of AD03; the damaged page's holds no JPEG.
    std::string StoreRecord() {
        std::vector<forms::PictureBytes> pages = formviewtest::ColouredSheets(kPages, kColours);
        pages[kDamagedPage] = std::make_shared<const std::vector<std::uint8_t>>(100, 0x55);
        EXPECT_TRUE(formviewtest::StoreScannedRecord(m_app.m_adoDatabase, "SCAN300", pages));
        return "SCAN300";
    }

    // Lets the view paint and prepare its pictures until the page holds one, or a deadline passes.
    bool WaitForPicture(int index) {
        CObjPageItem& page = *m_view->Pages()[static_cast<std::size_t>(index)];
        QElapsedTimer clock;
        clock.start();
        while (page.PictureBytesHeld() == 0 && !page.IsPictureDamaged() && clock.elapsed() < 20000) {
            m_view->update();
            QApplication::processEvents(QEventLoop::AllEvents, 50);
        }
        return page.PictureBytesHeld() > 0 || page.IsPictureDamaged();
    }

    void ShowPage(int index) {
        m_view->ScrollToPosition(m_view->Pages()[static_cast<std::size_t>(index)]->m_rect.top - 10);
        ASSERT_TRUE(WaitForPicture(index)) << "page " << index + 1;
    }

    // The colour the clerk sees in the middle of a page on the screen.
    QColor SeenAt(int index) {
        const forms::Rect r = m_view->DocToClient(m_view->Pages()[static_cast<std::size_t>(index)]->PictureRect());
        return m_view->grab().toImage().pixelColor((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    }
};

bool Near(const QColor& a, const QColor& b) {
    return std::abs(a.red() - b.red()) < 24 && std::abs(a.green() - b.green()) < 24 &&
           std::abs(a.blue() - b.blue()) < 24;
}

TEST_F(ScannedRecordPages, OpensShowsPageOnePagesThroughAndPrintsWithABoundedSetOfPictures) {
    CArchiveContext& c = m_app.m_curArchive;
    c.Clear();
    c.m_nKind = kArchiveScan;
    c.m_strWID = StoreRecord();
    ASSERT_TRUE(m_view->OpenArchive(false)) << m_view->LastError();
    ASSERT_EQ(m_view->PageCount(), kPages);
    // Page 1's picture is made on the opening path, so that the window's first paint shows it; the others come
    // through the event loop.
    EXPECT_EQ(forms::PagePictures::HeldPages(), 1u);
    EXPECT_GT(m_view->Pages()[0]->PictureBytesHeld(), 0u);

    // Enough for a few pages at zoom 1, far less than the record.
    const std::size_t budget = forms::PagePictures::Budget();
    const std::size_t screenPage = std::size_t{825} * 1167 * 4;
    ASSERT_TRUE(WaitForPicture(0));
    EXPECT_TRUE(Near(SeenAt(0), kColours[0])) << SeenAt(0).name().toStdString();
    std::size_t mostHeld = 0;
    for (int i = 1; i < kPages; ++i) {
        ShowPage(i);
        mostHeld = std::max(mostHeld, forms::PagePictures::HeldPages());
        ASSERT_LE(forms::PagePictures::HeldBytes(), budget) << "page " << i + 1;
    }
    EXPECT_LE(mostHeld, budget / screenPage + 1);
    EXPECT_TRUE(Near(SeenAt(kPages - 1), kColours[(kPages - 1) % 3]));

    // The damaged page was shown marked, and named once.
    CObjPageItem& damaged = *m_view->Pages()[kDamagedPage];
    EXPECT_TRUE(damaged.IsPictureDamaged());
    auto named = [this] {
        int count = 0;
        for (const auto& shown : m_messages.Shown()) {
            count += shown.text == "读取图象失败！（第 151 页）\n图象文件已损坏！" ? 1 : 0;
        }
        return count;
    };
    EXPECT_EQ(named(), 1);
    ShowPage(kDamagedPage);
    const forms::Rect area = m_view->DocToClient(damaged.PictureRect());
    const QImage seen = m_view->grab().toImage();
    bool marked = false;
    for (int d = -2; d <= 2 && !marked; ++d) {
        const QColor pixel = seen.pixelColor(area.left + area.Width() / 4 + d,
                                             area.top + area.Height() / 4 + d * area.Height() / area.Width());
        marked = pixel.red() > 150 && pixel.green() < 80 && pixel.blue() < 80;
    }
    EXPECT_TRUE(marked) << "the damaged page is crossed out";

    const std::string pdf = m_dir.File("print.pdf");
    SetPrinterChooser([&pdf](QPrinter& printer) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(QString::fromStdString(pdf));
        return true;
    });
    EXPECT_EQ(m_view->PrintPages(forms::kPrintAllPages, false, {}).error, "");
    EXPECT_GT(std::filesystem::file_size(pdf), 0u);
    EXPECT_LE(forms::PagePictures::HeldBytes(), budget);
    EXPECT_EQ(named(), 1) << "printing names the damaged page no second time";
}

// Each page's picture read from a disk that takes a second for it: the window pages on and closes while the reads
// are held, and never waits for one of them.
TEST_F(ScannedRecordPages, PicturesReadFromASlowDiskHoldNoWindow) {
    constexpr std::chrono::milliseconds kRead{1000};
    const std::string slowed = "from ad03 where id";
    // The program's database as the program opens it, its file kept from other programs.
    m_app.m_adoDatabase.Close();
    const std::string file = m_dir.File("db.db");
    ASSERT_TRUE(m_app.m_adoDatabase.Connect(kDbAccessOdbc, file, "", "Admin", "pw")) << m_app.m_adoDatabase.m_strError;
    const std::string wid = "SCAN20";
    ASSERT_TRUE(formviewtest::StoreScannedRecord(m_app.m_adoDatabase, wid, formviewtest::ColouredSheets(20, kColours)));
    longworktest::SlowDataAccess slow(m_app.m_adoDatabase, kRead, slowed);
    m_app.m_pDataAccess = &slow;
    m_app.m_pStoredPictures =
        std::make_shared<archive::StoredPictureReader>([file, kRead, slowed]() -> std::unique_ptr<CDataAccess> {
            auto db = std::make_unique<longworktest::SlowAdoDatabase>(kRead, slowed);
            db->m_bReadersBeside = true;
            if (!db->Connect(kDbAccessOdbc, file, "", "Admin", "pw")) {
                return nullptr;
            }
            return db;
        });
    CArchiveContext& c = m_app.m_curArchive;
    c.Clear();
    c.m_nKind = kArchiveScan;
    c.m_strWID = wid;
    {
        apptest::StallCheck stalls;
        ASSERT_TRUE(m_view->OpenArchive(false)) << m_view->LastError();
        ASSERT_TRUE(WaitForPicture(0));
        EXPECT_TRUE(Near(SeenAt(0), kColours[0]));
        ShowPage(4);
        EXPECT_TRUE(Near(SeenAt(4), kColours[1]));
        // On to page 12, closed while its picture is read.
        m_view->ScrollToPosition(m_view->Pages()[11]->m_rect.top - 10);
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 200) {
            m_view->update();
            QApplication::processEvents(QEventLoop::AllEvents, 50);
        }
        EXPECT_TRUE(m_view->PicturesComing());
        delete m_view;
        m_view = nullptr;
        clock.restart();
        while (clock.elapsed() < 300) {
            QApplication::processEvents(QEventLoop::AllEvents, 50);
        }
        EXPECT_TRUE(stalls.NoStall());
    }
    m_app.m_pDataAccess = &m_app.m_adoDatabase;
    m_app.m_pStoredPictures->Close();
}

// Reads the stored pictures as the program does, except that every read after the first (page 1's, on the opening
// path) waits until the test lets it go.
class HeldPictureReader : public archive::StoredPictureReader {
public:
    using StoredPictureReader::StoredPictureReader;

    forms::PictureBytes Read(const std::string& fileId, std::string& reason) override {
        {
            std::unique_lock lock(m_mutex);
            if (m_reads++ > 0) {
                m_changed.wait(lock, [this] { return m_open; });
            }
        }
        return StoredPictureReader::Read(fileId, reason);
    }
    void LetGo() {
        const std::lock_guard lock(m_mutex);
        m_open = true;
        m_changed.notify_all();
    }
    int HeldReads() {
        const std::lock_guard lock(m_mutex);
        return std::max(0, m_reads - 1);
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_reads = 0;
    bool m_open = false;
};

// A record of 20 pages opened in the view, every picture read after page 1's held until the reader lets it go; null
// when it could not be opened.
std::shared_ptr<HeldPictureReader> OpenWithHeldReads(CVELMApp& app, CReportView& view) {
    if (!formviewtest::StoreScannedRecord(app.m_adoDatabase, "SCAN20", formviewtest::ColouredSheets(20, kColours))) {
        return nullptr;
    }
    auto reader = std::make_shared<HeldPictureReader>(
        [open = app.m_adoDatabase.SecondConnection()]() -> std::unique_ptr<CDataAccess> { return open(); });
    app.m_pStoredPictures = reader;
    CArchiveContext& c = app.m_curArchive;
    c.Clear();
    c.m_nKind = kArchiveScan;
    c.m_strWID = "SCAN20";
    return view.OpenArchive(false) ? reader : nullptr;
}

// The clerk pages through a record and closes it while the pictures of the pages passed are still being read:
// nothing more is read or made for the pages of the closed window.
TEST_F(ScannedRecordPages, ClosingTheViewCallsOffThePicturesOrderedForIt) {
    const std::shared_ptr<HeldPictureReader> reader = OpenWithHeldReads(m_app, *m_view);
    ASSERT_NE(reader, nullptr);
    for (const int page : {5, 9, 13, 17}) {
        m_view->ScrollToPosition(m_view->Pages()[page]->m_rect.top - 10);
        m_view->PreparePictures();
    }
    delete m_view;
    m_view = nullptr;
    reader->LetGo();
    QElapsedTimer clock;
    clock.start();
    while (forms::PictureMakersAtWork() && clock.elapsed() < 20000) {
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    EXPECT_FALSE(forms::PictureMakersAtWork());
    // Three pages at each of the four places were ordered; only the reads begun before the close went on.
    EXPECT_LE(reader->HeldReads(), forms::kPictureMakers);
    reader->Close();
}

// A page whose picture is still being read (a slow disk or share) says so in its middle until the picture comes,
// instead of standing there white.
TEST_F(ScannedRecordPages, APageOnItsWaySaysSoUntilItsPictureComes) {
    const std::shared_ptr<HeldPictureReader> reader = OpenWithHeldReads(m_app, *m_view);
    ASSERT_NE(reader, nullptr);
    constexpr int kPage = 5; // the sixth
    m_view->ScrollToPosition(m_view->Pages()[kPage]->m_rect.top - 10);
    QElapsedTimer clock;
    clock.start();
    while (reader->HeldReads() == 0 && clock.elapsed() < 20000) {
        m_view->update();
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    ASSERT_GT(reader->HeldReads(), 0) << "its read was not asked";
    const forms::Rect area = m_view->DocToClient(m_view->Pages()[kPage]->PictureRect());
    const QImage shown = m_view->grab().toImage();
    SaveImage(shown, "forms/page_on_its_way");
    // The words stand in grey across the middle of the page (the sheet's black lines are not grey); the rest of it is
    // white.
    int grey = 0;
    const int middle = (area.top + area.bottom) / 2;
    for (int y = middle - 12; y <= middle + 12; ++y) {
        for (int x = area.left + 3; x < area.right - 3; ++x) {
            const QColor pixel = shown.pixelColor(x, y);
            grey += pixel.red() > 64 && pixel.red() < 200 && std::abs(pixel.red() - pixel.blue()) < 16 ? 1 : 0;
        }
    }
    EXPECT_GT(grey, 40) << "the page on its way is an empty white page";
    EXPECT_TRUE(Near(shown.pixelColor(area.left + 20, area.top + 20), Qt::white));
    reader->LetGo();
    ASSERT_TRUE(WaitForPicture(kPage));
    EXPECT_TRUE(Near(SeenAt(kPage), kColours[kPage % kColours.size()]));
    reader->Close();
}

// Page 1's picture comes with its record from the one worker that reads it, so that the window's first paint shows
// it after one hand-off there and back (on a busy machine, each is a wait for a CPU); a page 1 that cannot be decoded
// is left to the makers, which name it.
TEST_F(ScannedRecordPages, OpeningReadsTheRecordAndPageOnesPictureInOneHandOff) {
    struct Row {
        const char* name;
        bool damaged;
    };
    for (const Row& row : {Row{"sound", false}, Row{"damaged", true}}) {
        SCOPED_TRACE(row.name);
        std::vector<forms::PictureBytes> pictures = formviewtest::ColouredSheets(3, kColours);
        if (row.damaged) {
            pictures[0] = std::make_shared<const std::vector<std::uint8_t>>(100, 0x55);
        }
        const std::string wid = std::string("SCAN3-") + row.name;
        ASSERT_TRUE(formviewtest::StoreScannedRecord(m_app.m_adoDatabase, wid, pictures));
        CArchiveContext& c = m_app.m_curArchive;
        c.Clear();
        c.m_nKind = kArchiveScan;
        c.m_strWID = wid;
        const std::size_t before = LongWork::HandOffs();
        ASSERT_TRUE(m_view->OpenArchive(false)) << m_view->LastError();
        EXPECT_EQ(LongWork::HandOffs() - before, 1u);
        CObjPageItem& first = *m_view->Pages()[0];
        if (!row.damaged) {
            EXPECT_GT(first.PictureBytesHeld(), 0u);
            EXPECT_TRUE(Near(SeenAt(0), kColours[0])) << SeenAt(0).name().toStdString();
            continue;
        }
        EXPECT_EQ(first.PictureBytesHeld(), 0u);
        ASSERT_TRUE(WaitForPicture(0));
        EXPECT_TRUE(first.IsPictureDamaged());
        int named = 0;
        for (const auto& shown : m_messages.Shown()) {
            named += shown.text.find("（第 1 页）") != std::string::npos ? 1 : 0;
        }
        EXPECT_EQ(named, 1);
    }
}

// At a zoom where the picture is scaled smoothly, the window's first paint shows page 1 scaled quickly, and a
// moment later the very picture it showed before the quick one was made.
TEST_F(ScannedRecordPages, PageOneShowsAtOnceAndSharpAMomentLater) {
    // Grain in every pixel, so that the nearest pixels and the smooth average differ.
    QImage sheet(827, 1169, QImage::Format_RGB32);
    for (int y = 0; y < sheet.height(); ++y) {
        for (int x = 0; x < sheet.width(); ++x) {
            sheet.setPixel(x, y, qRgb((x * 37 + y * 11) % 256, (x * 5 + y * 29) % 256, (x ^ y) % 256));
        }
    }
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(sheet.save(&buffer, "JPG", 95));
    const auto bytes = std::make_shared<const std::vector<std::uint8_t>>(jpeg.begin(), jpeg.end());
    ASSERT_TRUE(formviewtest::StoreScannedRecord(m_app.m_adoDatabase, "SCAN2", {bytes, bytes}));
    CArchiveContext& c = m_app.m_curArchive;
    c.Clear();
    c.m_nKind = kArchiveScan;
    c.m_strWID = "SCAN2";
    m_view->SetZoom(0.75);
    ASSERT_TRUE(m_view->OpenArchive(false)) << m_view->LastError();
    CObjPageItem& first = *m_view->Pages()[0];
    const forms::Rect place = first.PictureRect();
    std::string reason;
    const QImage smooth = forms::ScaleScreenPicture(forms::DecodePagePicture(bytes->data(), bytes->size(), reason),
                                                    place.Width(), place.Height());
    const forms::Rect shownAt = m_view->DocToClient(place);
    // A part of the picture well inside the view.
    auto seen = [this, &shownAt] {
        return m_view->grab().toImage().copy(shownAt.left + 20, shownAt.top + 20, 300, 300);
    };
    const QImage wanted = smooth.copy(20, 20, 300, 300).convertToFormat(QImage::Format_RGB32);

    EXPECT_GT(first.PictureBytesHeld(), 0u) << "the first paint has a picture to show";
    EXPECT_TRUE(first.HoldsQuickScreenPicture());
    EXPECT_NE(seen().convertToFormat(QImage::Format_RGB32), wanted);
    QElapsedTimer clock;
    clock.start();
    while (first.HoldsQuickScreenPicture() && clock.elapsed() < 20000) {
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    EXPECT_FALSE(first.HoldsQuickScreenPicture());
    EXPECT_EQ(seen().convertToFormat(QImage::Format_RGB32), wanted);
}

} // namespace
