/*
 * Lets a splitter widen the tree bar and keeps the chosen width through a pair of read and write
 * callbacks. Each splitter move restarts a single-shot timer, and its timeout does the writing, so
 * one drag ends in one write.
 */
#include "app/frame/TreeBarEdge.h"

#include <QSplitter>
#include <QTimer>
#include <QWidget>

#include <algorithm>

namespace {

// A drag that has rested this long is over: only then the width is written.
constexpr int kRestMs = 600;

} // namespace

// The bar must already have its intended width here, since that width becomes its lower bound. The
// splitter is the parent and so owns this object.
TreeBarEdge::TreeBarEdge(QSplitter& splitter, QWidget& bar, Setting setting)
    : QObject(&splitter), m_splitter(splitter), m_bar(bar), m_setting(std::move(setting)), m_narrowest(bar.width()) {
    m_bar.setMinimumWidth(m_narrowest);
    m_splitter.setChildrenCollapsible(false);
    m_splitter.setHandleWidth(kHandleWidth);
    m_splitter.setStyleSheet(QStringLiteral("QSplitter::handle { background: #b8c2cf; }"));
    m_keep = new QTimer(this);
    m_keep->setSingleShot(true);
    m_keep->setInterval(kRestMs);
    connect(m_keep, &QTimer::timeout, this, [this] {
        const int width = m_bar.width();
        // A width equal to the kept one, a hidden bar or a missing writer leaves the setting
        // untouched.
        if (width != m_kept && m_bar.isVisible() && m_setting.write) {
            m_kept = width;
            m_setting.write(width);
        }
    });
    connect(&m_splitter, &QSplitter::splitterMoved, this, [this] { Moved(); });
}

// The inner max keeps the upper bound from falling below the lower one, which std::clamp requires.
// With a narrowest of 200, a window of 1200 cuts 700 to 600, while a window of 300 gives 200, not
// 150.
int TreeBarEdge::Bounded(int width, int narrowest, int windowWidth) {
    return std::clamp(width, narrowest, std::max(narrowest, windowWidth / 2));
}

void TreeBarEdge::Restore(int windowWidth) {
    m_kept = m_setting.read ? m_setting.read() : 0;
    // Passing the whole window width yields the largest width allowed, which then limits dragging
    // too.
    m_bar.setMaximumWidth(Bounded(windowWidth, m_narrowest, windowWidth));
    const int width = Bounded(m_kept > 0 ? m_kept : m_narrowest, m_narrowest, windowWidth);
    m_splitter.setSizes({width, std::max(0, windowWidth - width)});
}

void TreeBarEdge::Moved() {
    m_keep->start();
}
