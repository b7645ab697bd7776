// The pictures of picture pages: read and decoded when a page is drawn, scaled once for the size it is shown
// at, and held in one bounded set whatever the number of pages.
#include "forms/model/CObjPageItem.h"
#include "forms/model/PagePictures.h"

#include "FakeServices.h"
#include "GuiApp.h"

#include "platform/gdi/MemoryDc.h"
#include "platform/ui/core/MessageBox.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QElapsedTimer>
#include <QImage>
#include <QTimer>

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace {

using forms::CObjPageItem;
using forms::PagePictures;
using formstest::FakeSession;
using formstest::FakeView;

// A page's picture at zoom 1: the picture's middle rows, in the picture's own memory.
constexpr std::size_t kScreenPage = std::size_t{827} * 1167 * 4;

std::string SheetJpeg(QColor colour) {
    QImage sheet(827, 1169, QImage::Format_RGB32);
    sheet.fill(colour);
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    sheet.save(&buffer, "JPG");
    return jpeg.toStdString();
}

class PagePicturesTest : public ::testing::Test {
protected:
    void SetUp() override {
        formstest::EnsureGuiApp();
        m_session.blobs["IMG"] = SheetJpeg(Qt::darkGreen);
    }
    void TearDown() override { PagePictures::SetBudget(0); }

    std::unique_ptr<CObjPageItem> StoredPage() {
        auto page = std::make_unique<CObjPageItem>();
        page->m_pageKind = CObjPageItem::kPicturePage;
        page->m_imageId = "IMG";
        page->m_rect = {0, 0, 827, 1169};
        return page;
    }
    // One paint of the page, on its own.
    void Draw(CObjPageItem& page) {
        PagePictures::NewRound();
        gdi::MemoryDc dc(page.m_rect.right + 10, page.m_rect.bottom + 10);
        page.Layout(m_services);
        page.Draw(m_services, dc);
    }

    FakeSession m_session;
    FakeView m_view;
    forms::FormServices m_services{&m_view, &m_session};
};

TEST_F(PagePicturesTest, APageIsDecodedOnceForTheSizeItIsShownAtAndKeepsOnlyThatPicture) {
    auto page = StoredPage();
    Draw(*page);
    Draw(*page);
    EXPECT_EQ(m_session.blobReads, 1);
    EXPECT_FALSE(page->m_image) << "the screen needs no picture larger than it shows";
    EXPECT_EQ(page->PictureBytesHeld(), kScreenPage);
    m_view.zoom = 0.5;
    page->m_rect = {0, 0, 413, 584};
    Draw(*page);
    EXPECT_EQ(m_session.blobReads, 2);
    EXPECT_EQ(page->PictureBytesHeld(), std::size_t{411} * 582 * 4);
    // Printed, the page draws its whole picture, as the printer's resolution needs.
    m_view.printing = true;
    Draw(*page);
    ASSERT_TRUE(page->m_image);
    EXPECT_EQ(page->m_image->GetDisplayWidth(), 827);
}

TEST_F(PagePicturesTest, ManyPagesHoldNoMoreThanTheBudgetAndAPageLetGoIsReadAgain) {
    PagePictures::SetBudget(5 * kScreenPage);
    std::vector<std::unique_ptr<CObjPageItem>> pages;
    for (int i = 0; i < 40; ++i) {
        pages.push_back(StoredPage());
        Draw(*pages.back());
        EXPECT_LE(PagePictures::HeldBytes(), 5 * kScreenPage);
    }
    EXPECT_EQ(PagePictures::HeldPages(), 5u);
    EXPECT_EQ(m_session.blobReads, 40);
    // The first page was let go; drawn again it reads its picture again.
    Draw(*pages.front());
    EXPECT_EQ(m_session.blobReads, 41);
    EXPECT_EQ(PagePictures::HeldPages(), 5u);
    // A page that cannot read its picture again (made in memory and given its picture) is never let go.
    CObjPageItem own;
    own.m_pageKind = CObjPageItem::kPicturePage;
    own.m_rect = {0, 0, 827, 1169};
    own.m_image = CHImg::CHImgSized(827, 1169, 24, nullptr);
    Draw(own);
    for (auto& page : pages) {
        Draw(*page);
    }
    EXPECT_GT(own.PictureBytesHeld(), 0u);
    pages.clear();
    EXPECT_EQ(PagePictures::HeldPages(), 1u) << "destroyed pages leave the set";
}

TEST_F(PagePicturesTest, ThePagesOfOnePaintStayWhateverTheyCost) {
    PagePictures::SetBudget(1);
    std::vector<std::unique_ptr<CObjPageItem>> pages;
    PagePictures::NewRound();
    gdi::MemoryDc dc(900, 1200);
    for (int i = 0; i < 3; ++i) {
        pages.push_back(StoredPage());
        pages.back()->Layout(m_services);
        pages.back()->Draw(m_services, dc);
    }
    EXPECT_EQ(PagePictures::HeldPages(), 3u);
    auto next = StoredPage();
    Draw(*next);
    EXPECT_EQ(PagePictures::HeldPages(), 1u);
}

TEST(ScreenPicture, ASizeNearlyThePicturesOwnKeepsItsPixelsAndOthersAreSmoothed) {
    // Every pixel different from its neighbours, so a shifted, skipped or averaged one shows.
    QImage picture(827, 1169, QImage::Format_RGB32);
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            picture.setPixel(x, y, qRgb(x % 256, y % 256, (x * 7 + y * 13) % 256));
        }
    }
    struct Case {
        const char* name;
        int width;
        int height;
        QPoint origin; // where the picture's pixel (0, 0) of the result comes from; none: averaged
        bool own;
        bool smoothed;
    };
    for (const Case& c : {Case{"zoom 1: its middle", 825, 1167, {1, 1}, true, false},
                          Case{"its own size", 827, 1169, {0, 0}, true, false},
                          Case{"a pixel larger: no black edge", 829, 1171, {0, 0}, false, false},
                          Case{"half the size", 413, 584, {0, 0}, false, true}}) {
        SCOPED_TRACE(c.name);
        const QImage shown = forms::ScaleScreenPicture(picture, c.width, c.height);
        ASSERT_EQ(shown.size(), QSize(c.width, c.height));
        // The first paint's quick picture is the one kept wherever no smoothing is done.
        bool final = false;
        const QImage quick = forms::QuickScreenPicture(picture, c.width, c.height, final);
        EXPECT_EQ(quick.size(), shown.size());
        EXPECT_EQ(final, !c.smoothed);
        if (final) {
            EXPECT_EQ(quick, shown);
        }
        if (c.own) {
            for (const QPoint at : {QPoint(0, 0), QPoint(400, 600), QPoint(c.width - 1, c.height - 1)}) {
                EXPECT_EQ(shown.pixel(at), picture.pixel(at + c.origin)) << at.x() << "," << at.y();
            }
        }
        EXPECT_NE(qGray(shown.pixel(c.width - 1, c.height - 1)), 0) << "the edge is the picture's";
    }
}

