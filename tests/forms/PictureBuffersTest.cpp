// Decoded page pictures take the memory of pictures freed before them, and only a few freed ones are kept.
#include "forms/model/PagePictures.h"
#include "forms/model/PictureBuffers.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>

#include <sys/resource.h>
#include <unistd.h>

#include <string>
#include <thread>
#include <vector>

namespace {

using forms::PictureBuffers;

long ThreadPageFaults() {
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_minflt;
}

std::string SheetJpeg() {
    QImage sheet(827, 1169, QImage::Format_RGB32);
    sheet.fill(QColor(200, 190, 180));
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    sheet.save(&buffer, "JPG");
    return jpeg.toStdString();
}

// As each record opened does: its page picture decoded on a worker of its own, and freed when it is done with.
long PageFaultsOfADecodeOnAWorker(const std::string& jpeg) {
    long faults = 0;
    std::thread worker([&jpeg, &faults] {
        const long before = ThreadPageFaults();
        std::string reason;
        QImage picture =
            forms::DecodePagePicture(reinterpret_cast<const std::uint8_t*>(jpeg.data()), jpeg.size(), reason);
        EXPECT_FALSE(picture.isNull()) << reason;
        picture = QImage();
        faults = ThreadPageFaults() - before;
    });
    worker.join();
    return faults;
}

TEST(PictureBuffers, APictureDecodedAfterAnotherWasFreedIsDecodedIntoItsMemory) {
    const std::string jpeg = SheetJpeg();
    const long pages =
        static_cast<long>(std::size_t{827} * 1169 * 4 / static_cast<std::size_t>(::sysconf(_SC_PAGESIZE)));
    PageFaultsOfADecodeOnAWorker(jpeg); // the first picture's memory is new
    for (int worker = 0; worker < 3; ++worker) {
        EXPECT_LT(PageFaultsOfADecodeOnAWorker(jpeg), pages / 4) << "worker " << worker;
    }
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
