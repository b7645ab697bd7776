// The tree panel on a real database: building, garbage rows, reporting clients, warnings.
#include "tests/app/org/TreePanelSupport.h"

#include "platform/ui/core/MessageBox.h"

#include <QDataStream>

#include <algorithm>

namespace {

// The colour at the middle of an item's picture.
QColor PictureColour(QTreeWidgetItem* item) {
    // The item needs a picture, as a null one has no pixels. Column 3 of row 8 is halfway down the
    // 16 by 16 image but near its left edge; fromRgb ignores the alpha.
    const QImage image = item->icon(0).pixmap(16, 16).toImage();
    return QColor::fromRgb(image.pixel(3, 8));
}

} // namespace

// The rows go in first, because the first Panel() call builds the tree from what is stored at that
// moment. Children follow the order number given as fourth argument: 科室 with 1 comes before 王五
// with 2.
TEST_F(TreePanelTest, BuildsTheTreeWithWarningPicturesCountersAndHeadCount) {
    m_db.AddUnit("u1", "单位", "", 1);
    m_db.AddUnit("d1", "科室", "u1", 1);
    m_db.AddPerson("p1", "张三", "d1", 1, "在职");
    m_db.AddPerson("p2", "李四", "d1", 2, "调离");
    m_db.AddPerson("p3", "王五", "u1", 2, "退休");
    m_db.AddWarning("w1", "p1", 3, 65536, "");
    m_db.AddWarning("w2", "p2", 2, 256, "");
    CDlgMenu& panel = Panel();
    ASSERT_EQ(panel.Tree()->topLevelItemCount(), 1);
    EXPECT_EQ(Children(Item("u1")), (std::vector<std::string>{"科室", "王五"}));
    EXPECT_EQ(Children(Item("d1")), (std::vector<std::string>{"张三", "李四"}));
    // The warning of level 3 counts as red and the one of level 2 as orange; none of another level
    // is stored, so yellow stays 0.
    EXPECT_EQ(panel.m_nRedCount, 1);
    EXPECT_EQ(panel.m_nOrangeCount, 1);
    EXPECT_EQ(panel.m_nYellowCount, 0);
    EXPECT_EQ(m_host.panes[0], "当前选中:/");
    EXPECT_EQ(m_host.panes[1], "在职:1  调离:1  离职:0  退休:1");
    EXPECT_GE(m_host.counterRefreshes, 1);
    EXPECT_GT(PictureColour(Item("p1")).red(), 150);
    EXPECT_LT(PictureColour(Item("p1")).green(), 80);
    const QColor grey = PictureColour(Item("p3"));
    EXPECT_LT(std::abs(grey.red() - grey.blue()), 30);
    // Without a selection the path is a bare "/"; the path of a selected node starts with the top
    // unit's name and has no leading slash.
    EXPECT_EQ(panel.GetSelectedPath(), "/");
}

// The items are made for every person of an organisation: each keeps its record and its picture itself, and Qt's
// own lists of roles, written out as a copy of the item takes them, hold only its text.
TEST_F(TreePanelTest, AnItemKeepsItsRecordAndPictureOutOfTheListsOfRoles) {
    m_db.AddUnit("u1", "单位", "", 1);
    m_db.AddPerson("p1", "张三", "u1", 1, "在职");
    m_db.AddWarning("w1", "p1", 3, 65536, "");
    for (const std::string id : {"u1", "p1"}) {
        SCOPED_TRACE(id);
        QTreeWidgetItem* item = Item(id);
        ASSERT_NE(item, nullptr);
        ASSERT_NE(CDlgMenu::NodeOf(item), nullptr);
        EXPECT_EQ(CDlgMenu::NodeOf(item)->ID, id);
        EXPECT_FALSE(item->icon(0).isNull());
        QByteArray bytes;
        QDataStream out(&bytes, QIODevice::WriteOnly);
        // write() streams the lists of roles the base item holds, and read() puts them into a
        // plain item. A role the item answers from its own members is therefore missing from the
        // copy.
        item->write(out);
        QTreeWidgetItem copy;
        QDataStream in(bytes);
        copy.read(in);
        EXPECT_EQ(copy.text(0), item->text(0));
        EXPECT_FALSE(copy.data(0, Qt::UserRole).isValid());
        EXPECT_FALSE(copy.data(0, Qt::DecorationRole).isValid());
    }
}

