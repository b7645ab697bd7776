// Decoded page pictures take the memory of pictures freed before them, and only a few freed ones are kept.
#include "forms/model/PagePictures.h"
#include "forms/model/PictureBuffers.h"
#include "tests/ThreadFaults.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>

#include <malloc.h>
#include <sys/resource.h>

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using forms::PictureBuffers;

std::string SheetJpeg() {
    QImage sheet(forms::kPagePictureWidth, forms::kPagePictureHeight, QImage::Format_RGB32);
    sheet.fill(QColor(200, 190, 180));
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    sheet.save(&buffer, "JPG");
    return jpeg.toStdString();
}

// The bytes the C library holds for the program: in use and free in its heaps, and mapped on their own.
std::size_t HeapBytes() {
    const struct mallinfo2 info = ::mallinfo2();
    return info.arena + info.hblkhd;
}

// As the picture makers page through a long record: each page's picture decoded on the next maker in turn, each
// maker with a heap of its own, and dropped on the window thread once its page is out of view.
TEST(PictureBuffers, PagingThroughPicturesDecodedOnSeveralMakersHoldsAFewPicturesMemory) {
    constexpr int kMakers = 4;
    constexpr int kPages = 24;
    const std::string jpeg = SheetJpeg();
    const std::size_t pictureBytes = std::size_t{forms::kPagePictureWidth} * forms::kPagePictureHeight * 4;
    std::mutex mutex;
    std::condition_variable turn;
    int page = 0;
    QImage decoded;
    const std::size_t before = HeapBytes();
    std::vector<std::thread> makers;
    for (int maker = 0; maker < kMakers; ++maker) {
        makers.emplace_back([&, maker] {
            for (;;) {
                std::unique_lock lock(mutex);
                turn.wait(lock, [&] { return page >= kPages || (page % kMakers == maker && decoded.isNull()); });
                if (page >= kPages) {
                    return;
                }
                std::string reason;
                decoded =
                    forms::DecodePagePicture(reinterpret_cast<const std::uint8_t*>(jpeg.data()), jpeg.size(), reason);
                EXPECT_FALSE(decoded.isNull()) << reason;
                turn.notify_all();
            }
        });
    }
    for (int k = 0; k < kPages; ++k) {
        std::unique_lock lock(mutex);
        turn.wait(lock, [&] { return !decoded.isNull(); });
        decoded = QImage();
        ++page;
        turn.notify_all();
    }
    for (std::thread& maker : makers) {
        maker.join();
    }
    const std::size_t grown = HeapBytes() > before ? HeapBytes() - before : 0;
    // The picture in view and the one kept for the next; not one left behind in each maker's heap.
    EXPECT_LE(grown, 2 * pictureBytes) << grown / pictureBytes << " pictures' memory held";
}

TEST(PictureBuffers, AFreedBufferServesTheNextPictureItHoldsAndOnlyAFewAreKept) {
    // Larger than a page's picture: only its own buffer holds the next one.
    QImage large = PictureBuffers::Make(1000, 1300, QImage::Format_RGB32);
    ASSERT_FALSE(large.isNull());
    large.fill(Qt::white);
    const uchar* memory = large.constBits();
    large = QImage();
    QImage again = PictureBuffers::Make(1000, 1290, QImage::Format_RGB32);
    EXPECT_EQ(again.constBits(), memory);
    again = QImage();

    std::vector<QImage> inFlight;
    for (std::size_t k = 0; k < PictureBuffers::kKept + 3; ++k) {
        inFlight.push_back(PictureBuffers::Make(827, 1169, QImage::Format_RGB32));
        inFlight.back().fill(Qt::black);
    }
    inFlight.clear();
    EXPECT_EQ(PictureBuffers::Kept(), PictureBuffers::kKept);
    EXPECT_LE(PictureBuffers::KeptBytes(), PictureBuffers::kKept * PictureBuffers::kLargestKept);

    // A picture far larger than a page's is handed back, not kept.
    const std::size_t kept = PictureBuffers::KeptBytes();
    QImage huge = PictureBuffers::Make(3000, 3000, QImage::Format_RGB32);
    ASSERT_FALSE(huge.isNull());
    huge = QImage();
    EXPECT_EQ(PictureBuffers::KeptBytes(), kept);
}

// Memory made ready for a page's picture before any record opens is the first decoded page's: the decode takes no
// fresh buffer and faults in next to none of its pages. Sizes no page picture has are not made ready.
TEST(PictureBuffers, MemoryMadeReadyServesTheFirstPageDecodedWithItsPagesFaultedIn) {
    const std::string jpeg = SheetJpeg();
    // Pictures still in view hold whatever page-sized memory was kept before.
    std::vector<QImage> inView;
    for (std::size_t k = 0; k < PictureBuffers::kKept; ++k) {
        inView.push_back(
            PictureBuffers::Make(forms::kPagePictureWidth, forms::kPagePictureHeight, QImage::Format_RGB32));
    }
    const std::size_t kept = PictureBuffers::Kept();
    PictureBuffers::MakeReady(40, 40);
    PictureBuffers::MakeReady(3000, 3000);
    EXPECT_EQ(PictureBuffers::Kept(), kept);

    PictureBuffers::MakeReady(forms::kPagePictureWidth, forms::kPagePictureHeight);
    PictureBuffers::MakeReady(forms::kPagePictureWidth, forms::kPagePictureHeight);
    EXPECT_EQ(PictureBuffers::Kept(), kept + 1) << "made ready once";
    const std::size_t made = PictureBuffers::Made();
    const std::size_t pictureBytes = std::size_t{forms::kPagePictureWidth} * forms::kPagePictureHeight * 4;
    const long before = PagesFaultedByThisThread();
    std::string reason;
    const QImage decoded =
        forms::DecodePagePicture(reinterpret_cast<const std::uint8_t*>(jpeg.data()), jpeg.size(), reason);
    const long faulted = PagesFaultedByThisThread() - before;
    ASSERT_FALSE(decoded.isNull()) << reason;
    EXPECT_EQ(PictureBuffers::Made(), made);
    // The decoder's own tables and rows take a few pages; the picture alone would take about a thousand.
    EXPECT_LT(faulted, static_cast<long>(pictureBytes / 4096 / 8)) << faulted << " pages faulted in";
}

TEST(PictureBuffers, APictureWrittenToKeepsItsMemoryAndOneOfNoSizeIsNull) {
    QImage picture = PictureBuffers::Make(827, 1169, QImage::Format_Grayscale8);
    ASSERT_FALSE(picture.isNull());
    EXPECT_EQ(picture.bytesPerLine(), 828);
    const uchar* memory = picture.constBits();
    picture.scanLine(3)[0] = 1;
    EXPECT_EQ(picture.constBits(), memory);
    EXPECT_TRUE(PictureBuffers::Make(0, 7, QImage::Format_RGB32).isNull());
}

} // namespace
