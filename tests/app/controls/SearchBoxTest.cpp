/*
 * The tests type and click in a search box inside a real dialog, with its rows read from a
 * database file made for each test. Typed text filters the rows by the initials of their names,
 * the matches appear in a drop list, and Enter or a click takes the selected row. The choice then
 * reaches the dialog as a message, which PickDialog writes down as "box id:row id" in chosen. That
 * message is posted, so a test has to pump events before it reads chosen, also when it expects
 * nothing there. The source of the database is shared by all the boxes and is set and cleared by
 * the fixture.
 */
#include "app/controls/CEditSearch.h"
#include "app/controls/CPopupFrame.h"
#include "app/controls/CPopupView.h"
#include "app/controls/TreeHelpers.h"
#include "app/dialogs/CSkinDialog.h"
#include "ControlsTestSupport.h"
#include "common/db/CAdoDatabase.h"
#include "app/work/LongWork.h"
#include "tests/app/StallCheck.h"
#include "tests/app/work/LongWorkRoadSupport.h"
#include "tests/platform/ado/AdoTestSupport.h"

#include <QLineEdit>
#include <QTimer>
#include <QTest>
#include <gtest/gtest.h>

#include <optional>

namespace {

constexpr int kTemplate = 9301;
// The choice message carries this id, which is where the "1040:" in the expected texts comes from.
constexpr int kBox = 1040;
constexpr int kNext = 1041;
// lx=0 keeps persons out, and the order by xh fixes the row positions that the tests click and
// count.
constexpr const char* kUnitSql = "select id,mc from ad01 where lx=0 order by xh";
// Semicolons part the columns, and the second field is a column's width. The id column has width
// 0: it is neither shown nor searched, but its value is what a choice reports.
constexpr const char* kUnitSpec = "id,0,0;单位,100,0";

void RegisterTemplate() {
    using ui::ControlKind;
    // The fixture's dialog is constructed before SetUp registers this template, so the template
    // has to be there by the time of Create(), not earlier.
    ui::DialogTemplate t;
    t.id = kTemplate;
    t.cx = 240;
    t.cy = 200;
    t.style = ui::kPopup | ui::kCentred;
    // Only a label stands between the two upper edits, so kNext is where Tab leads from kBox. The
    // edit 1042 sits at y 164 of 200, too low for a list to open below it.
    t.controls = {
        {ControlKind::Static, 1142, "所在单位:", 12, 34, 40, 10, ui::kVCentre},
        {ControlKind::Edit, kBox, "", 55, 33, 120, 13},
        {ControlKind::Static, 1143, "姓名:", 12, 52, 40, 10, ui::kVCentre},
        {ControlKind::Edit, kNext, "", 55, 51, 120, 13},
        {ControlKind::Edit, 1042, "", 55, 164, 120, 13},
        {ControlKind::Button, ui::IDOK, "确定", 140, 182, 45, 13},
        {ControlKind::Button, ui::IDCANCEL, "关闭", 190, 182, 45, 13},
        {ControlKind::Button, IDC_SKIN_CLOSE, "", 220, 4, 12, 12},
    };
    ui::DialogTemplates::Add(t);
}

// A dialog that puts search boxes in the place of two template edits and keeps the choices it is
// told of, in the order they arrive.
class PickDialog : public CSkinDialog {
public:
    PickDialog() : CSkinDialog(kTemplate) { m_strCaption = "选择单位"; }
    CEditSearch box;
    CEditSearch lowBox;
    std::vector<std::string> chosen;
    // Calls the dialog's own handler for a released button, the way a click on its surface closes
    // an open list.
    void CloseDropDownsForTest() { OnLButtonUp({0, 0}); }

protected:
    bool OnInitDialog() override {
        CSkinDialog::OnInitDialog();
        SubclassDlgItem(kBox, &box);
        SubclassDlgItem(1042, &lowBox);
        ui::OnMessage(this, CEditSearch::kChoiceMessage, [this](ui::WPARAM id, ui::LPARAM text) {
            // The lParam is a pointer to the row's id text. It is copied into a string while the
            // message is handled, so nothing here depends on how long the sender keeps it.
            chosen.push_back(std::to_string(id) + ":" + reinterpret_cast<const char*>(text));
            return ui::LRESULT(0);
        });
        return true;
    }
};

// Holds the database, the dialog and the box under test, which is ready to type into when SetUp
// ends. Members are destroyed in reverse order: the dialog goes first, then the connection, then
// the directory with its file.
class SearchBox : public WidgetFixture {
protected:
    void SetUp() override {
        RegisterTemplate();
        ASSERT_TRUE(ado::Connection::CreateDatabaseFile(dir.File("d.db")));
        ASSERT_TRUE(db.Connect(0, dir.File("d.db"), "", "Admin", "")) << db.m_strError;
        ASSERT_TRUE(db.Execute("create table ad01 (id varchar(40), mc varchar(100), lx int, xh int)"));
        const char* units[] = {"纪律检查委员会",   "组织部",     "宣传部", "财政局 abc", "教育局",    "卫生健康委员会",
                               "住房和城乡建设局", "自然资源局", "审计局", "统计局",     "政法委员会"};
        // The counter gives both the id and the order, so the row at index i has the id U(i+1):
        // 教育局 is at index 4 and reports U5.
        int n = 0;
        for (const char* unit : units) {
            ++n;
            ASSERT_TRUE(db.Execute("insert into ad01 values ('U" + std::to_string(n) + "','" + unit + "',0," +
                                   std::to_string(n) + ")"));
        }
        // A person in the same table, with lx=1, shows that the statement's condition decides what
        // is listed: all units are 11 rows, not 12.
        ASSERT_TRUE(db.Execute("insert into ad01 values ('P1','张三',1,99)"));
        CEditSearch::SetActiveDatabase([this]() { return &db; });
        ASSERT_TRUE(dlg.Create());
        dlg.box.LoadItems(kUnitSql, kUnitSpec, 1, 0);
        dlg.show();
        dlg.activateWindow();
        // Key events and focus changes need an active window, so the fixture waits for it before
        // it sets the focus.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&dlg));
        dlg.box.setFocus();
        PumpEvents();
    }
    // The function given in SetUp captures this fixture, while the setting is static and outlives
    // it; without the reset, a later box would ask an object that is gone.
    void TearDown() override { CEditSearch::SetActiveDatabase({}); }

