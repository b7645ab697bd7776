#include "forms/model/PagePictures.h"

#include "forms/model/CObjPageItem.h"
#include "common/image/CHImg.h"
#include "common/image/DibPaint.h"
#include "common/image/ImageFileIo.h"
#include "common/image/ImageFileType.h"
#include "common/image/codecs/CHImgJpeg.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThreadPool>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <unordered_map>
#include <vector>

namespace forms {

namespace {

// Sizes within a hundredth of the picture's own.
constexpr int kNearlyOwnSize = 100;

// The pages holding decoded pixels, each with the moment it last took or drew them.
struct Use {
    std::uint64_t when = 0;
    std::uint64_t round = 0;
};

struct HeldSet {
    std::mutex mutex;
    std::unordered_map<CObjPageItem*, Use> used;
    std::uint64_t clock = 0;
    std::uint64_t round = 1;
    std::size_t budget = PagePictures::kDefaultBudget;
};

HeldSet& Held() {
    static HeldSet set;
    return set;
}

// A page's picture takes a core for some milliseconds; a few at once fill the pages in view.
constexpr int kPictureMakers = 4;

QPointer<QThreadPool>& Makers() {
    static QPointer<QThreadPool> makers;
    return makers;
}

// The stored pictures the makers were given to read, so that their end need not wait for a read under way.
struct Sources {
    std::mutex mutex;
    std::vector<std::weak_ptr<StoredPictures>> known;
};

// Never destroyed: the makers end at the process's exit too, after the statics made before them are gone.
Sources& ReadSources() {
    static Sources* const sources = new Sources;
    return *sources;
}

void RememberSource(const std::shared_ptr<StoredPictures>& source) {
    Sources& sources = ReadSources();
    const std::lock_guard lock(sources.mutex);
    std::erase_if(sources.known, [](const std::weak_ptr<StoredPictures>& known) { return known.expired(); });
    for (const std::weak_ptr<StoredPictures>& known : sources.known) {
        if (known.lock() == source) {
            return;
        }
    }
    sources.known.push_back(source);
}

void CloseSources() {
    std::vector<std::shared_ptr<StoredPictures>> open;
    {
        Sources& sources = ReadSources();
        const std::lock_guard lock(sources.mutex);
        for (const std::weak_ptr<StoredPictures>& known : sources.known) {
            if (std::shared_ptr<StoredPictures> source = known.lock()) {
                open.push_back(std::move(source));
            }
        }
        sources.known.clear();
    }
    for (const std::shared_ptr<StoredPictures>& source : open) {
        source->Close();
    }
}

// The makers belong to the application; they never expire, so that the next document finds them started.
// They end before the application does: when its event loop ends, or at the process's exit for an
// application that is never taken down (the tests').
QThreadPool* PictureMakers() {
    QPointer<QThreadPool>& makers = Makers();
    QCoreApplication* application = QCoreApplication::instance();
    if (makers.isNull() && application != nullptr) {
        makers = new QThreadPool(application);
        makers->setMaxThreadCount(std::clamp(QThread::idealThreadCount(), 1, kPictureMakers));
        makers->setExpiryTimeout(-1);
        QObject::connect(application, &QCoreApplication::aboutToQuit, makers.data(), [] { forms::EndPictureMakers(); });
        static const bool endAtExit = std::atexit([] { forms::EndPictureMakers(); }) == 0;
        (void)endAtExit;
    }
    return makers.data();
}

QImage MakeScreenPictureNow(const PictureBytes& bytes, int width, int height, std::string& reason) {
    return ScaleScreenPicture(DecodePagePicture(bytes->data(), bytes->size(), reason), width, height);
}

} // namespace

void MakeScreenPicture(PictureBytes bytes, int width, int height, ScreenPictureDone done) {
    QThreadPool* makers = PictureMakers();
    if (makers == nullptr || !bytes) {
        std::string reason;
        QImage picture = bytes ? MakeScreenPictureNow(bytes, width, height, reason) : QImage();
        done(std::move(picture), std::move(reason));
        return;
    }
    QCoreApplication* application = QCoreApplication::instance();
    makers->start([bytes = std::move(bytes), width, height, done = std::move(done), application]() mutable {
        std::string reason;
        QImage picture = MakeScreenPictureNow(bytes, width, height, reason);
        bytes.reset();
        // The makers end before the application does (EndPictureMakers): it is there to take the picture.
        QMetaObject::invokeMethod(
            application,
            [done = std::move(done), picture = std::move(picture), reason = std::move(reason)]() mutable {
                done(std::move(picture), std::move(reason));
            },
            Qt::QueuedConnection);
    });
}

void MakeStoredScreenPicture(std::shared_ptr<StoredPictures> source, std::string fileId, int width, int height,
                             ScreenPictureDone done) {
    RememberSource(source);
    auto readAndMake = [source = std::move(source), fileId = std::move(fileId), width, height]() {
        std::string reason;
        PictureBytes bytes = source->Read(fileId, reason);
        QImage picture = bytes ? MakeScreenPictureNow(bytes, width, height, reason) : QImage();
        return std::make_pair(std::move(picture), std::move(reason));
    };
    QThreadPool* makers = PictureMakers();
    if (makers == nullptr) {
        auto [picture, reason] = readAndMake();
        done(std::move(picture), std::move(reason));
        return;
    }
    QCoreApplication* application = QCoreApplication::instance();
    makers->start([readAndMake = std::move(readAndMake), done = std::move(done), application]() mutable {
        auto [picture, reason] = readAndMake();
        QMetaObject::invokeMethod(
            application,
            [done = std::move(done), picture = std::move(picture), reason = std::move(reason)]() mutable {
                done(std::move(picture), std::move(reason));
            },
            Qt::QueuedConnection);
    });
}

// Pictures nobody will see any more are not made; those being made are waited for, their reads cut short. A
// maker scales with the toolkit's painter, whose shared state goes when the application does: no maker may still
// run then.
void EndPictureMakers() {
    if (QThreadPool* makers = Makers().data()) {
        makers->clear();
        CloseSources();
        makers->waitForDone();
    }
}

bool PictureMakersAtWork() {
    QThreadPool* makers = Makers().data();
    return makers != nullptr && !makers->waitForDone(0);
}

QImage DecodePagePicture(const std::uint8_t* data, std::size_t size, std::string& reason) {
    return CHImgJpeg::ReadMemoryImage(data, size, reason);
}

QImage ScalePagePicture(const QImage& picture, int width, int height) {
    if (picture.isNull() || width <= 0 || height <= 0) {
        return {};
    }
    if (picture.width() == width && picture.height() == height) {
        return picture;
    }
    return picture.scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

QImage ScaleScreenPicture(const QImage& picture, int width, int height) {
    // A page shown at about its picture's size (zoom 1 leaves out a pixel or two at the edges) is the picture
    // itself: averaging there changes nothing the eye sees and costs as much as a real reduction.
    const bool nearlyItsSize = !picture.isNull() && width > 0 && height > 0 &&
                               std::abs(picture.width() - width) * kNearlyOwnSize <= picture.width() &&
                               std::abs(picture.height() - height) * kNearlyOwnSize <= picture.height();
    if (nearlyItsSize && width <= picture.width() && height <= picture.height()) {
        // Its middle, pixel for pixel: a copy of rows, where even the nearest-pixel scaling visits every pixel.
        return picture.copy((picture.width() - width) / 2, (picture.height() - height) / 2, width, height);
    }
    if (nearlyItsSize) {
        return picture.scaled(width, height, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    }
    return ScalePagePicture(picture, width, height);
}

PictureBytes MakePagePicture(const std::string& path, const JpegOptions& options, std::string& reason) {
    reason.clear();
    QImage picture;
    const int type = GetImageFileType(path);
    if (type == image::kTypeJpeg) {
        // The common case, a scanned JPEG: decoded straight into the image the scaler takes.
        std::optional<std::string> bytes = image::ReadImageFile(path, reason);
        if (!bytes) {
            return nullptr;
        }
        picture =
            CHImgJpeg::ReadMemoryImage(reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size(), reason);
    } else {
        CHImg file(path, type, nullptr);
        reason = file.GetLastError();
        picture = image::DibToQImage(file.GetDib());
    }
    if (picture.isNull()) {
        return nullptr;
    }
    const QImage sheet = ScalePagePicture(picture, kPagePictureWidth, kPagePictureHeight);
    picture = QImage();
    if (sheet.isNull()) {
        reason = std::string(image::kReasonTooLarge);
        return nullptr;
    }
    // The encoder takes blue, green, red rows; the sheet's pixels carry a fourth byte.
    std::vector<std::uint8_t> line(static_cast<std::size_t>(sheet.width()) * 3);
    JpegRows rows{sheet.width(), sheet.height(), false, true, kPagePicturePelsPerMeter, kPagePicturePelsPerMeter, {}};
    rows.row = [&sheet, &line](int y) -> const std::uint8_t* {
        const auto* pixel = reinterpret_cast<const QRgb*>(sheet.constScanLine(y));
        for (std::size_t x = 0; x < line.size() / 3; ++x) {
            line[3 * x] = static_cast<std::uint8_t>(qBlue(pixel[x]));
            line[3 * x + 1] = static_cast<std::uint8_t>(qGreen(pixel[x]));
            line[3 * x + 2] = static_cast<std::uint8_t>(qRed(pixel[x]));
        }
        return line.data();
    };
    auto jpeg = std::make_shared<std::vector<std::uint8_t>>();
    const image::ByteSink append = [&jpeg](const void* bytes, std::size_t length) {
        const auto* from = static_cast<const std::uint8_t*>(bytes);
        try {
            jpeg->insert(jpeg->end(), from, from + length);
        } catch (const std::bad_alloc&) {
            return false;
        }
        return true;
    };
    if (!CHImgJpeg::EncodeRowsTo(rows, options, append, reason)) {
        return nullptr;
    }
    jpeg->shrink_to_fit();
    return jpeg;
}

void PagePictures::Touch(CObjPageItem& page) {
    std::vector<CObjPageItem*> dropped;
    {
        HeldSet& set = Held();
        std::lock_guard<std::mutex> lock(set.mutex);
        set.used[&page] = Use{++set.clock, set.round};
        std::size_t total = 0;
        for (const auto& [held, use] : set.used) {
            total += held->PictureBytesHeld();
        }
        // The least recently drawn first; the pages of this round stay whatever they cost.
        std::vector<std::pair<std::uint64_t, CObjPageItem*>> order;
        for (const auto& [held, use] : set.used) {
            if (use.round != set.round && held->CanReadPictureAgain()) {
                order.emplace_back(use.when, held);
            }
        }
        std::sort(order.begin(), order.end());
        for (const auto& [when, held] : order) {
            if (total <= set.budget) {
                break;
            }
            total -= held->PictureBytesHeld();
            set.used.erase(held);
            dropped.push_back(held);
        }
    }
    for (CObjPageItem* held : dropped) {
        held->DropPicture();
    }
}

void PagePictures::NewRound() {
    HeldSet& set = Held();
    std::lock_guard<std::mutex> lock(set.mutex);
    ++set.round;
}

void PagePictures::Forget(CObjPageItem& page) {
    HeldSet& set = Held();
    std::lock_guard<std::mutex> lock(set.mutex);
    set.used.erase(&page);
}

std::size_t PagePictures::HeldPages() {
    HeldSet& set = Held();
    std::lock_guard<std::mutex> lock(set.mutex);
    return set.used.size();
}

std::size_t PagePictures::HeldBytes() {
    HeldSet& set = Held();
    std::lock_guard<std::mutex> lock(set.mutex);
    std::size_t total = 0;
    for (const auto& [held, use] : set.used) {
        total += held->PictureBytesHeld();
    }
    return total;
}

void PagePictures::SetBudget(std::size_t bytes) {
    HeldSet& set = Held();
    std::lock_guard<std::mutex> lock(set.mutex);
    set.budget = bytes == 0 ? kDefaultBudget : bytes;
}

std::size_t PagePictures::Budget() {
    HeldSet& set = Held();
    std::lock_guard<std::mutex> lock(set.mutex);
    return set.budget;
}

} // namespace forms
