/*
 * The tests drive three list controls, the report grid, the list with a check header and the
 * striped list box, through their calls and through real mouse and key events. Results are read
 * back from the getters, from the model, or from pixels of the grabbed viewport, so both the data
 * and the drawing are pinned. FillUnits gives the grid tests a common table, and the CheckList
 * fixture sets up three unchecked rows under a header whose image sums them up. Message boxes are
 * observed through a seam, which has to exist before the action that shows the box. The two tests
 * over long lists also watch that the window thread is not held up.
 */
#include "common/widgets/CGridListCtrl.h"
#include "ControlsTestSupport.h"
#include "app/controls/CCheckHeaderCtrl.h"
#include "app/controls/CCheckListCtrl.h"
#include "app/controls/CStripedListBox.h"
#include "app/controls/ReportList.h"
#include "platform/sys/Clipboard.h"
#include "platform/ui/core/MessageBox.h"
#include "tests/app/StallCheck.h"

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QHeaderView>
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>

namespace {

using ListControls = WidgetFixture;

// A unit list as the dialogs fill it: numbered rows, a hidden id column, a right-aligned count.
void FillUnits(CGridListCtrl& list) {
    // The columns have to stand before the rows are appended. Each row hands over three texts for
    // four columns: the last argument puts the running number into column 0 and the texts start at
    // column 1, so the third row reads "3", "U3", "财政局", "27".
    PrepareReportList(list);
    list.InsertColumn(0, kRowNumberHeading, ui::LVCFMT_CENTER, 44);
    InsertHiddenColumn(list, 1, "id");
    list.InsertColumn(2, "单位名称", ui::LVCFMT_LEFT, 150);
    list.InsertColumn(3, "人数", ui::LVCFMT_RIGHT, 60);
    AppendReportRow(list, {"U1", "纪律检查委员会", "12"}, true);
    // The empty name shows that an empty cell keeps its place: the copied table must read "2", two
    // tabs, "3" for this row.
    AppendReportRow(list, {"U2", "", "3"}, true);
    AppendReportRow(list, {"U3", "财政局", "27"}, true);
    AppendReportRow(list, {"U4", "教育局", "9"}, true);
}

TEST_F(ListControls, ReportListNumbersRowsAndHidesIds) {
    CGridListCtrl list;
    FillUnits(list);
    EXPECT_EQ(list.m_nRowHeight, kReportRowHeight);
    EXPECT_EQ(list.GetItemCount(), 4);
    EXPECT_EQ(list.GetCellText(2, 0), "3");
    EXPECT_EQ(list.GetCellText(2, 1), "U3") << "the id travels in its hidden column";
    EXPECT_EQ(list.GetColumnWidth(1), 0);
    EXPECT_EQ(list.GetCellText(0, 2), "纪律检查委员会");
    // Row 9 and column 9 do not exist; reading them has to give an empty text, so callers need no
    // range check of their own.
    EXPECT_EQ(list.GetCellText(9, 2), "");
    EXPECT_EQ(list.GetCellText(0, 9), "");
    EXPECT_EQ(list.GetCellText(0, 2).size(), std::string("纪律检查委员会").size());
    // 300 bytes are more than a cell gives back; the text read afterwards is cut to kMaxCellText.
    // The letters are ASCII, so the cut cannot fall inside a character.
    list.SetItemText(0, 2, std::string(300, 'x'));
    EXPECT_EQ(list.GetCellText(0, 2).size(), CGridListCtrl::kMaxCellText);
}

TEST_F(ListControls, RightClickCopiesTheTableAndSaysSo) {
    ui::MessageBoxSeam seam;
    CGridListCtrl list;
    FillUnits(list);
    // The list needs a size and has to be shown before mouse events at viewport positions mean
    // anything; (30, 10) falls into the number column of the top row.
    list.resize(320, 160);
    list.show();
    QTest::mouseClick(list.viewport(), Qt::RightButton, {}, QPoint(30, 10));
    // The headings come first, cells are parted by tabs and lines by CR LF, with no line end after
    // the last row. The hidden id column is left out, so each line has three cells and not four.
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(),
              "序号\t单位名称\t人数\r\n1\t纪律检查委员会\t12\r\n2\t\t3\r\n3\t财政局\t27\r\n4\t教育局\t9");
    ASSERT_EQ(seam.Shown().size(), 1u);
    EXPECT_EQ(seam.Last().text, "表格数据已经成功复制到了剪贴板！");
    EXPECT_EQ(seam.Last().title, "提示");
    EXPECT_EQ(seam.Last().Icon(), ui::MB_ICONINFORMATION);
    // The same seam goes on counting, so a size still at 1 proves that the left click showed no
    // second box.
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, QPoint(30, 10));
    EXPECT_EQ(seam.Shown().size(), 1u) << "a left click copies nothing";
}

