#include "net/server/LongPartMaker.h"

#include "net/server/WorkerPool.h"

#include <QMetaObject>
#include <QObject>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <new>

namespace wire {

class LongPartMaker::Part {
public:
    explicit Part(std::size_t size) : size(size) {}

    const std::size_t size;
    std::atomic<bool> dropped{false};
    // Held by the step being made and by the freeing of what was made.
    std::mutex lock;
    Bytes buffer;
};

LongPartMaker::LongPartMaker(std::size_t threads)
    : m_makers(std::make_unique<WorkerPool>(threads)), m_freer(std::make_unique<WorkerPool>(1)) {}

LongPartMaker::~LongPartMaker() = default;

std::shared_ptr<LongPartMaker::Part> LongPartMaker::Begin(std::size_t size) {
    return std::make_shared<Part>(size);
}

void LongPartMaker::MakeUpTo(const std::shared_ptr<Part>& part, std::size_t upTo, QObject* loop, Made made) {
    m_makers->Post([part, upTo, loop, made = std::move(made)] {
        auto step = std::make_shared<Step>();
        {
            const std::lock_guard<std::mutex> hold(part->lock);
            if (part->dropped) {
                Bytes().swap(part->buffer);
                return; // its sender has gone: nothing is made for it
            }
            try {
                // The whole part's address space at the first step (no page of it is touched), so that the
                // buffer never moves; each step zero-fills, and so touches, only its own pages.
                if (part->buffer.capacity() < part->size) {
                    part->buffer.reserve(part->size);
                }
                if (upTo > part->buffer.size()) {
                    part->buffer.resize(std::min(upTo, part->size));
                }
                step->start = part->buffer.data();
                step->ready = part->buffer.size();
                if (step->ready == part->size) {
                    step->whole = std::move(part->buffer);
                    part->buffer = Bytes();
                }
            } catch (const std::bad_alloc&) {
                Bytes().swap(part->buffer);
                step->failed = true;
            }
        }
        QMetaObject::invokeMethod(
            loop, [made, step] { made(std::move(*step)); }, Qt::QueuedConnection);
    });
}

void LongPartMaker::Drop(std::shared_ptr<Part> part) {
    if (!part) {
        return;
    }
    part->dropped = true;
    m_freer->Post([part = std::move(part)] {
        const std::lock_guard<std::mutex> hold(part->lock);
        Bytes().swap(part->buffer);
    });
}

void LongPartMaker::Free(Bytes bytes) {
    if (bytes.capacity() == 0) {
        return;
    }
    m_freer->Post([held = std::make_shared<Bytes>(std::move(bytes))] { Bytes().swap(*held); });
}

} // namespace wire