// A picture changed after the build reaches the control: it is told of the item, and shows the new picture.
TEST_F(TreePanelTest, AWarningFoundLaterRepaintsThePersonsPicture) {
    m_db.AddUnit("u1", "单位", "", 1);
    m_db.AddPerson("p1", "张三", "u1", 1, "在职");
    CDlgMenu& panel = Panel();
    Item("u1")->setExpanded(true);
    const QColor before = PictureColour(Item("p1"));
    const QModelIndex index = panel.Tree()->model()->index(0, 0, panel.Tree()->model()->index(0, 0));
    ASSERT_EQ(CDlgMenu::NodeOf(Item("p1")), CDlgMenu::NodeOf(Panel().Tree()->itemFromIndex(index)));
    std::vector<QModelIndex> told;
    QObject::connect(panel.Tree()->model(), &QAbstractItemModel::dataChanged,
                     [&told](const QModelIndex& from, const QModelIndex&) { told.push_back(from); });
    // The warning goes straight into the database, so the panel learns of it only through
    // EvaluateWarnings. The listener has to be connected by then, or the signal is missed.
    m_db.AddWarning("w1", "p1", 3, 65536, "");
    panel.EvaluateWarnings();
    EXPECT_EQ(panel.m_nRedCount, 1);
    EXPECT_NE(PictureColour(Item("p1")), before);
    EXPECT_GT(PictureColour(Item("p1")).red(), 150);
    // Only the first index of each signal was recorded, so a change reported as a range that
    // starts at another row would not be found here.
    EXPECT_NE(std::find(told.begin(), told.end(), index), told.end());
}

TEST_F(TreePanelTest, AnEmptyTableGivesAnEmptyTreeWithoutQuestion) {
    ui::MessageBoxSeam seam;
    CDlgMenu& panel = Panel();
    EXPECT_EQ(panel.Tree()->topLevelItemCount(), 0);
    EXPECT_TRUE(seam.Shown().empty());
    EXPECT_EQ(panel.m_nRedCount + panel.m_nOrangeCount + panel.m_nYellowCount, 0);
}

// A person (x1) and a unit (x2) name parents that are not stored. The answer is queued before
// Panel(), because the question comes during the build. Yes deletes both rows and the warning of
// x1 too, so only u1 is left.
TEST_F(TreePanelTest, GarbageRowsAreOfferedAndDeletedOnYes) {
    m_db.AddUnit("u1", "单位", "", 1);
    m_db.AddPerson("x1", "A", "missing", 1);
    m_db.AddUnit("x2", "B", "gone", 2);
    m_db.AddWarning("w1", "x1", 1, 0, "");
    ui::MessageBoxSeam seam;
    seam.QueueAnswer(ui::IDYES);
    CDlgMenu& panel = Panel();
    ASSERT_EQ(seam.Shown().size(), 1u);
    // "gone" sorts before "missing", so B is listed first although A was stored first.
    EXPECT_EQ(
        seam.Last().text,
        "系统检测到有 2 条垃圾数据，是否删除垃圾数据？\r\n列表：B,A"); // in the order of the statement: by parent id
    EXPECT_EQ(seam.Last().Buttons(), ui::MB_YESNO);
    EXPECT_EQ(seam.Last().DefaultButton(), ui::IDNO);
    // m_arrLoaded holds the rows that found no place in the tree: u1 was placed and the other two
    // are deleted. After a no, the refused row stays in it.
    EXPECT_TRUE(panel.m_arrLoaded.empty());
    EXPECT_EQ(m_db.Db().QueryValue("select count(*) from AD01"), "1");
    EXPECT_EQ(m_db.Db().QueryValue("select count(*) from AD02"), "0");
}

TEST_F(TreePanelTest, GarbageRowsStayOnNoAndAreAskedAgainAtTheNextRebuild) {
    m_db.AddUnit("u1", "单位", "", 1);
    m_db.AddPerson("x1", "A", "missing", 1);
    ui::MessageBoxSeam seam;
    seam.QueueAnswer(ui::IDNO);
    CDlgMenu& panel = Panel();
    EXPECT_EQ(panel.m_arrLoaded.size(), 1u);
    EXPECT_EQ(panel.Tree()->topLevelItemCount(), 1);
    seam.QueueAnswer(ui::IDNO);
    // A rebuild takes these three calls in this order: the old items go, the rows are read, the
    // tree is made from them. The second answer is queued before, as the question comes again.
    panel.ClearTree();
    panel.LoadNodes();
    panel.BuildTree();
    EXPECT_EQ(seam.Shown().size(), 2u);
    EXPECT_EQ(m_db.Db().QueryValue("select count(*) from AD01"), "2");
}