TEST_F(ListControls, ACopyTheClipboardRefusesIsReportedAsAFailure) {
    ui::MessageBoxSeam seam;
    // The writer is replaced for the whole process, not for this list alone; returning false plays
    // a clipboard that refuses the text.
    sys::SetClipboardWriter([](std::string_view) { return false; });
    CGridListCtrl list;
    FillUnits(list);
    list.CopyTableToClipboard();
    // The normal writer comes back before the first ASSERT, because a failing ASSERT leaves the
    // test at once and would hand the refusing writer on to the tests after it.
    sys::SetClipboardWriter({});
    ASSERT_EQ(seam.Shown().size(), 1u);
    EXPECT_EQ(seam.Last().text, "表格数据复制到剪贴板失败！");
    EXPECT_EQ(seam.Last().Icon(), ui::MB_ICONERROR);
}

TEST_F(ListControls, StripedRowsAndSelection) {
    CGridListCtrl list;
    FillUnits(list);
    list.resize(320, 160);
    list.show();
    // SelectRow adds to the selection and GetFirstSelectedRow gives the lowest selected row: after
    // 2 and 3 it still answers 2, and only when 2 is cleared does it answer 3.
    list.SelectRow(2);
    EXPECT_EQ(list.GetFirstSelectedRow(), 2);
    list.SelectRow(3);
    EXPECT_EQ(list.GetFirstSelectedRow(), 2) << "other rows keep their selection";
    // The state comes before the mask here: state 0 under the mask LVIS_SELECTED clears that one
    // bit of row 2 and leaves row 3 alone.
    list.SetItemState(2, 0, ui::LVIS_SELECTED);
    EXPECT_EQ(list.GetFirstSelectedRow(), 3);

    const QImage img = Grab(*list.viewport());
    // The columns are 44, 0, 150 and 60 wide, so x 240 lies in the count column, which runs from
    // 194 to 254. Two pixels below the row's top the sample meets the background and not the
    // digits in the middle of the row.
    auto rowPixel = [&](int row) { return PixelAt(img, 240, row * kReportRowHeight + 2); };
    EXPECT_EQ(rowPixel(0), gdi::RGB(255, 255, 255));
    // Even rows are white and odd rows grey, counted from 0. Row 3 would be grey by its index, so
    // its colour shows that the selection goes before the stripes.
    EXPECT_EQ(rowPixel(1), 0xF0F0F0u);
    EXPECT_EQ(rowPixel(2), gdi::RGB(255, 255, 255));
    EXPECT_EQ(rowPixel(3), CGridListCtrl::kSelectedBack) << "selected whatever its index";
    // Light ink on the selected row.
    bool white = false;
    // The scan stays in the name column, which runs from 44 to 194, over the height of row 3. A
    // blue part above 230 counts as light ink, which proves something only as long as
    // kSelectedBack itself has a lower blue.
    for (int x = 50; x < 200 && !white; ++x) {
        for (int y = 3 * kReportRowHeight; y < 4 * kReportRowHeight; ++y) {
            white = white || gdi::GetBValue(PixelAt(img, x, y)) > 230;
        }
    }
    EXPECT_TRUE(white);
    SaveScreen(list, "grid_list");
}

