#pragma once

#include "net/wire/Frame.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class QObject;

// The buffers of long binary parts, made away from the service's event loop as the parts' bytes arrive:
// zero-filling and first touching new pages would cost the loop most of its time while big frames come,
// and every client waits behind it. A part's buffer is reserved (address space only) at its first step and
// made ready a step at a time, so that a frame holds memory for what has arrived and never its declared
// size ahead; a part whose sender has gone has nothing more made, and what was made for it is freed at once
// on a thread that does nothing else, whatever the makers are busy with.
namespace wire {

class WorkerPool;

class LongPartMaker {
public:
    // One part's buffer while it is made: only the making thread touches it, one step at a time, until it is
    // handed over whole.
    class Part;
    struct Step {
        std::uint8_t* start = nullptr;
        std::size_t ready = 0;
        // The buffer itself once it is ready to its end (of the part's size).
        std::optional<Bytes> whole;
        bool failed = false; // no memory for it
    };
    using Made = std::function<void(Step)>;

    explicit LongPartMaker(std::size_t threads);
    // Waits for the steps being made; those not begun are dropped with what they would have made.
    ~LongPartMaker();
    LongPartMaker(const LongPartMaker&) = delete;
    LongPartMaker& operator=(const LongPartMaker&) = delete;

    std::shared_ptr<Part> Begin(std::size_t size);
    // Makes the part's buffer ready up to `upTo` bytes on a thread of the maker, then calls `made` on
    // `loop`'s thread. The caller asks for a part's next step only once the one before has been told.
    void MakeUpTo(const std::shared_ptr<Part>& part, std::size_t upTo, QObject* loop, Made made);
    // Its sender has gone: no step is made for it any more, and what was made is freed on the freeing
    // thread.
    void Drop(std::shared_ptr<Part> part);
    // Frees the bytes on the freeing thread.
    void Free(Bytes bytes);

private:
    std::unique_ptr<WorkerPool> m_makers;
    std::unique_ptr<WorkerPool> m_freer;
};

} // namespace wire
