#pragma once

#include <string>

namespace ui {

// What long work tells the window that accompanies it. Logic code takes one as a parameter, so that the
// same loop runs on a worker thread or in slices on the UI thread, with a window or without one; it
// never learns which. Every call may come from the worker thread.
class WorkMonitor {
public:
    virtual ~WorkMonitor() = default;

    // A point between two slices of the work: on the UI thread the window catches up here (its busy bar
    // moves, the percentage shows); on a worker thread it costs nothing. Call it often (every few
    // milliseconds of work); it pumps the events only when enough time has passed.
    virtual void Tick() = 0;
    // How far the work is, 0 to 100; shown by the progress window.
    virtual void SetPos(int percent) = 0;
    // What the work does now; shown by the wait or the progress window.
    virtual void SetText(const std::string& text) = 0;
};

// A monitor that shows nothing: for work run without a window (batch runs, tools, tests).
class NoWorkMonitor : public WorkMonitor {
public:
    void Tick() override {}
    void SetPos(int) override {}
    void SetText(const std::string&) override {}
};

} // namespace ui