TEST_F(ListControls, SmallImageSitsAtTheRowsTopLeft) {
    CGridListCtrl list;
    FillUnits(list);
    // The bitmap is a strip cut into images 16 pixels wide, with magenta as the colour that is not
    // drawn; the next line gives row 1 the image with index 2.
    list.SetSmallImageList(gdi::LoadBitmap(CCheckListCtrl::kCheckImagesBitmap), 16, gdi::kMagenta);
    list.SetItemImage(1, 2);
    list.resize(320, 160);
    list.show();
    const QImage img = Grab(*list.viewport());
    // Counts the darker pixels in a square of 16 by 16 that starts at x 2 and the given top. Both
    // row backgrounds, with a green of 255 or 240, stay above the limit of 200 and add nothing.
    auto inked = [&img](int top) {
        int count = 0;
        for (int x = 2; x < 18; ++x) {
            for (int y = top; y < top + 16; ++y) {
                count += gdi::GetGValue(PixelAt(img, x, y)) < 200 ? 1 : 0;
            }
        }
        return count;
    };
    EXPECT_GT(inked(kReportRowHeight), 10) << "row 1 shows its image";
    EXPECT_EQ(PixelAt(img, 3, kReportRowHeight + 1), 0xF0F0F0u) << "transparent around it";
    // A row that was given no image answers -1, which keeps it apart from the valid image index 0.
    EXPECT_EQ(list.GetItemImage(0), -1);
}

TEST_F(ListControls, RowHeightZeroKeepsTheMeasuredHeight) {
    CGridListCtrl list;
    FillUnits(list);
    list.show();
    EXPECT_EQ(list.visualRect(list.RowIndex(0)).height(), kReportRowHeight);
    // Zero gives up the fixed height and lets the row be measured. The measured height is not
    // pinned to a number; it only has to be positive and differ from the fixed one, or the test
    // could not tell the two apart.
    list.SetRowHeight(0);
    const int measured = list.visualRect(list.RowIndex(0)).height();
    EXPECT_GT(measured, 0);
    EXPECT_NE(measured, kReportRowHeight);
    // A fixed height set after the zero takes effect again, so the change works in both
    // directions.
    list.SetRowHeight(30);
    EXPECT_EQ(list.visualRect(list.RowIndex(0)).height(), 30);
}

// A name column wider than the list, as in the form names' dialog: picking a row by its name, by keys or by
// call brings the row into sight and leaves the columns where they stood, the numbers included.
TEST_F(ListControls, PickingARowLeavesTheColumnsWhereTheyStood) {
    CGridListCtrl list;
    PrepareReportList(list);
    list.InsertColumn(0, kRowNumberHeading, ui::LVCFMT_CENTER, 45);
    InsertHiddenColumn(list, 1, "id");
    list.InsertColumn(2, "档案名称", ui::LVCFMT_LEFT, 350);
    for (int i = 0; i < 40; ++i) {
        AppendReportRow(list, {"T" + std::to_string(i), "干部档案扫描件" + std::to_string(i)}, true);
    }
    // The columns take 45 + 0 + 350 = 395 pixels in a list 290 wide, which gives the horizontal
    // bar a range. The small height keeps most of the 40 rows out of sight, so End really has to
    // scroll down.
    list.resize(290, 160);
    list.show();
    QScrollBar* across = list.horizontalScrollBar();
    ASSERT_GT(across->maximum(), 0) << "the names must be wider than the list";
    // Only the vertical centre of this rectangle is used later, so it stays good when the list is
    // scrolled sideways. It also relies on the list standing at its top, which EnsureVisible(0)
    // restores at the end of each pass.
    const QRect name = list.visualRect(list.RowIndex(1, 2));
    // From 0 the columns could only slip one way; a start of 30 would also show a jump back to the
    // left edge. At x 200 the click meets the name column in both cases, as that column starts at
    // 45 or at 15.
    for (int start : {0, 30}) {
        across->setValue(start);
        QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, QPoint(200, name.center().y()));
        // A click scrolls to its cell once it is sure no second click makes it a double click.
        QTest::qWait(QApplication::doubleClickInterval() + 300);
        EXPECT_EQ(list.GetNextSelectedItem(-1), 1);
        EXPECT_EQ(across->value(), start) << "a click on a name";
        // The key goes to the last row, 39, so the list moves vertically while the horizontal bar
        // has to keep its value.
        QTest::keyClick(list.viewport(), Qt::Key_End);
        EXPECT_EQ(across->value(), start) << "End";
        EXPECT_TRUE(list.visualRect(list.RowIndex(39, 2)).intersects(list.viewport()->rect()));
        list.EnsureVisible(0, false);
        EXPECT_EQ(across->value(), start) << "EnsureVisible";
        EXPECT_TRUE(list.visualRect(list.RowIndex(0, 2)).intersects(list.viewport()->rect()));
    }
}

