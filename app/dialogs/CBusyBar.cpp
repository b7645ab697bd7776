#include "app/dialogs/CBusyBar.h"

#include "platform/gdi/Dc.h"
#include "platform/gdi/MemoryDc.h"

#include <QMetaObject>
#include <QPainter>
#include <chrono>

namespace {

// A frame is either the band cut at the right edge (kind 1: its first W - x pixels at x), the whole
// band at x (kind 2), or its rightmost pixels at the left edge (kind 3).
constexpr std::int64_t Pack(int kind, int x, int width) {
    return (static_cast<std::int64_t>(kind) << 48) | (static_cast<std::int64_t>(x + 0x8000) << 24) |
           static_cast<std::int64_t>(width & 0xFFFFFF);
}

} // namespace

CBusyBar::CBusyBar(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_OpaquePaintEvent);
}

CBusyBar::~CBusyBar() {
    Stop();
}

void CBusyBar::Prepare() {
    m_running = 0;
    m_width = std::max(1, width());
    m_height = std::max(1, height());
    m_position = -m_width;
    m_entered = 0;
    m_frame = -1;
    gdi::MemoryDc background(m_width, m_height);
    background.FillSolidRect({0, 0, m_width, m_height}, kBackground);
    m_background = background.GetBitmap().Image();
    gdi::MemoryDc band(m_width, m_height);
    band.GradientFill({0, 0, m_width / 2, m_height}, kEdge, kCentre, true);
    band.GradientFill({m_width / 2, 0, m_width, m_height}, kCentre, kEdge, true);
    m_band = band.GetBitmap().Image();
}

void CBusyBar::Start() {
    if (m_thread.joinable()) {
        Stop();
    }
    m_running = 1;
    m_thread = std::thread([this] { Run(); });
}

void CBusyBar::Stop() {
    if (m_running.exchange(0) == 0 && !m_thread.joinable()) {
        return;
    }
    if (m_thread.joinable()) {
        m_thread.join();
    }
}

void CBusyBar::Run() {
    using Clock = std::chrono::steady_clock;
    auto last = Clock::now();
    while (m_running.load() == 1) {
        const auto now = Clock::now();
        if (now - last > std::chrono::milliseconds(kStepMilliseconds)) {
            Step();
            last = now;
            QMetaObject::invokeMethod(this, qOverload<>(&QWidget::update), Qt::QueuedConnection);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

QImage CBusyBar::Step() {
    const int x = static_cast<int>(m_position.load());
    std::int64_t frame;
    if (x + kStep >= m_width) {
        frame = Pack(1, x, m_width - x);
        m_entered = 0;
        m_position = -m_width;
    } else {
        const int entered = static_cast<int>(m_entered.load());
        frame = x > 0 ? Pack(2, x, m_width) : Pack(3, 0, entered);
        m_position = x + kStep;
        m_entered = entered + kStep;
    }
    m_frame = frame;
    return Compose(frame);
}

QImage CBusyBar::Compose(std::int64_t frame) const {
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
        if (w > 0) {
            p.drawImage(QPoint(0, 0), m_band, QRect(m_width - w, 0, w, m_height));
        }
        break;
    }
    return out;
}

void CBusyBar::paintEvent(QPaintEvent*) {
    gdi::Dc dc(this);
    const std::int64_t frame = m_frame.load();
    if (frame < 0 || m_background.isNull()) {
        dc.GradientFill({0, 0, width(), height()}, kEdge, kCentre, true);
        return;
    }
    dc.DrawImage({0, 0, m_width, m_height}, Compose(frame));
}
