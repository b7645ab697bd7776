#include "forms/model/PagePictures.h"

#include "forms/model/CObjPageItem.h"
#include "forms/model/PictureBuffers.h"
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
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

namespace forms {

namespace {

// Sizes within a hundredth of the picture's own.
constexpr int kNearlyOwnSize = 100;

// A page shown at about its picture's size (zoom 1 leaves out a pixel or two at the edges) is the picture
// itself: averaging there changes nothing the eye sees and costs as much as a real reduction.
bool NearlyItsSize(const QImage& picture, int width, int height) {
    return !picture.isNull() && width > 0 && height > 0 &&
           std::abs(picture.width() - width) * kNearlyOwnSize <= picture.width() &&
           std::abs(picture.height() - height) * kNearlyOwnSize <= picture.height();
}

// The picture's middle at the size, pixel for pixel: where even the nearest-pixel scaling visits every pixel. A
// picture of whole 32-bit pixels lends its own memory (written to, the middle is copied first); a copy of some
// megabytes would be as many fresh pages to fault in.
QImage MiddleOf(const QImage& picture, int width, int height) {
    const int left = (picture.width() - width) / 2;
    const int top = (picture.height() - height) / 2;
    if (picture.depth() != 32) {
        return picture.copy(left, top, width, height);
    }
    auto* lender = new QImage(picture);
    const uchar* middle = lender->constScanLine(top) + static_cast<std::size_t>(left) * 4;
    return QImage(
        middle, width, height, lender->bytesPerLine(), lender->format(),
        [](void* held) { delete static_cast<QImage*>(held); }, lender);
}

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

bool CalledOff(const PictureOrders::Ticket& ticket) {
    return ticket && ticket->load(std::memory_order_relaxed);
}

// A maker's picture with the reason of a failure; nothing when its order was called off.
using Made = std::optional<std::pair<QImage, std::string>>;

Made ScaleUnlessCalledOff(const QImage& decoded, int width, int height, std::string reason,
                          const PictureOrders::Ticket& ticket) {
    if (CalledOff(ticket)) {
        return std::nullopt;
    }
    return std::make_pair(ScaleScreenPicture(decoded, width, height), std::move(reason));
}

Made DecodeAndScale(const PictureBytes& bytes, int width, int height, const PictureOrders::Ticket& ticket) {
    if (CalledOff(ticket)) {
        return std::nullopt;
    }
    std::string reason;
    const QImage decoded = DecodePagePicture(bytes->data(), bytes->size(), reason);
    return ScaleUnlessCalledOff(decoded, width, height, std::move(reason), ticket);
}

// The making on a maker, its picture handed to `done` on the window thread; without makers, at once.
void Order(std::function<Made()> make, ScreenPictureDone done, PictureOrders::Ticket ticket) {
    QThreadPool* makers = PictureMakers();
    if (makers == nullptr) {
        if (Made made = make()) {
            done(std::move(made->first), std::move(made->second));
        }
        return;
    }
    QCoreApplication* application = QCoreApplication::instance();
    makers->start([make = std::move(make), done = std::move(done), ticket = std::move(ticket), application]() mutable {
        Made made = CalledOff(ticket) ? std::nullopt : make();
        make = nullptr; // the bytes or the decoded picture go as soon as they are used
        if (!made || CalledOff(ticket)) {
            return;
        }
        // The makers end before the application does (EndPictureMakers): it is there to take the picture.
        QMetaObject::invokeMethod(
            application,
            [done = std::move(done), made = std::move(made)]() mutable {
                done(std::move(made->first), std::move(made->second));
            },
            Qt::QueuedConnection);
    });
}

} // namespace

PictureOrders::PictureOrders() : m_calledOff(std::make_shared<std::atomic<bool>>(false)) {}

PictureOrders::~PictureOrders() {
    m_calledOff->store(true, std::memory_order_relaxed);
}

void PictureOrders::CallOff() {
    m_calledOff->store(true, std::memory_order_relaxed);
    m_calledOff = std::make_shared<std::atomic<bool>>(false);
}

void MakeScreenPicture(PictureBytes bytes, int width, int height, ScreenPictureDone done,
                       PictureOrders::Ticket ticket) {
    if (!bytes) {
        done(QImage(), std::string());
        return;
    }
    Order([bytes = std::move(bytes), width, height, ticket]() { return DecodeAndScale(bytes, width, height, ticket); },
          std::move(done), ticket);
}

void MakeScreenPictureFrom(QImage decoded, int width, int height, ScreenPictureDone done,
                           PictureOrders::Ticket ticket) {
    Order([decoded = std::move(decoded), width, height,
           ticket]() { return ScaleUnlessCalledOff(decoded, width, height, {}, ticket); },
          std::move(done), ticket);
}

void MakeStoredScreenPicture(std::shared_ptr<StoredPictures> source, std::string fileId, int width, int height,
                             ScreenPictureDone done, PictureOrders::Ticket ticket) {
    RememberSource(source);
    Order(
        [source = std::move(source), fileId = std::move(fileId), width, height, ticket]() -> Made {
            if (CalledOff(ticket)) {
                return std::nullopt;
            }
            std::string reason;
            const PictureBytes bytes = source->Read(fileId, reason);
            if (!bytes) {
                return std::make_pair(QImage(), std::move(reason));
            }
            return DecodeAndScale(bytes, width, height, ticket);
        },
        std::move(done), ticket);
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
    return CHImgJpeg::ReadMemoryImage(data, size, reason, PictureBuffers::Make);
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

QImage QuickScreenPicture(const QImage& picture, int width, int height, bool& final) {
    final = picture.isNull() || width <= 0 || height <= 0 || NearlyItsSize(picture, width, height);
    if (final) {
        return ScaleScreenPicture(picture, width, height);
    }
    return picture.scaled(width, height, Qt::IgnoreAspectRatio, Qt::FastTransformation);
}

QImage ScaleScreenPicture(const QImage& picture, int width, int height) {
    const bool nearlyItsSize = NearlyItsSize(picture, width, height);
    if (nearlyItsSize && width <= picture.width() && height <= picture.height()) {
        return MiddleOf(picture, width, height);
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