TEST_F(ListControls, NumberedRowsCountFromOneAndKeepTheirHiddenIds) {
    CGridListCtrl list;
    PrepareReportList(list);
    list.InsertColumn(0, kRowNumberHeading, ui::LVCFMT_LEFT, 40);
    InsertHiddenColumn(list, 1, "id");
    list.InsertColumn(2, "单位", ui::LVCFMT_LEFT, 100);
    for (const std::vector<std::string>& cells : {std::vector<std::string>{"U1", "组织部"}, {"U2", "财政局"}}) {
        // A result below zero would mean that the row was not added; the count after the loop
        // checks the same from the list's side.
        EXPECT_GE(AppendReportRow(list, cells, true), 0);
    }
    ASSERT_EQ(list.GetItemCount(), 2);
    EXPECT_EQ(list.GetCellText(1, 0), "2");
    EXPECT_EQ(list.GetCellText(1, 1), "U2");
    EXPECT_EQ(list.GetCellText(1, 2), "财政局");
}

// Eight ampersands show as eight, not as four under mnemonic rules: twice the ink of four.
TEST_F(ListControls, AmpersandsInRowsShowAsThemselves) {
    CGridListCtrl list;
    PrepareReportList(list);
    list.InsertColumn(0, "名称", ui::LVCFMT_LEFT, 200);
    list.InsertItem(0, "&&&&&&&&");
    list.InsertItem(1, "&&&&");
    list.InsertItem(2, "A&B");
    list.InsertItem(3, "AB");
    list.resize(240, 120);
    list.show();
    const QImage grid = Grab(*list.viewport());
    // The rows lie one below the other from y 0, so the band of row n starts at n * h; the checks
    // below rely on the view not being scrolled.
    const int h = list.m_nRowHeight;
    // The first row has to hold more than one and a half times the ink of the second. With w inked
    // columns for each mark that is 8w * 2 = 16w against 4w * 3 = 12w, which leaves room for marks
    // that touch.
    EXPECT_GT(InkColumns(grid, QRect(0, 0, 200, h)) * 2, InkColumns(grid, QRect(0, h, 200, h)) * 3);
    // Under mnemonic rules "A&B" would show as "AB": the ampersand's own width tells them apart.
    EXPECT_GT(InkRight(grid, QRect(0, 2 * h, 200, h)), InkRight(grid, QRect(0, 3 * h, 200, h)) + 3);

    // The list box draws its rows by its own item height, so the same four texts are measured
    // again with bands of that height.
    CStripedListBox box;
    box.AddString("&&&&&&&&");
    box.AddString("&&&&");
    box.AddString("A&B");
    box.AddString("AB");
    box.resize(200, 100);
    box.show();
    const QImage striped = Grab(*box.viewport());
    const int ih = box.m_nItemHeight;
    EXPECT_GT(InkColumns(striped, QRect(0, 0, 200, ih)) * 2, InkColumns(striped, QRect(0, ih, 200, ih)) * 3);
    EXPECT_GT(InkRight(striped, QRect(0, 2 * ih, 200, ih)), InkRight(striped, QRect(0, 3 * ih, 200, ih)) + 3);
}

TEST_F(ListControls, StripedListBoxColoursItsRows) {
    CStripedListBox box;
    for (const char* text : {"第一页", "第二页", "第三页", "第四页"}) {
        box.AddString(text);
    }
    box.resize(200, 100);
    box.show();
    box.SetCurSel(2);
    const QImage img = Grab(*box.viewport());
    // The samples are 20 pixels apart, at 20 * row + 2, and rest on rows of that height. x 190 is
    // far to the right of the short texts, so it meets bare background.
    EXPECT_EQ(PixelAt(img, 190, 2), gdi::RGB(255, 255, 255));
    EXPECT_EQ(PixelAt(img, 190, 22), 0xF0F0F0u);
    EXPECT_EQ(PixelAt(img, 190, 42), CGridListCtrl::kSelectedBack);
    EXPECT_EQ(PixelAt(img, 190, 62), 0xF0F0F0u);
    EXPECT_EQ(box.GetText(1), "第二页");
    EXPECT_EQ(box.GetCurSel(), 2);
    SaveScreen(box, "striped_list_box");
}

