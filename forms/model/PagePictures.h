#pragma once

#include "common/image/JpegOptions.h"

#include <QImage>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// The pictures of picture pages. A page keeps its picture as the JPEG bytes stored in AD03 (or about to
// be); the picture is decoded when the page is first drawn, printed or exported, and the decoded pictures
// of all open documents together form one bounded set: the least recently drawn go first once the set
// holds more than its budget, and are decoded again when they are needed after that.
namespace forms {

class CObjPageItem;

// The JPEG bytes of a page picture, shared rather than copied on their way to the store.
using PictureBytes = std::shared_ptr<const std::vector<std::uint8_t>>;

// A page picture is kept at the size of a screen page at zoom 1, with the screen's resolution.
inline constexpr int kPagePictureWidth = 827;
inline constexpr int kPagePictureHeight = 1169;
inline constexpr std::int32_t kPagePicturePelsPerMeter = 3779;

// The picture in JPEG bytes as an opaque 32-bit image; a null image with the reason when it is no JPEG
// (any thread).
QImage DecodePagePicture(const std::uint8_t* data, std::size_t size, std::string& reason);
// The picture stretched smoothly to the size, as the halftone drawing gives it (any thread).
QImage ScalePagePicture(const QImage& picture, int width, int height);
// The same for the screen, where a size within a hundredth of the picture's own is shown by taking its
// pixels as they are: a smaller one is the picture's middle.
QImage ScaleScreenPicture(const QImage& picture, int width, int height);

// The page picture of a picture file: the file read and decoded once, stretched to the page once and
// encoded once as JPEG with the options; nothing, with the reason, when the file holds no picture the
// system reads (any thread).
PictureBytes MakePagePicture(const std::string& path, const JpegOptions& options, std::string& reason);

// At most this many pictures are made at once: a page's picture takes a core for some milliseconds, and a few
// fill the pages in view.
inline constexpr int kPictureMakers = 4;

// A screen picture for a page's first paint, made at once: where ScaleScreenPicture only takes the picture's
// own pixels it is that very picture (`final`), else the nearest pixels, which the smooth one made by the
// makers replaces a moment later (any thread).
QImage QuickScreenPicture(const QImage& picture, int width, int height, bool& final);

// The pictures a view has ordered from the makers. When the view lets its pages go (another record, the window
// closed) it calls them off: a maker drops an order it has not finished at its next step (the read, the
// decode, the scaling) and hands nothing over, so that no core works on pages nobody will see. Called on the
// window thread; the makers only look.
class PictureOrders {
public:
    // What an order carries to its maker; none is never called off.
    using Ticket = std::shared_ptr<const std::atomic<bool>>;

    PictureOrders();
    ~PictureOrders();
    PictureOrders(const PictureOrders&) = delete;
    PictureOrders& operator=(const PictureOrders&) = delete;

    // The orders given so far are called off; those given afterwards stand.
    void CallOff();
    Ticket Current() const { return m_calledOff; }

private:
    std::shared_ptr<std::atomic<bool>> m_calledOff;
};

// Screen pictures made away from the window thread, on a few workers that stay alive from one document to
// the next: the bytes decoded and scaled to the size, then handed with the reason of a failure (a null
// picture) to `done` on the window thread, through the application's event loop, unless the order was called
// off meanwhile. Without an application the picture is made and handed over at once. Called on the window
// thread.
using ScreenPictureDone = std::function<void(QImage picture, std::string reason)>;
void MakeScreenPicture(PictureBytes bytes, int width, int height, ScreenPictureDone done,
                       PictureOrders::Ticket ticket = {});
// The same for a picture already decoded (the first page's, decoded on the opening path): only scaled.
void MakeScreenPictureFrom(QImage decoded, int width, int height, ScreenPictureDone done,
                           PictureOrders::Ticket ticket = {});
// Where the makers read the stored picture of a page (AD03.SJ by its file id): from any thread, never through
// the window thread's connection, so that a slow disk holds a maker and not the window.
class StoredPictures {
public:
    virtual ~StoredPictures() = default;
    // The picture's bytes; null, with the reason (none when there is no such row or no bytes in it), else.
    virtual PictureBytes Read(const std::string& fileId, std::string& reason) = 0;
    // From any thread: the read under way fails at once rather than being waited for to its end, and so does every
    // read after it (the program is closing).
    virtual void Close() {}
};
// The same as MakeScreenPicture for a stored picture: the maker that decodes it reads it first. A picture
// that cannot be read comes as a null picture with the reason. Called on the window thread.
void MakeStoredScreenPicture(std::shared_ptr<StoredPictures> source, std::string fileId, int width, int height,
                             ScreenPictureDone done, PictureOrders::Ticket ticket = {});
// Whether a picture is being made or waits for a maker (the makers end with the application's event loop).
bool PictureMakersAtWork();
// The makers end (when the application's event loop does, or at the process's exit): pictures not begun are
// dropped, the stored pictures they read are closed (a slow disk's or service's read under way fails at once),
// and the pictures being made are waited for. Called on the window thread.
void EndPictureMakers();

// The bounded set of decoded page pictures. Pages enter it when they take a decoded picture and leave it
// when they let it go or are destroyed; only pages that can read their picture again are let go by it.
// Window thread only.
class PagePictures {
public:
    // About sixteen screen pages at zoom 1.
    static constexpr std::size_t kDefaultBudget = std::size_t{64} << 20;

    // The page holds decoded pixels (again): it becomes the most recently drawn, and the least recently
    // drawn others that can be read again let theirs go while the set is over its budget. Pages drawn in
    // the current round are kept whatever they cost: what one paint or one printed page needs at once.
    static void Touch(CObjPageItem& page);
    // A new paint of a view, or the next page of a print or an export, begins.
    static void NewRound();
    // The page holds no decoded pixels any more.
    static void Forget(CObjPageItem& page);

    // The pages holding decoded pixels, and their bytes.
    static std::size_t HeldPages();
    static std::size_t HeldBytes();
    // Tests make the set smaller; 0 sets the default again.
    static void SetBudget(std::size_t bytes);
    static std::size_t Budget();
};

} // namespace forms
