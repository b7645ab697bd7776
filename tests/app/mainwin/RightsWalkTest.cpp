// A user without the right to edit archives logs in and walks every window's commands: what he may not do is
// greyed or missing where it shows, as the main menu already is, and nothing offered to him refuses once clicked.
#include "MainWindowTestSupport.h"
#include "tests/app/AppTestSupport.h"

#include "app/admin/AdminWindows.h"
#include "app/archive/ArchiveDialogs.h"
#include "app/archive/page/CDlgGLZLView.h"
#include "app/archive/window/ArchiveEntryPoints.h"
#include "app/archive/window/ArchiveWindowTemplates.h"
#include "app/archive/window/CDlgArchive.h"
#include "app/commands/CommandIds.h"
#include "app/commands/CommandTable.h"
#include "app/menu/CMenuEx.h"
#include "app/menu/MenuStyle.h"
#include "app/office/MenuTrimming.h"
#include "app/org/CDlgMenu.h"
#include "app/tasks/CDlgMenuView.h"

#include <QMenu>
#include <QMenuBar>

#include <functional>

namespace {

// Every item of the menu and its sub-menus.
void ForEachItem(const MenuItems& items, const std::function<void(const MenuItem&)>& visit) {
    for (const MenuItem& item : items) {
        if (item.IsSubMenu()) {
            ForEachItem(item.items, visit);
        } else if (!item.IsSeparator()) {
            visit(item);
        }
    }
}

bool NeedsTheEditRight(int id) {
    const CommandInfo* info = CommandTable::Find(id);
    return info != nullptr && info->rights != RightsTest::None;
}

class RightsWalk : public MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        Seed({Unit("u1", "市纪委", "", 1), Unit("d1", "办公室", "u1", 1), Person("p1", "张三", "d1", 1),
              Person("p2", "李四", "d1", 2),
              "insert into AD02 (WID,RID,WJM,TID,LX,SBZT,QSRQ,NF,ZT) values ('W1','p1','谈话记录','K1',3,0,"
              "'2024-03-01',2024,0)",
              "insert into AD02 (WID,RID,WJM,TID,LX,SBZT,ZDJH,QSRQ,NF,ZT) values ('WP','p1','受处分情况',"
              "'TMP00000-0000-0000-0000-0000000SCFQK',0,0,'2020-01-01|警告|违纪|市纪委|001','2020-01-01',2020,0)",
              "insert into AS01 (YHM,YHQM,YHMM,QX,MBQX) values ('reader','reader','" + Cipher("pw") +
                  "',0,'所有模板')"});
        Services().user = "reader";
        Services().password = "pw";
        ASSERT_TRUE(m_app->InitInstance());
        Frame()->showNormal();
        Frame()->resize(1280, 800);
        QApplication::processEvents();
        TreePanel()->ExpandAll(nullptr, 1);
    }
    void TearDown() override {
        SetPopupMenuPresenter({});
        MainWindowTest::TearDown();
    }
    ui::MessageBoxSeam m_messages;
    ui::DialogSeam m_dialogs;
};

TEST_F(RightsWalk, AUserWithoutTheEditRightIsOfferedNothingThatRefusesOnceClicked) {
    ASSERT_FALSE(m_app->HasRight(1));
    CDlgMenu& tree = *TreePanel();
    ClickItem(tree.Tree(), tree.FindItemById("p1"));
    QApplication::processEvents();

    // The main menu, 人员管理 included (调出, 选择批量删除多人模式): every command that changes units, persons or
    // archives is greyed.
    for (const CommandInfo& info : CommandTable::All()) {
        if (info.rights != RightsTest::None) {
            EXPECT_FALSE(Frame()->Dispatcher().Query(info.id).enabled) << info.text;
        }
    }
    // Taking a node out to move it and ticking persons to delete them are edits too.
    for (const int id : {cmd::kTransferOut, cmd::kToggleBatchDeleteMode}) {
        EXPECT_TRUE(NeedsTheEditRight(id)) << id;
        EXPECT_FALSE(Frame()->Dispatcher().Query(id).enabled) << id;
    }
    for (QAction* group : Frame()->menuBar()->actions()) {
        if (group->menu() == nullptr) {
            continue;
        }
        // The menu sets its items' state as it opens.
        emit group->menu()->aboutToShow();
        for (QAction* action : group->menu()->actions()) {
            const CMenuEx::ItemRecord* record = MenuStyle::RecordOf(action);
            if (record != nullptr && NeedsTheEditRight(record->id)) {
                EXPECT_FALSE(action->isEnabled()) << record->text;
            }
        }
    }

    // The tree's context menu: without the edit right the tree offers none (should it offer one, it greys them).
    int offered = 0;
    SetPopupMenuPresenter([&offered](const MenuItems& items, const QPoint&, QWidget*) {
        ForEachItem(items, [&offered](const MenuItem& item) {
            ++offered;
            if (NeedsTheEditRight(item.id)) {
                EXPECT_TRUE(item.grayed) << item.text;
            }
        });
        return 0;
    });
    QTreeWidgetItem* person = tree.FindItemById("p1");
    const QPoint at = tree.Tree()->visualItemRect(person).center();
    QContextMenuEvent context(QContextMenuEvent::Mouse, at, tree.Tree()->viewport()->mapToGlobal(at));
    QApplication::sendEvent(tree.Tree()->viewport(), &context);
    EXPECT_EQ(offered, 0);

    // The task links under the tree ("快捷菜单").
    const CDlgMenuView* links = FindChild<CDlgMenuView>(tree);
    ASSERT_NE(links, nullptr);
    for (const CDlgMenuView::LinkItem& link : links->Items()) {
        if (NeedsTheEditRight(link.command)) {
            EXPECT_FALSE(links->IsItemEnabled(link)) << link.text;
        }
    }

    // The archive page: the pencil and the "+" links are greyed, a click on them opens nothing and says nothing;
    // the rows offer "查阅" only.
    CDlgGLZLView* page = FindChild<CDlgGLZLView>(*Frame());
    ASSERT_NE(page, nullptr);
    page->repaint();
    SaveScreen(*Frame(), "rights/archive_page_without_the_edit_right");
    int menus = 0;
    SetPopupMenuPresenter([&menus](const MenuItems&, const QPoint&, QWidget*) {
        ++menus;
        return 0;
    });
    for (const gdi::Rect& link : {page->NewArchiveLink(), page->ModifyLink(), page->NewPenaltyLink()}) {
        ASSERT_FALSE(link.IsRectEmpty());
        page->OnLButtonDown({(link.left + link.right) / 2, (link.top + link.bottom) / 2});
    }
    EXPECT_EQ(menus, 0);
    EXPECT_TRUE(m_messages.Shown().empty()) << m_messages.Last().text;
    EXPECT_TRUE(m_dialogs.Runs().empty());
    ASSERT_FALSE(page->Rows().archives.empty());
    for (const auto& row : page->Rows().archives) {
        EXPECT_FALSE(row.rcView.IsRectEmpty());
        EXPECT_TRUE(row.rcEdit.IsRectEmpty());
        EXPECT_TRUE(row.rcDelete.IsRectEmpty());
    }
    for (const auto& row : page->Rows().penalties) {
        EXPECT_TRUE(row.rcEdit.IsRectEmpty());
        EXPECT_TRUE(row.rcDelete.IsRectEmpty());
    }
}

} // namespace