// Three rows with check boxes, none checked, under the check header. Tests read the header's image
// as a summary: 2 when there are rows and all of them are checked, 1 otherwise.
class CheckList : public ListControls {
protected:
    void SetUp() override {
        list.SetExtendedStyle(ui::LVS_EX_CHECKBOXES | ui::LVS_EX_FULLROWSELECT);
        list.InsertColumn(0, "姓名", ui::LVCFMT_LEFT, 90);
        list.InsertColumn(1, "职务", ui::LVCFMT_LEFT, 90);
        list.InsertColumn(2, "级别", ui::LVCFMT_LEFT, 90);
        for (const char* name : {"张三", "李四", "王五"}) {
            const int row = list.InsertItem(list.GetItemCount(), name);
            list.SetItemText(row, 1, "科长");
        }
        // The columns and rows are in place before the header is exchanged, so the tests can see
        // that both survive it. The header pointer is fetched only afterwards, since this call is
        // what sets the check header up.
        EXPECT_TRUE(list.InitCheckHeader());
        header = list.GetCheckHeader();
        list.resize(300, 120);
        list.show();
    }
    int HeaderImage() const { return header->GetColumnImage(); }
    void ClickHeader(int column) {
        // sectionViewportPosition gives the column's left edge in the coordinates the click needs;
        // 30 pixels further is well inside a column 90 wide and clear of its borders.
        const int x = header->sectionViewportPosition(column) + 30;
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(x, header->height() / 2));
    }

    CCheckListCtrl list;
    CCheckHeaderCtrl* header = nullptr;
};

TEST_F(CheckList, HeaderFollowsTheRows) {
    EXPECT_EQ(HeaderImage(), 1);
    EXPECT_TRUE(list.InitCheckHeader()) << "a second call does nothing";
    EXPECT_EQ(list.GetCheckHeader(), header);
    EXPECT_EQ(list.GetColumnWidth(0), 90) << "the columns keep their widths";
    list.SetCheck(0, true);
    list.SetCheck(1, true);
    // Two of three rows are checked, which is not yet all, so the image must not change before the
    // third.
    EXPECT_EQ(HeaderImage(), 1);
    list.SetCheck(2, true);
    EXPECT_EQ(HeaderImage(), 2) << "every row checked";
    list.SetCheck(1, false);
    EXPECT_EQ(HeaderImage(), 1) << "one unchecked row anywhere";
    EXPECT_EQ(list.GetItemString(1, 1), "科长");
}

// The batch deletion lists thousands of persons; checking them row by row looks at each row about once.
TEST_F(CheckList, CheckingALongListRowByRowKeepsTheHeaderWithoutHoldingTheWindowThread) {
    // If each call looked from the top for the first unchecked row, checking all 6000 in order
    // would take 6000 * 6001 / 2 looks, about 18 million. The header has to follow without that
    // cost.
    constexpr int kRows = 6000;
    for (int i = list.GetItemCount(); i < kRows; ++i) {
        list.InsertItem(i, "人" + std::to_string(i));
    }
    {
        // The watch starts after the rows are in, so only the checking is measured.
        apptest::StallCheck stalls;
        for (int row = 0; row < kRows; ++row) {
            list.SetCheck(row, true);
        }
        EXPECT_TRUE(stalls.NoStall());
    }
    EXPECT_EQ(HeaderImage(), 2);
    // One row in the middle takes the header back and brings it forward again, so whatever the
    // list remembers about its checks has to hold in both directions. Deleting a checked row
    // afterwards must leave "all checked" standing.
    list.SetCheck(kRows / 2, false);
    EXPECT_EQ(HeaderImage(), 1);
    list.SetCheck(kRows / 2, true);
    EXPECT_EQ(HeaderImage(), 2);
    list.DeleteItem(0);
    EXPECT_EQ(HeaderImage(), 2);
}