namespace {

// A database whose batches fail, as a locked or read-only database does.
class RefusingDatabase : public CDataAccess {
public:
    explicit RefusingDatabase(CDataAccess& inner) : m_inner(inner) {}

protected:
    [[nodiscard]] bool DoOpenRecordset(std::string sql, ado::RecordsetPtr rs) override {
        return m_inner.OpenRecordset(sql, rs);
    }
    // The error text is set before returning false, because the panel adds it to its own message
    // as the reason.
    [[nodiscard]] bool DoExecuteBatch(const std::vector<std::string>&) override {
        m_strError = "错误原因:只读";
        return false;
    }
    [[nodiscard]] bool DoExecute(std::string) override {
        m_strError = "错误原因:只读";
        return false;
    }

public:
    std::string QueryValue(std::string sql) override { return m_inner.QueryValue(sql); }

private:
    CDataAccess& m_inner;
};

} // namespace

TEST_F(TreePanelTest, AFailedGarbageDeletionSaysWhyAndKeepsTheRows) {
    m_db.AddUnit("u1", "单位", "", 1);
    m_db.AddPerson("x1", "A", "missing", 1);
    RefusingDatabase refusing(m_db.Db());
    // Swapped in before Panel(), so that the build both reads and deletes through the refusing
    // database.
    m_app.m_pDataAccess = &refusing;
    ui::MessageBoxSeam seam;
    seam.QueueAnswer(ui::IDYES);
    CDlgMenu& panel = Panel();
    ASSERT_EQ(seam.Shown().size(), 2u);
    EXPECT_EQ(seam.Last().text, "删除垃圾数据失败！\r\n错误原因:只读");
    EXPECT_EQ(seam.Last().Icon(), ui::MB_ICONERROR);
    EXPECT_EQ(panel.m_arrLoaded.size(), 1u);
    EXPECT_EQ(panel.Tree()->topLevelItemCount(), 1);
}

TEST_F(TreePanelTest, AReportingClientSeesOnlyItsUnitAndNothingIsAsked) {
    m_db.AddUnit("top", "上级", "", 1);
    m_db.AddUnit("mine", "本单位", "top", 1);
    m_db.AddPerson("p1", "张三", "mine", 1);
    m_db.AddPerson("p2", "李四", "top", 2);
    // Both fields are set before Panel() loads the rows. "mine" has a stored parent, yet it
    // appears at the top level, because this client sees nothing above its own unit.
    m_app.m_bReportClient = 1;
    m_app.m_strReportUnitId = "mine";
    ui::MessageBoxSeam seam;
    CDlgMenu& panel = Panel();
    ASSERT_EQ(panel.Tree()->topLevelItemCount(), 1);
    EXPECT_EQ(panel.Tree()->topLevelItem(0)->text(0).toStdString(), "本单位");
    EXPECT_EQ(Children(Item("mine")), (std::vector<std::string>{"张三"}));
    // Rows outside the client's unit must not pass for garbage, or a yes would delete them. All
    // four rows are still stored.
    EXPECT_TRUE(seam.Shown().empty());
    EXPECT_TRUE(panel.m_arrLoaded.empty());
    EXPECT_EQ(m_db.Db().QueryValue("select count(*) from AD01"), "4");
}

TEST_F(TreePanelTest, TaskLinksFollowTheRestrictionOfAddingUnits) {
    CDlgMenu& panel = Panel();
    ASSERT_EQ(panel.MenuView()->ItemCount(), 7);
    EXPECT_EQ(panel.MenuView()->Items()[1].text, "新增单位");
    m_app.m_strLoginUser = "clerk";
    // With these rights one link is dropped, 7 become 6, and 新增下属单位 stands where 新增单位 stood. The
    // links are filled again because the first ones were made for the earlier user.
    m_app.m_iRights = 1 | 2;
    panel.FillTaskLinks();
    ASSERT_EQ(panel.MenuView()->ItemCount(), 6);
    EXPECT_EQ(panel.MenuView()->Items()[1].text, "新增下属单位");
    // The links stand at the bottom, 22 pixels a row and 5 more.
    EXPECT_EQ(panel.MenuView()->geometry().bottom() + 1, panel.height());
    // Six links make 137 pixels. The line above adds 1 because bottom() of a QRect is its top plus
    // its height minus 1.
    EXPECT_EQ(panel.MenuView()->height(), 6 * 22 + 5);
    EXPECT_EQ(panel.Tree()->geometry().top(), 5);
}
