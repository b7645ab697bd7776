// Every command the main window offers, wherever it offers it (the main menu, the tree's context menu, the archive
// page's menus, the task links, the home panel's links, the fold bar), has its handler wired by the program's own
// wiring, in every edition, mode and kind of user; and each is among the commands the program says it offers,
// which the fault walk walks.
#include "MainWindowTestSupport.h"
#include "tests/app/AppTestSupport.h"

#include "app/archive/page/CDlgGLZLView.h"
#include "app/commands/CommandIds.h"
#include "app/frame/MainWindowFactory.h"
#include "app/home/CDlgHome.h"
#include "app/menu/MainMenuPruning.h"
#include "app/menu/MenuStyle.h"
#include "app/office/MenuTrimming.h"
#include "app/org/CDlgMenu.h"
#include "app/tasks/CDlgMenuView.h"
#include "app/view/CVELMView.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QMenuBar>

#include <functional>
#include <map>
#include <set>

namespace {

void Collect(const MenuItems& items, std::map<int, std::string>& into, const std::string& where) {
    for (const MenuItem& item : items) {
        if (item.IsSubMenu()) {
            Collect(item.items, into, where);
        } else if (!item.IsSeparator() && item.id != 0) {
            into.emplace(item.id, where + " " + item.text);
        }
    }
}

std::string Describe(const MenuAudience& a) {
    return "edition " + std::to_string(a.edition) +
           (a.networkMode ? (a.reportClient ? ", reporting client" : ", network")
                          : (a.sqlServer ? ", SQL Server" : ", Access")) +
           ", " + a.user + (a.Right(2) ? " with restrictions" : "");
}

class CommandWiring : public MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        Seed({Unit("u1", "市纪委", "", 1), Person("p1", "张三", "u1", 1)});
        ASSERT_TRUE(m_app->InitInstance());
    }
    void TearDown() override {
        SetPopupMenuPresenter({});
        MainWindowTest::TearDown();
    }

    // What the main window made for the audience offers, by id, with where it offers it.
    std::map<int, std::string> OfferedByTheWindow(CMainFrame& frame) {
        std::map<int, std::string> offered;
        for (QAction* group : frame.menuBar()->actions()) {
            if (const CMenuEx::ItemRecord* record = MenuStyle::RecordOf(group); record != nullptr && record->id > 0) {
                offered.emplace(record->id, "main menu " + record->text);
            }
            if (group->menu() == nullptr) {
                continue;
            }
            for (QAction* action : group->menu()->actions()) {
                if (const CMenuEx::ItemRecord* record = MenuStyle::RecordOf(action);
                    record != nullptr && record->id > 0) {
                    offered.emplace(record->id, "main menu " + record->text);
                }
            }
        }
        std::string where;
        SetPopupMenuPresenter([&offered, &where](const MenuItems& items, const QPoint&, QWidget*) {
            Collect(items, offered, where);
            return 0;
        });
        CDlgMenu& tree = *frame.Tree();
        tree.ExpandAll(nullptr, 1);
        QApplication::processEvents();
        // The tree's context menu on a unit, on a person and below the last item.
        for (const char* id : {"u1", "p1", ""}) {
            where = std::string("tree menu on '") + id + "'";
            QTreeWidgetItem* item = *id != 0 ? tree.FindItemById(id) : nullptr;
            const QPoint at = item != nullptr ? tree.Tree()->visualItemRect(item).center()
                                              : QPoint(5, tree.Tree()->viewport()->height() - 5);
            QContextMenuEvent context(QContextMenuEvent::Mouse, at, tree.Tree()->viewport()->mapToGlobal(at));
            QApplication::sendEvent(tree.Tree()->viewport(), &context);
        }
        for (const CDlgMenuView::LinkItem& link : FindChild<CDlgMenuView>(tree)->Items()) {
            if (link.command != 0) {
                offered.emplace(link.command, "task link " + link.text);
            }
        }
        // A quick link whose command the user's menu does not hold stays grey for good.
        if (CDlgHome* home = frame.View()->Home()) {
            for (int link = 1; link <= 3; ++link) {
                if (frame.Dispatcher().IsOffered(home->LinkCommand(link))) {
                    offered.emplace(home->LinkCommand(link), "home link " + std::to_string(link));
                }
            }
        }
        // The archive page of a selected person: its new-archive and sort menus.
        ClickItem(tree.Tree(), tree.FindItemById("p1"));
        QApplication::processEvents();
        if (CDlgGLZLView* page = FindChild<CDlgGLZLView>(frame)) {
            page->RecalcLayout();
            for (const gdi::Rect& link : {page->NewArchiveLink(), page->SortLink()}) {
                where = "archive page";
                page->OnLButtonDown({(link.left + link.right) / 2, (link.top + link.bottom) / 2});
            }
        } else {
            ADD_FAILURE() << "no archive page for a selected person";
        }
        offered.emplace(cmd::kUnfoldTree, "fold bar");
        SetPopupMenuPresenter({});
        return offered;
    }
};

TEST_F(CommandWiring, EveryOfferedCommandIsWiredInEveryEditionAndMode) {
    std::set<int> walked;
    for (const MenuAudience& audience : EveryAudience()) {
        SCOPED_TRACE(Describe(audience));
        m_app->m_iAppType = audience.edition;
        m_app->m_bSocketMode = audience.networkMode ? 1 : 0;
        m_app->m_bSQLServer = audience.sqlServer ? 1 : 0;
        m_app->m_bReportClient = audience.reportClient ? 1 : 0;
        m_app->m_strReportUnitId = audience.reportClient ? "u1" : ""; // a reporting client's tree is its unit's
        m_app->m_strLoginUser = audience.user;
        m_app->m_iRights = audience.Right(2) ? 1 | 2 | 4 | 8 | 32 : 1;
        delete Frame();
        auto* frame = dynamic_cast<CMainFrame*>(CreateMainWindow(*m_app, Dialogs(), ""));
        ASSERT_NE(frame, nullptr);
        frame->showNormal();
        frame->resize(1280, 800);
        QApplication::processEvents();
        const std::set<int> said = CommandsOffered(audience);
        for (const auto& [id, where] : OfferedByTheWindow(*frame)) {
            EXPECT_TRUE(frame->Dispatcher().IsWired(id)) << where << " (" << id << ") is offered but not wired";
            EXPECT_EQ(said.count(id), 1u) << where << " (" << id << ") is offered but not among CommandsOffered";
        }
        for (const int id : said) {
            EXPECT_TRUE(frame->Dispatcher().IsWired(id)) << id << " is among CommandsOffered but not wired";
            walked.insert(id);
        }
    }
    // The commands never shown are not offered anywhere.
    EXPECT_EQ(walked.count(cmd::kGenerateTemplates), 0u);
    EXPECT_EQ(walked.count(cmd::kGenerateJpgTemplates), 0u);
    // Those of one edition or mode only are offered in it.
    for (const int id : {cmd::kUnitBasicRecord, cmd::kBatchUpdateStatistics, cmd::kReportRights, cmd::kServerConfig,
                         cmd::kDataBackup}) {
        EXPECT_EQ(walked.count(id), 1u) << id;
    }
}

} // namespace
