#pragma once

#include "platform/gdi/Colour.h"

#include <QImage>
#include <QWidget>
#include <atomic>
#include <cstdint>
#include <thread>

// The running band of the wait window: a red bar across which a gold band slides from left to right,
// one 8-pixel step every 60 ms. The steps are counted on an animation thread of its own, so the band
// keeps its pace while the UI thread works; the UI thread shows the latest frame at its next paint.
class CBusyBar : public QWidget {
public:
    static constexpr gdi::COLORREF kBackground = gdi::RGB(204, 0, 0);
    static constexpr gdi::COLORREF kEdge = gdi::RGB(204, 0, 0);
    static constexpr gdi::COLORREF kCentre = gdi::RGB(252, 207, 20);
    static constexpr int kStep = 8;
    static constexpr int kStepMilliseconds = 60;

    explicit CBusyBar(QWidget* parent = nullptr);
    ~CBusyBar() override;

    // Builds the background and band images for the current size and puts the band before the left edge.
    void Prepare();
    void Start();
    // Ends the animation thread and waits for it; at once when it does not run.
    void Stop();
    bool IsRunning() const { return m_running.load() != 0; }

    // Advances one step and answers the frame it shows (also what the thread does every 60 ms).
    QImage Step();
    int BandPosition() const { return static_cast<int>(m_position.load()); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage Compose(std::int64_t frame) const;
    void Run();

    QImage m_background;
    QImage m_band;
    int m_width = 0;
    int m_height = 0;
    std::atomic<int> m_running{0};
    std::atomic<std::int64_t> m_position{0};
    std::atomic<std::int64_t> m_entered{0};
    // The frame on show: kind in the top bits, x and width below; -1 while there is none.
    std::atomic<std::int64_t> m_frame{-1};
    std::thread m_thread;
};
