// An organisation many levels deep in the tree panel: every name is read whole, and the tree bar is widened by
// dragging its edge, the width kept for the next start.
#include "tests/app/AppTestSupport.h"
#include "tests/app/mainwin/MainWindowTestSupport.h"

#include "app/commands/CommandIds.h"
#include "app/frame/TreeBarEdge.h"
#include "app/org/CDlgMenu.h"
#include "app/org/OrgTreeControl.h"
#include "app/shell/SettingNames.h"

#include <QScrollBar>
#include <QSplitter>
#include <QSplitterHandle>

namespace {

using namespace std::chrono_literals;

constexpr int kLevels = 9;

class DeepTree : public MainWindowTest {
protected:
    // Nine units, each below the one before, with a person at every level.
    void StartWithChain() {
        std::vector<std::string> rows;
        std::string parent;
        for (int level = 1; level <= kLevels; ++level) {
            const std::string unit = "u" + std::to_string(level);
            rows.push_back(Unit(unit, "第" + std::to_string(level) + "级纪律检查监察审理室", parent, 1));
            rows.push_back(Person("p" + std::to_string(level), "欧阳第" + std::to_string(level) + "级人员", unit, 2));
            parent = unit;
        }
        Seed(rows);
        ASSERT_TRUE(m_app->InitInstance());
        Frame()->showNormal();
        Frame()->resize(1200, 800);
        QApplication::processEvents();
    }
    OrgTreeControl& Tree() { return *TreePanel()->Tree(); }
    QSplitter& Splitter() { return *static_cast<QSplitter*>(TreePanel()->parentWidget()->parentWidget()); }
    int BarWidth() { return TreePanel()->parentWidget()->width(); }
};

TEST_F(DeepTree, EveryNameOfANineLevelChainIsWholeWhenScrolledTo) {
    StartWithChain();
    TreePanel()->ExpandAll(nullptr, 1);
    QApplication::processEvents();
    OrgTreeControl& tree = Tree();
    const QFontMetrics metrics(tree.font());
    for (int level = 1; level <= kLevels; ++level) {
        for (const std::string& id : {"u" + std::to_string(level), "p" + std::to_string(level)}) {
            SCOPED_TRACE(id);
            QTreeWidgetItem* item = TreePanel()->FindItemById(id);
            ASSERT_NE(item, nullptr);
            tree.scrollToItem(item);
            QApplication::processEvents(); // painted, then the column follows its widest row
            QApplication::processEvents();
            // Scrolled to the right as far as it goes, the name's end is inside the window.
            tree.horizontalScrollBar()->setValue(tree.horizontalScrollBar()->maximum());
            QApplication::processEvents();
            const QRect row = tree.visualItemRect(item);
            const int nameEnd = row.left() + tree.iconSize().width() + metrics.horizontalAdvance(item->text(0));
            EXPECT_LE(nameEnd, tree.viewport()->width()) << item->text(0).toStdString();
        }
    }
    EXPECT_GT(tree.horizontalScrollBar()->maximum(), 0) << "a horizontal scroll bar";
    SaveScreen(*Frame(), "deep_tree_scrolled_right");
    tree.horizontalScrollBar()->setValue(0);
    tree.scrollToTop();
    QApplication::processEvents();
    SaveScreen(*Frame(), "deep_tree_top");
}

TEST_F(DeepTree, TheTreeBarWidensByItsEdgeAndKeepsItsWidth) {
    StartWithChain();
    const int before = BarWidth();
    QSplitterHandle* edge = Splitter().handle(1);
    ASSERT_NE(edge, nullptr);
    ASSERT_TRUE(edge->isVisible());
    const QPoint grip(edge->width() / 2, edge->height() / 2);
    QTest::mousePress(edge, Qt::LeftButton, {}, grip);
    QTest::mouseMove(edge, grip + QPoint(80, 0));
    QTest::mouseMove(edge, grip + QPoint(180, 0));
    QTest::mouseRelease(edge, Qt::LeftButton, {}, grip + QPoint(180, 0));
    QApplication::processEvents();
    const int widened = BarWidth();
    EXPECT_GE(widened, before + 150);
    SaveScreen(*Frame(), "deep_tree_bar_widened");
    // Kept once the drag has rested.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return m_app->GetProfileInt(shell::kSettings, TreeBarEdge::kSetting, 0) == widened; }, 10000));

    // Folded and unfolded, the bar comes back as wide; the next main window starts as wide.
    TreePanel()->OnCommand(217);
    Frame()->OnCommand(cmd::kUnfoldTree);
    QApplication::processEvents();
    EXPECT_EQ(BarWidth(), widened);
    delete Frame();
    ASSERT_TRUE(Services().CreateMainWindow(*m_app, ""));
    Frame()->showNormal();
    Frame()->resize(1200, 800);
    QApplication::processEvents();
    EXPECT_EQ(BarWidth(), widened);
    // Never narrower than it was made, nor wider than half the window.
    EXPECT_EQ(TreeBarEdge::Bounded(50, before, 1200), before);
    EXPECT_EQ(TreeBarEdge::Bounded(900, before, 1200), 600);
}

} // namespace
