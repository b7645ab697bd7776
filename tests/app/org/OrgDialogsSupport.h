/*
 * Runs the unit and person dialogs inside the started application, over a database seeded by the
 * test. A test calls Start first, because the other helpers reach through the frame and its tree;
 * it then selects a node, issues a command and looks at the stored rows and the tree. Dialog
 * scripts and message box answers are queued in the two seam members before the step that needs
 * them. The database wrapper can stand in for the application's own to show which statements went
 * out together.
 */
#pragma once

#include "tests/app/AppTestSupport.h"
#include "tests/app/mainwin/MainWindowTestSupport.h"

#include "app/commands/CommandIds.h"
#include "app/controls/CCellCombo.h"
#include "app/org/CDlgMenu.h"
#include "app/shell/WindowServices.h"
#include "platform/ui/DialogSeam.h"

#include <QTreeWidget>

// The program's database with every batch recorded on its way through.
class RecordingDb : public CDataAccess {
public:
    explicit RecordingDb(CDataAccess& inner) : m_inner(inner) {}

protected:
    [[nodiscard]] bool DoOpenRecordset(std::string sql, ado::RecordsetPtr rs) override {
        return Pass(m_inner.OpenRecordset(sql, rs));
    }
    [[nodiscard]] bool DoExecuteBatch(const std::vector<std::string>& statements) override {
        // Recorded before it is forwarded, so a batch that the inner database refuses is in the
        // list too.
        batches.push_back(statements);
        return Pass(m_inner.ExecuteBatch(statements));
    }
    [[nodiscard]] bool DoExecute(std::string sql) override { return Pass(m_inner.Execute(sql)); }

public:
    std::string QueryValue(std::string sql) override { return m_inner.QueryValue(sql); }

    std::vector<std::vector<std::string>> batches;

private:
    // Callers read the error text from the object they called, so the inner text is copied here on
    // failure; after a success the earlier text stays.
    bool Pass(bool ok) {
        if (!ok) {
            m_strError = m_inner.m_strError;
        }
        return ok;
    }
    // Not owned: the wrapped database must outlive this object.
    CDataAccess& m_inner;
};

// The program started on a database of units and persons, with the organisation dialogs registered,
// driven through its commands.
class OrgDialogs : public MainWindowTest {
protected:
    void Start(const std::vector<std::string>& rows) {
        Seed(rows);
        // A failed assertion leaves only this function, and the test body goes on after it.
        ASSERT_TRUE(m_app->InitInstance());
        Frame()->showNormal();
        Frame()->resize(1200, 800);
        QApplication::processEvents();
        Tree()->ExpandAll(nullptr, 1);
    }
    // The usual tree: 市纪委 with 办公室 (张三, 李四) and 一室 (王五), 市监委 with 赵六.
    void StartWithTree() {
        Start({Unit("u1", "市纪委", "", 1), Unit("d1", "办公室", "u1", 1), Unit("d2", "一室", "u1", 2),
               Person("p1", "张三", "d1", 1), Person("p2", "李四", "d1", 2), Person("p3", "王五", "d2", 1),
               Unit("u2", "市监委", "", 2), Person("p4", "赵六", "u2", 1)});
    }
    CDlgMenu* Tree() { return TreePanel(); }
    void Select(const std::string& id) {
        if (id.empty()) {
            Tree()->ClearSelection();
        } else {
            ClickItem(Tree()->Tree(), Tree()->FindItemById(id));
        }
        QApplication::processEvents();
    }
    // Runs the command with the dialog scripts queued.
    void Command(int id, std::vector<ui::DialogSeam::Script> scripts = {}) {
        // The scripts must be waiting before OnCommand, since the dialogs open while it runs.
        for (auto& script : scripts) {
            m_dialogs.QueueScript(std::move(script));
        }
        Frame()->OnCommand(id);
        QApplication::processEvents();
    }
    std::string Value(const std::string& sql) { return m_app->m_pDataAccess->QueryValue(sql); }
    // The leading zero turns an empty result into 0 where stoi would throw; "3" becomes "03" and
    // still gives 3.
    int Count(const std::string& sql) { return std::stoi("0" + Value(sql)); }
    static void Type(ui::Dialog& d, int id, const std::string& text) { d.SetDlgItemText(id, text); }
    static void Choose(ui::Dialog& d, int id, const std::string& text) {
        d.GetDlgItemAs<CCellCombo>(id)->SetText(text);
    }
    static void Press(ui::Dialog& d, int id) { QTest::mouseClick(d.GetDlgItem(id), Qt::LeftButton); }
    // An empty id lists the top level, and so does an id whose look-up gives null.
    std::vector<std::string> ChildNames(const std::string& id) {
        std::vector<std::string> names;
        QTreeWidgetItem* item = id.empty() ? nullptr : Tree()->FindItemById(id);
        const int n = item ? item->childCount() : Tree()->Tree()->topLevelItemCount();
        for (int i = 0; i < n; ++i) {
            names.push_back((item ? item->child(i) : Tree()->Tree()->topLevelItem(i))->text(0).toStdString());
        }
        return names;
    }

    ui::DialogSeam m_dialogs;
    ui::MessageBoxSeam m_messages;
};