    CPopupView* View() const { return dlg.box.IsDropListOpen() ? dlg.box.GetDropList()->GetView() : nullptr; }
    std::vector<std::string> VisibleNames() const {
        std::vector<std::string> names;
        if (CPopupView* view = View()) {
            // The view holds indexes into the full row set, not positions on the screen, so the
            // names are looked up in m_rows.
            for (int row : view->VisibleRows()) {
                names.push_back(dlg.box.m_rows.Cell(row, 1));
            }
        }
        return names;
    }

    adotest::TempDir dir;
    CAdoDatabase db;
    PickDialog dlg;
};

TEST_F(SearchBox, TypedInitialsShowMatchesAndEnterChoosesTheSelectedRow) {
    ASSERT_TRUE(dlg.box.hasFocus());
    QTest::keyClicks(&dlg.box, "jy");
    EXPECT_EQ(dlg.box.GetText(), "JY") << "typed letters arrive as capitals";
    ASSERT_TRUE(dlg.box.IsDropListOpen());
    // The initials of 教育局 are JYJ, and of the eleven names only these contain JY.
    EXPECT_EQ(VisibleNames(), (std::vector<std::string>{"教育局"}));
    EXPECT_TRUE(HasClipSiblingsStyle(dlg.GetDlgItem(kNext))) << "the box's siblings clip around the list";

    QTest::keyClick(&dlg.box, Qt::Key_Backspace);
    // With J alone, eight of the eleven names match; ZZB, XCB and ZFWYH have no J and fall out.
    // The matches keep the statement's order.
    EXPECT_EQ(VisibleNames(), (std::vector<std::string>{"纪律检查委员会", "财政局 abc", "教育局", "卫生健康委员会",
                                                        "住房和城乡建设局", "自然资源局", "审计局", "统计局"}));
    EXPECT_EQ(View()->GetSelected(), 0);
    // Three steps down and one up lead from row 0 to row 2, counted within the filtered list,
    // which is 教育局.
    for (int key : {Qt::Key_Down, Qt::Key_Down, Qt::Key_Down, Qt::Key_Up}) {
        QTest::keyClick(&dlg.box, static_cast<Qt::Key>(key));
    }
    EXPECT_EQ(View()->GetSelected(), 2);
    EXPECT_EQ(dlg.box.GetText(), "J") << "the arrows move the selection, not the caret or the text";

    QTest::keyClick(&dlg.box, Qt::Key_Return);
    EXPECT_FALSE(dlg.box.IsDropListOpen());
    EXPECT_FALSE(HasClipSiblingsStyle(dlg.GetDlgItem(kNext)));
    EXPECT_EQ(dlg.box.GetText(), "教育局");
    EXPECT_EQ(dlg.box.cursorPosition(), dlg.box.text().size());
    // The text and the list change during the key press itself, while the message and the move of
    // the focus are looked at only after the events have run.
    PumpEvents();
    EXPECT_EQ(dlg.chosen, (std::vector<std::string>{"1040:U5"})) << "the owner gets the box's id and the unit's id";
    EXPECT_EQ(QApplication::focusWidget(), dlg.GetDlgItem(kNext)) << "the focus moves on as Tab does";
}

TEST_F(SearchBox, StarShowsAllAndAMissShowsAnEmptyList) {
    QTest::keyClicks(&dlg.box, "*");
    EXPECT_EQ(VisibleNames().size(), 11u) << "units only, in the statement's order";
    // The box now reads "*Q", which no row matches. The list stays open but empty and the current
    // row becomes -1, so the Enter that follows has nothing to choose.
    QTest::keyClicks(&dlg.box, "Q");
    ASSERT_TRUE(dlg.box.IsDropListOpen()) << "a miss does not close the list";
    EXPECT_TRUE(VisibleNames().empty());
    EXPECT_EQ(dlg.box.m_nCurrentRow, -1);
    QTest::keyClick(&dlg.box, Qt::Key_Return);
    PumpEvents();
    EXPECT_TRUE(dlg.chosen.empty()) << "Enter without a row closes the list without a choice";
    EXPECT_FALSE(dlg.box.IsDropListOpen());
}

TEST_F(SearchBox, CaseCountsAndHiddenColumnsAreNotSearched) {
    QTest::keyClicks(&dlg.box, "abc");
    EXPECT_TRUE(VisibleNames().empty()) << "the typed ABC does not find the stored abc";
    dlg.box.clear();
    // U1 does occur in the id column, so a match here would mean that the hidden column was
    // searched.
    QTest::keyClicks(&dlg.box, "u1");
    EXPECT_TRUE(VisibleNames().empty()) << "the id column has width 0";
}

TEST_F(SearchBox, EmptyingTheBoxClosesTheListAndPostsAnEmptyText) {
    QTest::keyClicks(&dlg.box, "zz");
    ASSERT_TRUE(dlg.box.IsDropListOpen());
    // The first Backspace leaves Z, the second leaves nothing. Exactly one entry in chosen shows
    // that only the emptying is reported, with an empty id that tells the owner the choice is
    // gone.
    QTest::keyClick(&dlg.box, Qt::Key_Backspace);
    QTest::keyClick(&dlg.box, Qt::Key_Backspace);
    EXPECT_FALSE(dlg.box.IsDropListOpen());
    PumpEvents();
    EXPECT_EQ(dlg.chosen, (std::vector<std::string>{"1040:"}));
}

TEST_F(SearchBox, ClickOnTheDialogClosesTheListWithoutAChoice) {
    QTest::keyClicks(&dlg.box, "zz");
    ASSERT_TRUE(dlg.box.IsDropListOpen());
    QTest::mouseClick(&dlg, Qt::LeftButton, {}, QPoint(dlg.width() - 20, dlg.height() - 60));
    EXPECT_FALSE(dlg.box.IsDropListOpen());
    EXPECT_EQ(dlg.box.GetText(), "ZZ");
    // A choice posted by mistake would arrive only now; without the pump the empty list would
    // prove nothing.
    PumpEvents();
    EXPECT_TRUE(dlg.chosen.empty());
}

TEST_F(SearchBox, LosingTheFocusClosesTheListAndLeavesTheFocusWhereItWent) {
    QTest::keyClicks(&dlg.box, "zz");
    ASSERT_TRUE(dlg.box.IsDropListOpen());
    QWidget* next = dlg.GetDlgItem(kNext);
    QTest::mouseClick(next, Qt::LeftButton);
    EXPECT_FALSE(dlg.box.IsDropListOpen());
    // Closing the list must not pull the focus back to the box the user has just left.
    EXPECT_EQ(QApplication::focusWidget(), next);
    PumpEvents();
    EXPECT_TRUE(dlg.chosen.empty());
}

TEST_F(SearchBox, ClickBelowTheLastRowChoosesTheSelectedRow) {
    QTest::keyClicks(&dlg.box, "zz");
    ASSERT_EQ(VisibleNames(), (std::vector<std::string>{"组织部"}));
    QWidget* viewport = View()->viewport();
    // Five pixels above the lower edge is far below the single matching row. Such a click counts
    // for the row already selected, here U2.
    QTest::mouseClick(viewport, Qt::LeftButton, {}, QPoint(20, viewport->height() - 5));
    EXPECT_TRUE(dlg.box.IsDropListOpen()) << "the choice follows a short pause";
    // The choice is taken after its delay; a busy machine may take longer to get to it.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !dlg.box.IsDropListOpen(); }, 5000));
    EXPECT_EQ(dlg.box.GetText(), "组织部");
    PumpEvents();
    EXPECT_EQ(dlg.chosen, (std::vector<std::string>{"1040:U2"}));
}

TEST_F(SearchBox, ClickOnARowChoosesIt) {
    QTest::keyClicks(&dlg.box, "*");
    QWidget* viewport = View()->viewport();
    // Two row heights and a little more fall into the third row, index 2. The current row changes
    // at once, while the text of the box follows later.
    QTest::mouseClick(viewport, Qt::LeftButton, {}, QPoint(20, 2 * CPopupView::kRowHeight + 5));
    EXPECT_EQ(dlg.box.m_nCurrentRow, 2);
    // The choice is taken after its delay; a busy machine may take longer to get to it.
    EXPECT_TRUE(QTest::qWaitFor([&] { return dlg.box.GetText() == "宣传部"; }, 5000)) << dlg.box.GetText();
}

TEST_F(SearchBox, AMouseChoiceAfterAKeyThatLeavesTheTextPostsTheChosenRow) {
    // Both names contain 财政局 and both initials contain CZJ. If the list were filtered again by the
    // chosen name, the selection would start over at row 0 and report C1 in place of C2.
    ASSERT_TRUE(db.Execute("insert into ad01 values ('C1','市财政局',0,100)"));
    ASSERT_TRUE(db.Execute("insert into ad01 values ('C2','财政局',0,101)"));
    dlg.box.LoadItems("select id,mc from ad01 where id like 'C%' order by xh", kUnitSpec, 1, 0);
    // The chosen name, put into the box, matches both rows: it must not filter the list again first.
    for (Qt::Key key : {Qt::Key_Down, Qt::Key_Up, Qt::Key_Shift, Qt::Key_Home}) {
        dlg.box.clear();
        dlg.chosen.clear();
        dlg.box.setFocus();
        QTest::keyClicks(&dlg.box, "czj");
        ASSERT_EQ(VisibleNames(), (std::vector<std::string>{"市财政局", "财政局"})) << key;
        QTest::keyClick(&dlg.box, key);
        QWidget* viewport = View()->viewport();
        QTest::mouseClick(viewport, Qt::LeftButton, {}, QPoint(20, CPopupView::kRowHeight + 5));
        // The choice is taken after its delay; a busy machine may take longer to get to it.
        EXPECT_TRUE(QTest::qWaitFor([&] { return dlg.box.GetText() == "财政局"; }, 5000)) << key;
        EXPECT_TRUE(QTest::qWaitFor([&] { return !dlg.chosen.empty(); }, 5000)) << key;
        PumpEvents();
        EXPECT_EQ(dlg.chosen, (std::vector<std::string>{"1040:C2"})) << key;
        EXPECT_FALSE(dlg.box.IsDropListOpen()) << key;
    }
}

TEST_F(SearchBox, ListGoesAboveABoxNearTheBottom) {
    dlg.lowBox.LoadItems(kUnitSql, kUnitSpec, 1, 0);
    // A width of 0 means as wide as the box, and the height counts the box itself: the list gets
    // 150 less the box's height.
    dlg.lowBox.SetDropSize(0, 150);
    dlg.lowBox.setFocus();
    QTest::keyClicks(&dlg.lowBox, "*");
    ASSERT_TRUE(dlg.lowBox.IsDropListOpen());
    const QRect list = dlg.lowBox.GetDropList()->geometry();
    // QRect's bottom() is the last row of pixels inside the rectangle, so one more is the first
    // row below the list, where the box begins.
    EXPECT_EQ(list.bottom() + 1, dlg.lowBox.geometry().top()) << "it ends at the box's top";
    EXPECT_EQ(list.width(), dlg.lowBox.width());
    EXPECT_EQ(list.height(), 150 - dlg.lowBox.height());
}

TEST_F(SearchBox, ShowsMarkedMatchesUnderAHeader) {
    // Two columns with a width are shown here, and the id stays hidden; the header band appears
    // over them.
    dlg.box.LoadItems("select id,mc,xh from ad01 where lx=0 order by xh", "编号,0,0;单位名称,75,0;序,25,2", 1, 0);
    dlg.box.SetDropSize(0, 180);
    QTest::keyClicks(&dlg.box, "wyh");
    ASSERT_TRUE(dlg.box.IsDropListOpen());
    EXPECT_EQ(VisibleNames(), (std::vector<std::string>{"纪律检查委员会", "卫生健康委员会", "政法委员会"}));
    // The selection moves to the second match, so the selected colour is sampled one row height
    // below the first row.
    QTest::keyClick(&dlg.box, Qt::Key_Down);
    const QImage frame = Grab(*dlg.box.GetDropList());
    EXPECT_EQ(PixelAt(frame, 10, 5), CPopupView::kHeaderBack) << "a header band over several columns";
    // The place of the rows is translated into the coordinates of the grabbed frame. They start at
    // the header's height plus one pixel.
    const QPoint rows = View()->viewport()->mapTo(dlg.box.GetDropList(), QPoint(0, 0));
    EXPECT_EQ(rows.y() - 1, CPopupView::kHeaderHeight);
    EXPECT_EQ(PixelAt(frame, rows.x() + 2, rows.y() + CPopupView::kRowHeight + 2), CPopupView::kSelectedBack);
    SaveScreen(dlg, "search_box");
}

TEST_F(SearchBox, AFailedStatementOpensNoListAndIsTriedAgain) {
    dlg.box.LoadItems("select id,mc from units", "单位,100", 1, 0);
    QTest::keyClicks(&dlg.box, "z");
    EXPECT_FALSE(dlg.box.IsDropListOpen());
    // The table is made only after the first attempt has failed. The second key has to run the
    // statement again, which it would not do if the failure had been kept as an empty result; "ZZ"
    // then finds 组织科.
    ASSERT_TRUE(db.Execute("create table units (id varchar(10), mc varchar(20))"));
    ASSERT_TRUE(db.Execute("insert into units values ('A','组织科')"));
    QTest::keyClicks(&dlg.box, "z");
    ASSERT_TRUE(dlg.box.IsDropListOpen());
    EXPECT_EQ(dlg.box.m_rows.RowCount(), 1);
}

TEST_F(SearchBox, DropButtonOpensTheListWithAllRows) {
    // The button is no widget of its own but a strip at the right end of the box, so the click
    // goes to the box at a position inside it.
    const QRect button(dlg.box.width() - CEditSearch::kDropButtonWidth, 0, CEditSearch::kDropButtonWidth,
                       dlg.box.height());
    const QImage img = Grab(dlg.box);
    EXPECT_EQ(PixelAt(img, button.center().x() - 6, 4), gdi::RGB(255, 255, 255)) << "a white strip";
    QTest::mouseClick(&dlg.box, Qt::LeftButton, {}, button.center());
    ASSERT_TRUE(dlg.box.IsDropListOpen());
    EXPECT_EQ(VisibleNames().size(), 11u);
    // The list opened by the button starts on the first row, so Enter would take it straight away.
    EXPECT_EQ(dlg.box.m_nCurrentRow, 0);
    dlg.CloseDropDownsForTest();
}

// A box over every unit and person of an organisation reads tens of thousands of rows: the statement and the
// initials of its cells take their time on a worker, and the window keeps handling its events; the connection is
// the worker's meanwhile, and a timer's query on the window thread is refused, not run beside the reading.
TEST_F(SearchBox, ALongReadingOfTheRowsKeepsTheWindowAlive) {
    longworktest::SlowAdoDatabase slow(std::chrono::milliseconds(700));
    ASSERT_TRUE(ado::Connection::CreateDatabaseFile(dir.File("slow.db")));
    ASSERT_TRUE(slow.Connect(0, dir.File("slow.db"), "", "Admin", "")) << slow.m_strError;
    ASSERT_TRUE(slow.ExecuteBatchAtOnce({"create table ad01 (id varchar(40), mc varchar(100), lx int, xh int)",
                                         "insert into ad01 values ('U1','组织部',0,1)",
                                         "insert into ad01 values ('U2','宣传部',0,2)"}));
    // The second argument hands over the way the reading is run; the fixture's setup passes none.
    // With it the statement runs on a worker and the connection is lent out for that time.
    CEditSearch::SetActiveDatabase([&slow] { return &slow; }, &LongWork::ReadOnDatabase);
    std::optional<std::string> meanwhile;
    // 200 milliseconds fall well inside the 700 the slow database is made with, so the query meets
    // a reading still under way. The qualified call runs the base class's QueryValue directly.
    QTimer::singleShot(std::chrono::milliseconds(200),
                       [&] { meanwhile = slow.CAdoDatabase::QueryValue("select count(*) from ad01"); });
    {
        apptest::StallCheck stalls;
        QTest::keyClicks(&dlg.box, "z");
        EXPECT_TRUE(stalls.NoStall());
    }
    // The timer can have fired by now only if the window thread handled events during the reading.
    // A query that had run would have answered 2, so the empty text is the refusal.
    ASSERT_TRUE(meanwhile.has_value());
    EXPECT_EQ(*meanwhile, "") << "the window thread's query ran on the lent connection";
    EXPECT_EQ(slow.requests, 1);
    ASSERT_TRUE(dlg.box.IsDropListOpen());
    EXPECT_EQ(VisibleNames(), (std::vector<std::string>{"组织部"}));
}

TEST_F(SearchBox, AWindowClosedWithItsListOpenGoesCleanly) {
    // The owner is deleted with the list still open. Qt deletes children in the order they were
    // added, so the box goes while the edit made after it still exists. No check follows: the test
    // passes when the delete returns.
    auto* owner = new QWidget;
    owner->resize(300, 300);
    auto* box = new CEditSearch(owner);
    box->setGeometry(10, 10, 150, 22);
    box->LoadItems(kUnitSql, kUnitSpec, 1, 0);
    auto* after = new QLineEdit(owner);
    after->setGeometry(10, 40, 150, 22);
    box->ShowDropList();
    ASSERT_TRUE(box->IsDropListOpen());
    delete owner;
}

} // namespace
