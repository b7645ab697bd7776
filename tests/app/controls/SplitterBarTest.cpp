/*
 * Drives the splitter bar with simulated mouse and key input inside a real parent widget. PaneHost
 * hands its size to the bar in the resize handler and places its two panes from the rectangles the
 * bar works out, so the bar's position shows up as pane geometry. The expected pixels all follow
 * from a host 607 wide and a starting position of 20 percent.
 */
#include "app/controls/CSplitterBar.h"
#include "ControlsTestSupport.h"

#include <QLabel>
#include <QListWidget>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// The archive window's use: a result list on the left, the form on the right, laid out from the bar.
class PaneHost : public QWidget {
public:
    PaneHost() {
        resize(607, 300);
        left = new QListWidget(this);
        for (const char* name : {"张三", "李四", "王五"}) {
            left->addItem(QString::fromUtf8(name));
        }
        right = new QLabel(QStringLiteral("表单"), this);
        right->setAlignment(Qt::AlignCenter);
        right->setStyleSheet(QStringLiteral("background: white"));
        bar.Create(this, 1006, {0, 0, 607, 300}, 20, true);
    }

    CSplitterBar bar;
    QListWidget* left;
    QLabel* right;
    int layouts = 0;

protected:
    void resizeEvent(QResizeEvent*) override {
        // Before Create gives it a parent the bar is a window of its own. Create comes last in the
        // constructor, so both pane pointers are set once this test passes.
        if (!bar.isWindow()) {
            bar.SetBounds(0, 0, width(), height());
            Place(left, bar.m_rcFirst);
            Place(right, bar.m_rcSecond);
            ++layouts;
        }
    }

private:
    static void Place(QWidget* w, const gdi::Rect& r) { w->setGeometry(r.left, r.top, r.Width(), r.Height()); }
};

class SplitterBar : public WidgetFixture {
protected:
    // The bar is 7 pixels wide, so x 3 is its centre; y is 210 here, clear of the button that the
    // clicks at y 150 hit.
    QPoint Middle() const { return QPoint(3, host.bar.height() / 2 + 60); }
    PaneHost host;
};

TEST_F(SplitterBar, SitsAtItsPositionAndCollapsesWithItsButton) {
    host.show();
    // 20% of 607 is 121.4, cut to 121; the bar takes 7, which leaves 607 - 128 = 479 for the right
    // pane.
    EXPECT_EQ(host.bar.geometry(), QRect(121, 0, 7, 300));
    EXPECT_EQ(host.left->geometry(), QRect(0, 0, 121, 300));
    EXPECT_EQ(host.right->geometry(), QRect(128, 0, 479, 300));
    SaveScreen(host, "splitter_bar");

    // Read after show(), which lays out too. Only resizeEvent raises the count, so growth means
    // the collapse reached the host as a resize.
    const int before = host.layouts;
    QTest::mouseClick(&host.bar, Qt::LeftButton, {}, QPoint(3, 150));
    EXPECT_TRUE(host.bar.m_bCollapsed);
    EXPECT_EQ(host.bar.geometry().x(), 0);
    EXPECT_EQ(host.left->width(), 0);
    EXPECT_GT(host.layouts, before) << "the parent laid its panes out again";
    SaveScreen(host, "splitter_bar_collapsed");
    QTest::mouseClick(&host.bar, Qt::LeftButton, {}, QPoint(3, 150));
    EXPECT_FALSE(host.bar.m_bCollapsed);
    EXPECT_EQ(host.bar.geometry(), QRect(121, 0, 7, 300));
}

TEST_F(SplitterBar, DragMovesTheDivisionWithinTheBounds) {
    host.show();
    QTest::mousePress(&host.bar, Qt::LeftButton, {}, Middle());
    EXPECT_TRUE(host.bar.IsDragging());
    QTest::mouseMove(&host.bar, Middle() + QPoint(200, 0));
    EXPECT_EQ(host.bar.geometry().x(), 121) << "the bar stays while the outline moves";
    QTest::mouseRelease(&host.bar, Qt::LeftButton, {}, Middle() + QPoint(200, 0));
    EXPECT_FALSE(host.bar.IsDragging());
    // The outline ended at 321..328: the panes meet at its middle, 324, and the position is the first
    // pane's share of the two (54%). The host lays out from the position, 54% of the whole 607 pixels.
    EXPECT_NEAR(host.bar.m_dPosition, 100.0 * 324 / (324 + 276), 1e-9);
    // 324 / 600 is 54%, and 54% of 607 is 327.78, cut to 327.
    EXPECT_EQ(host.bar.geometry().x(), 327);
    EXPECT_EQ(host.left->width(), 327);

    QTest::mousePress(&host.bar, Qt::LeftButton, {}, Middle());
    QTest::mouseMove(&host.bar, Middle() + QPoint(5000, 0));
    QTest::mouseRelease(&host.bar, Qt::LeftButton, {}, Middle() + QPoint(5000, 0));
    EXPECT_EQ(host.right->width(), 0) << "against the right edge";
    EXPECT_NEAR(host.bar.m_dPosition, 100.0, 1e-9);
}

TEST_F(SplitterBar, EscapeEndsTheDragWhereTheOutlineIs) {
    host.show();
    QTest::mousePress(&host.bar, Qt::LeftButton, {}, Middle());
    QTest::mouseMove(&host.bar, Middle() + QPoint(-100, 0));
    QTest::keyClick(&host.bar, Qt::Key_Escape);
    EXPECT_FALSE(host.bar.IsDragging());
    // The outline is at 121 - 100 = 21 with its middle at 24; 24 / 600 is 4%, and 4% of 607 is
    // 24.28, cut to 24.
    EXPECT_EQ(host.bar.geometry().x(), 24);
    EXPECT_EQ(host.left->width(), 24);
}

} // namespace