// Rows handed over whole, as a list that grows with the organisation gets them: the header shows whether every
// row is checked, and the batch commands (all, none, some) tell it once.
TEST_F(CheckList, RowsHandedOverAtOnceSetTheHeader) {
    struct Case {
        const char* name;
        std::vector<bool> rows; // the checks the rows come with
        std::vector<bool> set;  // then SetChecks
        int header;             // the header's image afterwards
        int checked;
    };
    // An empty second vector means that SetChecks is not called. In the case of the short vector
    // the rows come checked, {false} reaches row 0 only, and rows 1 and 2 stay checked: image 1,
    // count 2. A list without rows counts as not all checked.
    const Case cases[] = {
        {"every row checked", {true, true, true}, {}, 2, 3},
        {"one row unchecked", {true, false, true}, {}, 1, 2},
        {"no rows", {}, {}, 1, 0},
        {"the last unchecked row checked", {true, true, false}, {true, true, true}, 2, 3},
        {"a short vector leaves the later rows", {true, true, true}, {false}, 1, 2},
        {"all cleared", {true, true, true}, {false, false, false}, 1, 0},
    };
    for (const Case& c : cases) {
        std::vector<ui::ListRow> rows;
        for (bool checked : c.rows) {
            ui::ListRow row = ui::ListRow::Of({"人" + std::to_string(rows.size()), "科员"});
            row.checked = checked;
            rows.push_back(std::move(row));
        }
        list.SetRows(std::move(rows));
        if (!c.set.empty()) {
            list.SetChecks(c.set);
        }
        EXPECT_EQ(HeaderImage(), c.header) << c.name;
        EXPECT_EQ(list.GetCheckedCount(), c.checked) << c.name;
        // The checks are counted a second time from the flags themselves, so the list's own count
        // cannot drift away from them unnoticed.
        const std::vector<bool> checks = list.GetChecks();
        EXPECT_EQ(static_cast<int>(std::count(checks.begin(), checks.end(), true)), c.checked) << c.name;
    }
}

// What the dialogs' commands read of rows handed over whole: texts by column, item data, checks, selection, and
// the checked rows deleted at once with the others kept in their order.
TEST_F(CheckList, RowsHandedOverAtOnceAnswerAsRowsAddedOneByOne) {
    std::vector<ui::ListRow> rows;
    for (int i = 0; i < 5; ++i) {
        ui::ListRow row = ui::ListRow::Of({"人" + std::to_string(i)});
        // Column 1 is skipped on purpose: its cell has to read as empty and must not pull the text
        // of column 2 to the left.
        row.SetText(2, "级" + std::to_string(i));
        row.data = static_cast<std::uintptr_t>(100 + i);
        // Rows 0, 2 and 4 come checked; the same flags pick the rows to delete further down.
        row.checked = i % 2 == 0;
        rows.push_back(std::move(row));
    }
    list.SetRows(std::move(rows));
    ASSERT_EQ(list.GetItemCount(), 5);
    EXPECT_EQ(list.GetItemText(3, 0), "人3");
    EXPECT_EQ(list.GetItemText(3, 1), "") << "a cell the row was not given";
    EXPECT_EQ(list.GetItemText(3, 2), "级3");
    EXPECT_EQ(list.GetItemText(3, 3), "") << "past the columns";
    EXPECT_EQ(list.GetItemData(4), 104u);
    EXPECT_EQ(list.GetChecks(), (std::vector<bool>{true, false, true, false, true}));
    // The model is asked directly because the view draws from it; the getters alone would not show
    // that both agree.
    EXPECT_EQ(list.model()->data(list.RowIndex(1), Qt::DisplayRole).toString().toStdString(), "人1")
        << "what the view shows";
    EXPECT_EQ(list.model()->data(list.RowIndex(2), Qt::CheckStateRole).toInt(), Qt::Checked);

    list.SetItemState(1, ui::LVIS_SELECTED, ui::LVIS_SELECTED);
    list.SetItemState(3, ui::LVIS_SELECTED | ui::LVIS_FOCUSED, ui::LVIS_SELECTED | ui::LVIS_FOCUSED);
    EXPECT_EQ(list.GetSelectedCount(), 2);
    // The search starts behind the given row: -1 finds row 1, 1 finds row 3, and 3 finds nothing
    // and answers -1, which ends a caller's loop.
    EXPECT_EQ(list.GetNextSelectedItem(-1), 1);
    EXPECT_EQ(list.GetNextSelectedItem(1), 3);
    EXPECT_EQ(list.GetNextSelectedItem(3), -1);
    EXPECT_EQ(list.GetItemState(3, ui::LVIS_FOCUSED), ui::LVIS_FOCUSED);
    list.SetItemState(1, 0, ui::LVIS_SELECTED);
    EXPECT_EQ(list.GetNextSelectedItem(-1), 3);

    // The flags are indexed by the rows as they stood before the call. Rows 0, 2 and 4 go, so the
    // old rows 1 and 3 become 0 and 1 and bring their texts and data along, 103 for the second.
    list.DeleteItems(list.GetChecks());
    ASSERT_EQ(list.GetItemCount(), 2);
    EXPECT_EQ(list.GetItemText(0, 0), "人1");
    EXPECT_EQ(list.GetItemText(1, 2), "级3");
    EXPECT_EQ(list.GetItemData(1), 103u);
    EXPECT_EQ(list.GetCheckedCount(), 0);
    EXPECT_EQ(HeaderImage(), 1);
    list.SetAllChecks(true);
    EXPECT_EQ(HeaderImage(), 2);
}

