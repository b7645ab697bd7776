#pragma once

#include <QImage>

#include <cstddef>

// The memory of decoded page pictures, kept for the next one. Each record opened decodes its first page into a
// picture of some megabytes, on a worker of its own; memory of that size fresh from the kernel faults once a
// page on first touch, and a fault is costly on a virtual machine (the decode took several times as long). A
// few buffers of freed pictures are kept here, the rest handed back, so that the next picture is decoded into
// warm memory while a long record paged through does not grow the program.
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

    // The buffers kept now, and their bytes.
    static std::size_t Kept();
    static std::size_t KeptBytes();
};

} // namespace forms
