/*
 * Slides a band image across a background image, with the counting kept apart from the drawing.
 * The detached thread calls Advance, which packs the next frame into one integer in the shared
 * Animation, and then queues a repaint; paintEvent reads that integer on the UI thread and Compose
 * draws it. The Animation's mutex guards its changing members, while the images belong to the UI
 * thread alone. Prepare must have run before there is a state to count in, so Start and Step call
 * it when it has not.
 */
#include "app/dialogs/CBusyBar.h"

#include "platform/gdi/Dc.h"
#include "platform/gdi/MemoryDc.h"

#include <QMetaObject>
#include <QPainter>
#include <chrono>
#include <mutex>
#include <thread>

namespace {

// A frame is either the band cut at the right edge (kind 1: its first W - x pixels at x), the whole
// band at x (kind 2), or its rightmost pixels at the left edge (kind 3).
constexpr std::int64_t Pack(int kind, int x, int width) {
    // Kind sits from bit 48 up, x in bits 24 to 47 and width in the low 24. Adding 0x8000 keeps a
    // slightly negative x from spilling into the kind bits: x = 12 is stored as 32780. Kinds start
    // at 1, so a packed frame is never negative and -1 stays free for "none".
    return (static_cast<std::int64_t>(kind) << 48) | (static_cast<std::int64_t>(x + 0x8000) << 24) |
           static_cast<std::int64_t>(width & 0xFFFFFF);
}

} // namespace

// What the animation thread counts, and the bar it may ask to repaint (none once the bar stopped it).
struct CBusyBar::Animation {
    explicit Animation(int width) : width(width), position(-width) {}

    // One step; answers the frame it shows.
    std::int64_t Advance() {
        const std::lock_guard lock(mutex);
        std::int64_t shown;
        // With width 20 the position runs -20, -12, -4, 4, 12: three frames of kind 3 showing 0, 8
        // and 16 pixels, one of kind 2 at x = 4, then kind 1 at x = 12 with 8 pixels, after which
        // the pass starts again.
        if (position + kStep >= width) {
            shown = Pack(1, position, width - position);
            entered = 0;
            position = -width;
        } else {
            shown = position > 0 ? Pack(2, position, width) : Pack(3, 0, entered);
            position += kStep;
            entered += kStep;
        }
        frame = shown;
        return shown;
    }

    const int width;
    mutable std::mutex mutex;
    int position;
    // Equals position + width between steps, the part of the band already past the left edge.
    int entered = 0;
    // The frame on show: kind in the top bits, x and width below; -1 while there is none.
    std::int64_t frame = -1;
    bool running = false;
    // Each start's thread goes once another start follows.
    int generation = 0;
    // Read and written only under the mutex. The bar's destructor clears it through Stop, so the
    // thread cannot post to a bar that is gone.
    QWidget* bar = nullptr;
};

CBusyBar::CBusyBar(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_OpaquePaintEvent);
}

CBusyBar::~CBusyBar() {
    Stop();
}

void CBusyBar::Prepare() {
    // The old thread holds its own reference to the old state; unless that is marked stopped
    // before being replaced, the thread would go on counting and asking for repaints.
    Stop();
    // A bar without a size yet still gets images of at least 1 by 1 pixel.
    m_width = std::max(1, width());
    m_height = std::max(1, height());
    m_animation = std::make_shared<Animation>(m_width);
    gdi::MemoryDc background(m_width, m_height);
    background.FillSolidRect({0, 0, m_width, m_height}, kBackground);
    m_background = background.GetBitmap().Image();
    gdi::MemoryDc band(m_width, m_height);
    band.GradientFill({0, 0, m_width / 2, m_height}, kEdge, kCentre, true);
    band.GradientFill({m_width / 2, 0, m_width, m_height}, kCentre, kEdge, true);
    m_band = band.GetBitmap().Image();
}

