#include "forms/model/PictureBuffers.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <limits>
#include <mutex>
#include <vector>

namespace forms {

namespace {

struct Buffer {
    void* memory = nullptr;
    std::size_t bytes = 0;
};

struct Pool {
    std::mutex mutex;
    std::vector<Buffer> kept;
    std::atomic<std::size_t> made{0};
};

// Never destroyed: pictures may be freed at the process's exit, after the statics made before it are gone.
Pool& Buffers() {
    static Pool* const pool = new Pool;
    return *pool;
}

bool Fits(const Buffer& buffer, std::size_t bytes) {
    return buffer.bytes >= bytes && buffer.bytes / 2 <= bytes;
}

// The bytes of an opaque 32-bit picture of the size, or 0 when it has none or is too large to address.
std::size_t PictureBytes(int width, int height, int depth, std::size_t& bytesPerLine) {
    if (width <= 0 || height <= 0) {
        return 0;
    }
    bytesPerLine = (static_cast<std::size_t>(width) * static_cast<std::size_t>(depth) + 31) / 32 * 4;
    if (bytesPerLine > static_cast<std::size_t>(std::numeric_limits<int>::max())) {
        return 0;
    }
    return bytesPerLine * static_cast<std::size_t>(height);
}

Buffer Fresh(std::size_t bytes) {
    Buffers().made.fetch_add(1, std::memory_order_relaxed);
    return Buffer{std::malloc(bytes), bytes};
}

// The smallest kept buffer that holds the bytes and not twice as many, taken out of the pool; a new one when
// none does.
Buffer Take(std::size_t bytes) {
    Pool& pool = Buffers();
    {
        const std::lock_guard lock(pool.mutex);
        auto best = pool.kept.end();
        for (auto it = pool.kept.begin(); it != pool.kept.end(); ++it) {
            if (Fits(*it, bytes) && (best == pool.kept.end() || it->bytes < best->bytes)) {
                best = it;
            }
        }
        if (best != pool.kept.end()) {
            const Buffer taken = *best;
            pool.kept.erase(best);
            return taken;
        }
    }
    return Fresh(bytes);
}

// Kept while there is room; else the smallest buffer goes, this one or a kept one.
void GiveBack(void* info) {
    auto* given = static_cast<Buffer*>(info);
    Buffer freed = *given;
    delete given;
    Pool& pool = Buffers();
    if (freed.bytes <= PictureBuffers::kLargestKept) {
        const std::lock_guard lock(pool.mutex);
        if (pool.kept.size() < PictureBuffers::kKept) {
            pool.kept.push_back(freed);
            return;
        }
        auto smallest = std::min_element(pool.kept.begin(), pool.kept.end(),
                                         [](const Buffer& a, const Buffer& b) { return a.bytes < b.bytes; });
        if (smallest->bytes < freed.bytes) {
            std::swap(*smallest, freed);
        }
    }
    std::free(freed.memory);
}

} // namespace

QImage PictureBuffers::Make(int width, int height, QImage::Format format) {
    if (width <= 0 || height <= 0) {
        return {};
    }
    std::size_t bytesPerLine = 0;
    const std::size_t bytes = PictureBytes(width, height, QImage(1, 1, format).depth(), bytesPerLine);
    if (bytes == 0) {
        return {};
    }
    if (bytes < kSmallestKept) {
        return QImage(width, height, format);
    }
    Buffer buffer = Take(bytes);
    if (buffer.memory == nullptr) {
        return {};
    }
    auto* held = new Buffer(buffer);
    QImage picture(static_cast<uchar*>(buffer.memory), width, height, static_cast<qsizetype>(bytesPerLine), format,
                   GiveBack, held);
    if (picture.isNull()) {
        GiveBack(held);
    }
    return picture;
}

void PictureBuffers::MakeReady(int width, int height) {
    std::size_t bytesPerLine = 0;
    const std::size_t bytes = PictureBytes(width, height, 32, bytesPerLine);
    if (bytes < kSmallestKept || bytes > kLargestKept) {
        return;
    }
    Pool& pool = Buffers();
    {
        const std::lock_guard lock(pool.mutex);
        if (std::any_of(pool.kept.begin(), pool.kept.end(), [bytes](const Buffer& b) { return Fits(b, bytes); })) {
            return;
        }
    }
    Buffer buffer = Fresh(bytes);
    if (buffer.memory == nullptr) {
        return;
    }
    // A write to each page makes it the process's own; a zero written by the C library's own calls could be left
    // out on memory it knows is zero.
    constexpr std::size_t kPage = 4096;
    volatile auto* const bytesOf = static_cast<volatile unsigned char*>(buffer.memory);
    for (std::size_t at = 0; at < bytes; at += kPage) {
        bytesOf[at] = 0;
    }
    GiveBack(new Buffer(buffer));
}

std::size_t PictureBuffers::Made() {
    return Buffers().made.load(std::memory_order_relaxed);
}

std::size_t PictureBuffers::Kept() {
    Pool& pool = Buffers();
    const std::lock_guard lock(pool.mutex);
    return pool.kept.size();
}

std::size_t PictureBuffers::KeptBytes() {
    Pool& pool = Buffers();
    const std::lock_guard lock(pool.mutex);
    std::size_t total = 0;
    for (const Buffer& buffer : pool.kept) {
        total += buffer.bytes;
    }
    return total;
}

} // namespace forms
