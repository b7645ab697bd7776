/*
 * Lets tests run the tree panel without the main window, over a database of its own. The panel
 * talks to a fake host that keeps what it was told in public fields, which tests read afterwards
 * or set beforehand to steer the answers. The panel is built on the first call of Panel, so rows
 * and application settings that it should start with have to be in place before that.
 */
#pragma once

#include "app/org/CDlgMenu.h"
#include "app/org/TreePanelHost.h"
#include "app/shell/CVELMApp.h"
#include "app/tasks/CDlgMenuView.h"
#include "platform/gdi/FontMap.h"
#include "platform/gdi/ResourceModule.h"
#include "resources/ProgramResources.h"
#include "tests/org/OrgTestSupport.h"

#include <QApplication>
#include <QTest>
#include <QTreeWidget>

#include <map>

// The main window around the tree panel, as the panel sees it: what it wrote and asked.
class FakeTreeHost : public TreePanelHost {
public:
    void SetStatusPaneText(int pane, const std::string& text) override { panes[pane] = text; }
    bool IsArchivePanelShown() const override { return archiveShown; }
    void ShowArchivePanel() override {
        archiveShown = true;
        ++archiveShows;
    }
    void ReloadArchivePanel() override { ++archiveReloads; }
    void CloseArchivePanel() override {
        archiveShown = false;
        ++archiveCloses;
    }
    void RefreshHomeCounters() override { ++counterRefreshes; }
    void ShowControlBarMode(int mode) override { barMode = mode; }
    void OnCommand(int id) override { commands.push_back(id); }
    // A command is enabled unless a test says otherwise. The count comes first because the index
    // operator would add a missing id with the value false.
    bool IsCommandEnabled(int id) override { return enabled.count(id) == 0 || enabled[id]; }

    std::map<int, std::string> panes;
    bool archiveShown = false;
    int archiveShows = 0;
    int archiveReloads = 0;
    int archiveCloses = 0;
    int counterRefreshes = 0;
    int barMode = 5;
    std::vector<int> commands;
    std::map<int, bool> enabled;
};

inline void EnsureGuiApp() {
    if (QCoreApplication::instance() == nullptr) {
        // QApplication keeps a reference to argc and uses argv for as long as it lives, so these
        // are static.
        static int argc = 1;
        static char name[] = "test_org";
        static char* argv[] = {name, nullptr};
        // Created at most once in the process and not deleted, so the tests share it.
        new QApplication(argc, argv);
        gdi::FontMap::Install();
    }
    gdi::ResourceModule::SetCurrent(&resources::ProgramResources());
}

// A tree panel over a database of its own, the user "admin" logged in.
class TreePanelTest : public testing::Test {
protected:
    void SetUp() override {
        EnsureGuiApp();
        m_app.m_strLoginUser = "admin";
        m_app.m_pDataAccess = &m_db.Db();
    }
    void TearDown() override {
        // The panel holds references to the application and the host, so it goes before the
        // database pointer is cleared.
        m_panel.reset();
        m_app.m_pDataAccess = nullptr;
    }

    // The first call creates and shows the panel; later calls return the same one until TearDown.
    CDlgMenu& Panel() {
        if (!m_panel) {
            m_panel = std::make_unique<CDlgMenu>(m_app, m_host);
            EXPECT_TRUE(m_panel->Create(nullptr));
            m_panel->resize(240, 600);
            m_panel->show();
            QApplication::processEvents();
        }
        return *m_panel;
    }
    QTreeWidgetItem* Item(const std::string& id) { return Panel().FindItemById(id); }
    std::vector<std::string> Children(QTreeWidgetItem* item) {
        std::vector<std::string> names;
        for (int i = 0; i < item->childCount(); ++i) {
            names.push_back(item->child(i)->text(0).toStdString());
        }
        return names;
    }
    void Click(QTreeWidgetItem* item, Qt::MouseButton button = Qt::LeftButton) {
        QTreeWidget* tree = Panel().Tree();
        // Scrolled into view first, because a click outside the viewport would miss the item.
        tree->scrollToItem(item);
        QTest::mouseClick(tree->viewport(), button, Qt::NoModifier, tree->visualItemRect(item).center());
    }

    orgtest::TestDatabase m_db;
    CVELMApp m_app;
    FakeTreeHost m_host;
    // Declared last and so destroyed first, before the members it refers to.
    std::unique_ptr<CDlgMenu> m_panel;
};