void CBusyBar::Start() {
    Stop();
    if (!m_animation) {
        Prepare();
    }
    int generation = 0;
    {
        const std::lock_guard lock(m_animation->mutex);
        m_animation->running = true;
        m_animation->bar = this;
        // Tells a restart from the run before it. If Stop and Start both fall within one pause,
        // the old thread wakes to find running true again, but its generation 1 is not the current
        // 2, so it ends instead of doubling the pace.
        generation = ++m_animation->generation;
    }
    const Pause pause =
        m_pause ? m_pause : Pause([](std::chrono::milliseconds time) { std::this_thread::sleep_for(time); });
    // The thread owns a share of the state and a copy of the pause function, so it can outlive the
    // bar.
    std::thread([animation = m_animation, pause, generation] {
        const auto current = [&] { return animation->running && animation->generation == generation; };
        for (;;) {
            pause(std::chrono::milliseconds(kStepMilliseconds));
            {
                const std::lock_guard lock(animation->mutex);
                if (!current()) {
                    return;
                }
            }
            // Advance locks the mutex itself, and std::mutex is not recursive, so the lock of the
            // check above has to be released first.
            animation->Advance();
            const std::lock_guard lock(animation->mutex);
            // Asked again because Stop may have come in since the first check. The update is
            // queued because a widget may only be touched on the UI thread.
            if (current() && animation->bar != nullptr) {
                QMetaObject::invokeMethod(animation->bar, qOverload<>(&QWidget::update), Qt::QueuedConnection);
            }
        }
    }).detach();
}

void CBusyBar::Stop() {
    if (!m_animation) {
        return;
    }
    // The thread pauses without holding this mutex, so the wait here is for a step at most, not
    // for a sleep.
    const std::lock_guard lock(m_animation->mutex);
    m_animation->running = false;
    m_animation->bar = nullptr;
}

bool CBusyBar::IsRunning() const {
    if (!m_animation) {
        return false;
    }
    const std::lock_guard lock(m_animation->mutex);
    return m_animation->running;
}

int CBusyBar::BandPosition() const {
    if (!m_animation) {
        return 0;
    }
    const std::lock_guard lock(m_animation->mutex);
    // Already the place of the next frame: for a bar 20 wide it is -12 after the first step, which
    // showed the band at -20.
    return m_animation->position;
}

QImage CBusyBar::Step() {
    if (!m_animation) {
        Prepare();
    }
    return Compose(m_animation->Advance());
}

QImage CBusyBar::Compose(std::int64_t frame) const {
    // Drawn on a copy, so that the background stays clean for the next frame.
    QImage out = m_background.copy();
    if (frame < 0 || m_band.isNull()) {
        return out;
    }
    const int kind = static_cast<int>(frame >> 48);
    const int x = static_cast<int>((frame >> 24) & 0xFFFFFF) - 0x8000;
    const int w = static_cast<int>(frame & 0xFFFFFF);
    QPainter p(&out);
    switch (kind) {
    case 1:
        p.drawImage(QPoint(x, 0), m_band, QRect(0, 0, w, m_height));
        break;
    case 2:
        p.drawImage(QPoint(x, 0), m_band);
        break;
    default:
        // The first frame of each pass has no pixel of the band inside yet and shows the
        // background only.
        if (w > 0) {
            p.drawImage(QPoint(0, 0), m_band, QRect(m_width - w, 0, w, m_height));
        }
        break;
    }
    return out;
}

void CBusyBar::paintEvent(QPaintEvent*) {
    gdi::Dc dc(this);
    std::int64_t frame = -1;
    if (m_animation) {
        const std::lock_guard lock(m_animation->mutex);
        // Only the number is copied under the lock; composing happens after it, so a slow paint
        // does not hold up the animation thread.
        frame = m_animation->frame;
    }
    if (frame < 0 || m_background.isNull()) {
        dc.GradientFill({0, 0, width(), height()}, kEdge, kCentre, true);
        return;
    }
    dc.DrawImage({0, 0, m_width, m_height}, Compose(frame));
}
