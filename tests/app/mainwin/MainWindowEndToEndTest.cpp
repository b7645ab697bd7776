// The program from its start-up to a person selected in the tree, on a database with a few units and
// persons, logged in through the real login window.
#include "tests/app/mainwin/MainWindowTestSupport.h"

#include "app/home/CDlgHome.h"
#include "app/org/CDlgMenu.h"
#include "app/archive/page/CDlgArchiveHost.h"
#include "app/view/CVELMView.h"

#include <QMenuBar>

// Seeds the database file before InitInstance, because the tree, the head counts and the warnings
// are expected to stand in the window as soon as the start returns. The login window is filled in
// by the services' script, after which the test works on the frame that comes out of it. The
// selection then goes from nothing to a person and on to a unit, and after each click the path in
// pane 0 and the shown panel are read back, since the archive panel and the home panel take turns.
TEST_F(MainWindowTest, LoggedInUserSeesTheTreeAndTheHomePanelAndSelectsAPerson) {
    Seed({Unit("u1", "市纪委", "", 1), Unit("d1", "办公室", "u1", 1), Unit("d2", "第一纪检监察室", "u1", 2),
          Person("p1", "张三", "d1", 1, "在职", "2001-03-01"), Person("p2", "李四", "d1", 2),
          Person("p3", "王五", "d2", 1, "退休"), Unit("u2", "市监委", "", 2), Person("p4", "赵六", "u2", 1),
          Warning("w1", "p2", 2, 256), Warning("w2", "p4", 3, 65536)});
    // Written before the start so that it counts there. The yellow warning expected below comes
    // from the post date of 张三, as neither seeded warning row is of level 1.
    EXPECT_TRUE(m_services->settings.WriteProfileInt("Settings", "m_tagYJCS.YJCS", 1));
    ASSERT_TRUE(m_app->InitInstance());
    CMainFrame* frame = Frame();
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(Services().window, frame);
    EXPECT_EQ(m_app->m_strLoginUser, "admin");
    EXPECT_EQ(frame->windowTitle().toStdString(), "VELM －  小数据库单机V4.7.1");
    frame->showNormal();
    frame->resize(1280, 800);
    QApplication::processEvents();

    CDlgMenu* tree = TreePanel();
    ASSERT_NE(tree, nullptr);
    ASSERT_EQ(tree->Tree()->topLevelItemCount(), 2);
    EXPECT_EQ(tree->Tree()->topLevelItem(0)->text(0).toStdString(), "市纪委");
    EXPECT_EQ(tree->m_nRedCount, 1);
    EXPECT_EQ(tree->m_nOrangeCount, 1);
    EXPECT_EQ(tree->m_nYellowCount, 1); // 张三: twenty years in the same post
    EXPECT_EQ(frame->PaneText(0), "当前选中:/");
    // Three of the four persons carry the state 在职 that Person gives by default; 王五 was seeded as
    // 退休.
    EXPECT_EQ(frame->PaneText(1), "在职:3  调离:0  离职:0  退休:1");
    ASSERT_NE(Frame()->View(), nullptr);
    ASSERT_NE(Frame()->View()->Home(), nullptr);
    EXPECT_TRUE(Frame()->View()->Home()->isVisible());
    tree->ExpandAll(nullptr, 1);
    QApplication::processEvents();
    SaveScreen(*frame, "main_window_home");

    QTreeWidgetItem* zhang = tree->FindItemById("p1");
    ASSERT_NE(zhang, nullptr);
    ClickItem(tree->Tree(), zhang);
    QApplication::processEvents();
    EXPECT_EQ(tree->GetSelectedNode()->ID, "p1");
    EXPECT_EQ(frame->PaneText(0), "当前选中:/市纪委/办公室/张三");
    ASSERT_TRUE(Frame()->View()->IsArchivePanelShown());
    EXPECT_FALSE(Frame()->View()->Home()->isVisible());
    auto* host = dynamic_cast<CDlgArchiveHost*>(Frame()->View()->ArchivePanel());
    ASSERT_NE(host, nullptr);
    EXPECT_EQ(host->Title(), "张三的档案列表");
    SaveScreen(*frame, "main_window_person");

    // A unit brings the home panel back.
    ClickItem(tree->Tree(), tree->FindItemById("d2"));
    EXPECT_FALSE(Frame()->View()->IsArchivePanelShown());
    EXPECT_TRUE(Frame()->View()->Home()->isVisible());
    EXPECT_EQ(frame->PaneText(0), "当前选中:/市纪委/第一纪检监察室");
}