// A store whose reads wait until the test lets them go.
class HeldStore : public forms::StoredPictures {
public:
    explicit HeldStore(forms::PictureBytes bytes) : m_bytes(std::move(bytes)) {}

    forms::PictureBytes Read(const std::string&, std::string&) override {
        std::unique_lock lock(m_mutex);
        ++m_reads;
        m_changed.notify_all();
        m_changed.wait(lock, [this] { return m_open; });
        return m_bytes;
    }
    bool WaitForARead() {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::seconds(20), [this] { return m_reads > 0; });
    }
    void LetGo() {
        const std::lock_guard lock(m_mutex);
        m_open = true;
        m_changed.notify_all();
    }
    int Reads() {
        const std::lock_guard lock(m_mutex);
        return m_reads;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    forms::PictureBytes m_bytes;
    int m_reads = 0;
    bool m_open = false;
};

// The pages a view ordered pictures for went (another record, the window closed): what waits for a maker is
// never read and nothing is handed over; what is ordered afterwards is made.
TEST(ScreenPicture, OrdersCalledOffAreNeitherReadNorHandedOver) {
    formstest::EnsureGuiApp();
    const std::string jpeg = SheetJpeg(Qt::darkRed);
    auto store =
        std::make_shared<HeldStore>(std::make_shared<const std::vector<std::uint8_t>>(jpeg.begin(), jpeg.end()));
    forms::PictureOrders orders;
    int handed = 0;
    for (int i = 0; i < 2 * forms::kPictureMakers; ++i) {
        forms::MakeStoredScreenPicture(
            store, "IMG", 700, 900, [&handed](QImage, std::string) { ++handed; }, orders.Current());
    }
    ASSERT_TRUE(store->WaitForARead());
    orders.CallOff();
    bool madeAfter = false;
    forms::MakeStoredScreenPicture(
        store, "IMG", 700, 900, [&madeAfter](QImage picture, std::string) { madeAfter = !picture.isNull(); },
        orders.Current());
    store->LetGo();
    QElapsedTimer clock;
    clock.start();
    while ((!madeAfter || forms::PictureMakersAtWork()) && clock.elapsed() < 20000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    QCoreApplication::processEvents();
    EXPECT_TRUE(madeAfter);
    EXPECT_EQ(handed, 0);
    // Only reads begun before the call-off (one a maker at most) and the later order's.
    EXPECT_LE(store->Reads(), forms::kPictureMakers + 1);
}

} // namespace

// When the application's event loop ends, what is being made is waited for and what still waits for a maker is
// dropped: no maker may run while the application goes (its painter's shared state goes with it).
TEST(ScreenPicture, TheMakersEndWithTheApplicationsEventLoop) {
    formstest::EnsureGuiApp();
    QImage large(4000, 5600, QImage::Format_RGB32);
    large.fill(Qt::darkBlue);
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(large.save(&buffer, "JPG"));
    const auto bytes = std::make_shared<const std::vector<std::uint8_t>>(jpeg.begin(), jpeg.end());
    for (int i = 0; i < 8; ++i) {
        forms::MakeScreenPicture(bytes, 700, 900, [](QImage, std::string) {});
    }
    ASSERT_TRUE(forms::PictureMakersAtWork());
    QTimer::singleShot(0, QCoreApplication::instance(), [] { QCoreApplication::quit(); });
    QCoreApplication::exec();
    EXPECT_FALSE(forms::PictureMakersAtWork());
}