// Tens of thousands of rows cost the window thread what the rows in sight cost: handing them over, showing
// them, checking or clearing them all from the header, scrolling to the end.
TEST_F(CheckList, TensOfThousandsOfRowsDoNotHoldTheWindowThread) {
    // The rows are built before the watch starts, so the time it takes to make 200000 texts does
    // not count against the list.
    constexpr int kRows = 200000;
    std::vector<ui::ListRow> rows;
    rows.reserve(kRows);
    for (int i = 0; i < kRows; ++i) {
        ui::ListRow row = ui::ListRow::Of({"人" + std::to_string(i), "科员", std::to_string(i)});
        row.checked = true;
        rows.push_back(std::move(row));
    }
    apptest::StallCheck stalls;
    list.SetRows(std::move(rows));
    // Pending events are handled inside the watched stretch, so that layout and painting put off
    // by the call are measured too.
    QApplication::processEvents();
    EXPECT_EQ(HeaderImage(), 2);
    // All rows are checked and the header shows image 2, so this click clears every one of them.
    ClickHeader(0);
    QApplication::processEvents();
    EXPECT_EQ(list.GetCheckedCount(), 0);
    list.EnsureVisible(kRows - 1, false);
    QApplication::processEvents();
    EXPECT_TRUE(stalls.NoStall());
    EXPECT_EQ(list.GetItemText(kRows - 1, 2), std::to_string(kRows - 1));
}

TEST_F(CheckList, HeaderClickFlipsEveryRow) {
    // A click acts on the image shown at that moment: from 1 it checks all rows, from 2 it clears
    // them. Only column 0 reacts.
    ClickHeader(0);
    EXPECT_EQ(HeaderImage(), 2);
    for (int r = 0; r < 3; ++r) {
        EXPECT_TRUE(list.GetCheck(r)) << r;
    }
    ClickHeader(0);
    EXPECT_EQ(HeaderImage(), 1);
    for (int r = 0; r < 3; ++r) {
        EXPECT_FALSE(list.GetCheck(r)) << r;
    }
    ClickHeader(2);
    EXPECT_EQ(HeaderImage(), 1) << "a click on column 2 changes nothing";
    EXPECT_FALSE(list.GetCheck(0));
}

TEST_F(CheckList, HeaderClickDecidesFromItsOwnImage) {
    // Every row checked by hand, and the header showing image 1 all the same.
    for (int r = 0; r < 3; ++r) {
        list.SetCheck(r, true);
    }
    // The header is put out of step with the rows by hand. A click that looked at the rows would
    // clear them; the expected result, all still checked, comes only from reading the image.
    header->SetColumnImage(1);
    ClickHeader(0);
    EXPECT_EQ(HeaderImage(), 2);
    for (int r = 0; r < 3; ++r) {
        EXPECT_TRUE(list.GetCheck(r)) << r;
    }
}

TEST_F(CheckList, ClickingARowsBoxUpdatesTheHeader) {
    for (int r = 0; r < 2; ++r) {
        list.SetCheck(r, true);
    }
    // The style is asked where it draws the check box inside the cell, so the click lands on it
    // whatever style is in use. The option has to carry HasCheckIndicator, or the style sets no
    // room aside for a box.
    const QRect row = list.visualRect(list.RowIndex(2));
    QStyleOptionViewItem option;
    option.rect = row;
    option.features = QStyleOptionViewItem::HasCheckIndicator;
    const QRect box = list.style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, &list);
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, box.center());
    EXPECT_TRUE(list.GetCheck(2));
    EXPECT_EQ(HeaderImage(), 2);
    SaveScreen(list, "check_list");
}

} // namespace
