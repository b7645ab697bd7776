#pragma once

#include <QImage>

#include <cstddef>

// The memory of decoded page pictures, kept for the next one, whichever thread decodes it. Pictures of some megabytes
// are decoded on the picture makers and the long work's workers and dropped on the window thread; the C library kept
// each one's memory in the heap of the thread that decoded it, so a long record paged through held a picture's memory
// per maker beside those in view (its peak a fifth higher). A few buffers of freed pictures are kept here, the rest
// handed back.
namespace forms {

class PictureBuffers {
public:
    // Freed pictures' buffers kept, at most: a clerk's next open and the makers' pictures in flight.
    static constexpr std::size_t kKept = 3;
    // Nor one larger than this: a stored page picture takes 4 MB, a rare huge picture is not kept for the next.
    static constexpr std::size_t kLargestKept = 8 << 20;
    // A small picture's memory is the C library's as any other block.
    static constexpr std::size_t kSmallestKept = 256 << 10;

    // A null picture of the size over a kept buffer that holds it (and not twice over), or over a new one; its
    // buffer comes back here when the last image sharing it goes (any thread).
    static QImage Make(int width, int height, QImage::Format format);

    // Kept memory for one opaque 32-bit picture of the size, written through once, unless a kept buffer holds one
    // already: done before the first record opens, its first picture then faults in no fresh pages on the way to
    // the first paint (some thousand of them for a page, each a trip through the kernel).
    static void MakeReady(int width, int height);

    // The buffers taken from the C library so far: each a picture's worth of fresh pages.
    static std::size_t Made();

    // The buffers kept now, and their bytes.
    static std::size_t Kept();
    static std::size_t KeptBytes();
};

} // namespace forms
