#include "forms/model/PictureBuffers.h"

#include <algorithm>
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
};

// Never destroyed: pictures may be freed at the process's exit, after the statics made before it are gone.
Pool& Buffers() {
    static Pool* const pool = new Pool;
    return *pool;
}

// The smallest kept buffer that holds the bytes and not twice as many, taken out of the pool; a new one when
// none does.
Buffer Take(std::size_t bytes) {
    Pool& pool = Buffers();
    {
        const std::lock_guard lock(pool.mutex);
        auto best = pool.kept.end();
        for (auto it = pool.kept.begin(); it != pool.kept.end(); ++it) {
            const bool fits = it->bytes >= bytes && it->bytes / 2 <= bytes;
            if (fits && (best == pool.kept.end() || it->bytes < best->bytes)) {
                best = it;
            }
        }
        if (best != pool.kept.end()) {
            const Buffer taken = *best;
            pool.kept.erase(best);
            return taken;
        }
    }
    return Buffer{std::malloc(bytes), bytes};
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
    const int depth = QImage(1, 1, format).depth();
    const std::size_t bytesPerLine = (static_cast<std::size_t>(width) * static_cast<std::size_t>(depth) + 31) / 32 * 4;
    if (bytesPerLine > static_cast<std::size_t>(std::numeric_limits<int>::max())) {
        return {};
    }
    const std::size_t bytes = bytesPerLine * static_cast<std::size_t>(height);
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
