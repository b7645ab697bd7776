#pragma once

#include "platform/gdi/Colour.h"

#include <QImage>
#include <QWidget>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>

// The running band of the wait window: a red bar across which a gold band slides from left to right,
// one 8-pixel step every 60 ms. The steps are counted on an animation thread of its own, so the band
// keeps its pace while the UI thread works; the UI thread shows the latest frame at its next paint.
// Stopping never waits for that thread: on a busy machine a sleeping thread may wait long for a CPU to
// wake and end on, and the window closing would wait with it. The thread keeps what it counts in a state
// of its own and touches the bar only while the bar lets it.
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
    // Ends the animation: the thread touches the bar no more, and goes by itself.
    void Stop();
    bool IsRunning() const;

    // Advances one step and answers the frame it shows (the thread advances the same way every 60 ms).
    QImage Step();
    int BandPosition() const;

    // How the animation thread waits between steps (sleeping, unless a test holds it there).
    using Pause = std::function<void(std::chrono::milliseconds)>;
    void SetPause(Pause pause) { m_pause = std::move(pause); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    struct Animation;
    QImage Compose(std::int64_t frame) const;

    QImage m_background;
    QImage m_band;
    int m_width = 0;
    int m_height = 0;
    Pause m_pause;
    // Shared with the animation thread; a new one for each Prepare.
    std::shared_ptr<Animation> m_animation;
};
