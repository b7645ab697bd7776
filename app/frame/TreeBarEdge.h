#pragma once

#include <QObject>

#include <functional>

class QSplitter;
class QTimer;
class QWidget;

// The tree bar's right edge, dragged to widen the bar (in a deep organisation its names are long), and the width the
// clerk left it at, kept in the settings and given back at the next start. The bar is never narrower than it was
// made, nor wider than half the window.
class TreeBarEdge : public QObject {
public:
    // Reads and keeps the width in the settings, away from the splitter's logic.
    struct Setting {
        std::function<int()> read; // 0 when none is kept
        std::function<void(int)> write;
    };
    static constexpr const char* kSetting = "TreeBarWidth";
    static constexpr int kHandleWidth = 4;

    // The splitter holds the bar and, after it, the view; the bar's width as made is its narrowest.
    TreeBarEdge(QSplitter& splitter, QWidget& bar, Setting setting);

    // The width to keep, within its bounds for a window this wide.
    static int Bounded(int width, int narrowest, int windowWidth);

    // Gives the bar its kept width, for a window at most this wide (the screen's).
    void Restore(int windowWidth);

private:
    void Moved();

    QSplitter& m_splitter;
    QWidget& m_bar;
    Setting m_setting;
    int m_narrowest = 0;
    int m_kept = 0;
    QTimer* m_keep = nullptr; // the width is kept once the drag has rested
};
