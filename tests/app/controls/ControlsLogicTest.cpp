#include "app/controls/CCellEditor.h"
#include "app/controls/CImageViewCallback.h"
#include "app/controls/DropListPlacement.h"
#include "app/controls/ItemArrayElementAt.h"
#include "app/controls/SearchRowSet.h"
#include "app/controls/SplitterLayout.h"
#include "app/controls/TaggedLine.h"
#include "archive/search/SearchList.h"
#include "ControlsTestSupport.h"
#include "platform/gdi/MemoryDc.h"
#include "platform/gdi/Dc.h"

#include <gtest/gtest.h>

namespace {

SearchRowSet Units(std::string_view layout = "id,0,0;单位,100,0") {
    SearchRowSet rows;
    rows.SetColumns(SearchRowSet::ParseColumns(layout));
    rows.AddRow({"U1", "纪律检查委员会"});
    rows.AddRow({"U2", "组织部"});
    rows.AddRow({"U3", "财政局 abc"});
    rows.AddRow({"JL9", "教育局"});
    rows.AddRow({});
    return rows;
}

std::vector<int> Visible(const SearchRowSet& rows, std::string_view filter) {
    std::vector<int> visible;
    rows.Filter(filter, visible);
    return visible;
}

TEST(SearchRowSet, ParsesColumnSpecifications) {
    auto columns = SearchRowSet::ParseColumns("id,0,0;单位,100,2");
    ASSERT_EQ(columns.size(), 2u);
    EXPECT_EQ(columns[0].caption, "id");
    EXPECT_EQ(columns[0].width, 0);
    EXPECT_EQ(columns[1].caption, "单位");
    EXPECT_EQ(columns[1].width, 100);
    EXPECT_EQ(columns[1].align, 2);

    columns = SearchRowSet::ParseColumns("在职状态,100");
    ASSERT_EQ(columns.size(), 1u);
    EXPECT_EQ(columns[0].align, 0) << "a missing alignment is left";

    columns = SearchRowSet::ParseColumns("");
    ASSERT_EQ(columns.size(), 1u);
    EXPECT_EQ(columns[0].caption, "");
    EXPECT_EQ(columns[0].width, 100);

    SearchRowSet rows;
    rows.SetColumns(SearchRowSet::ParseColumns("a,20;b,80"));
    EXPECT_EQ(rows.ColumnEdges(), (std::vector<int>{20, 100}));
    rows.SetColumns({});
    EXPECT_EQ(rows.ColumnEdges(), (std::vector<int>{100}));
}

TEST(SearchRowSet, MatchesTextAndInitialsOfShownColumnsOnly) {
    const SearchRowSet rows = Units();
    const struct {
        const char* filter;
        std::vector<int> visible;
    } cases[] = {
        {"", {0, 1, 2, 3}},  // empty shows all rows with cells
        {"*", {0, 1, 2, 3}}, // so does the star
        {"组织", {1}},       // text
        {"JLJC", {0}},       // initials of 纪律检查委员会
        {"ZZB", {1}},        // initials of 组织部
        {"J", {0, 2, 3}},    // initials anywhere (纪, 局, 教); the hidden id "JL9" is not searched
        {"JL", {0}},         // so "JL" finds only 纪律
        {"U1", {}},          // the id column has width 0
        {"abc", {2}},        // Latin text as stored
        {"ABC", {}},         // case counts: typed capitals do not find lower-case letters
        {"局", {2, 3}},      // order of the statement
        {"XYZ", {}},         // nothing
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Visible(rows, c.filter), c.visible) << c.filter;
    }
}

TEST(SearchRowSet, MarksTheMatchedCharacters) {
    const SearchRowSet rows = Units();
    // Found in the initials at character 2: the two characters from there are marked.
    EXPECT_EQ(rows.MarkedCell(0, 1, "JC"), "纪律<font color='red'>检查</font>委员会");
    // Found in the text itself.
    EXPECT_EQ(rows.MarkedCell(1, 1, "织部"), "组<font color='red'>织部</font>");
    // Every occurrence of the marked part is marked.
    SearchRowSet twice;
    twice.SetColumns(SearchRowSet::ParseColumns("名称,100"));
    twice.AddRow({"局长局"});
    EXPECT_EQ(twice.MarkedCell(0, 0, "局"), "<font color='red'>局</font>长<font color='red'>局</font>");
    EXPECT_EQ(rows.MarkedCell(0, 1, ""), "");
    EXPECT_EQ(rows.MarkedCell(0, 1, "*"), "");
    EXPECT_EQ(rows.MarkedCell(0, 1, "Q"), "");
}

TEST(SearchRowSet, RowsWithoutCellsNeverShowAndOutsideCellsAreEmpty) {
    const SearchRowSet rows = Units();
    EXPECT_FALSE(rows.Matches(4, ""));
    EXPECT_EQ(rows.Cell(4, 0), "");
    EXPECT_EQ(rows.Cell(99, 0), "");
    EXPECT_EQ(rows.Cell(0, 7), "");
    EXPECT_EQ(rows.RowCount(), 5);
}

TEST(DropListPlacement, UnderTheBoxAboveItOrMovedLeft) {
    const gdi::Rect parent(0, 0, 400, 300);
    // Room below: under the box, ending the list height below the box's top.
    EXPECT_EQ(PlaceDropList({10, 20, 110, 42}, 200, 220, parent), gdi::Rect(10, 42, 210, 240));
    // No room below: the list goes up by its height and ends at the box's top.
    EXPECT_EQ(PlaceDropList({10, 200, 110, 222}, 150, 220, parent), gdi::Rect(10, 2, 160, 200));
    // No room to the right: the list's right edge is the box's right edge.
    EXPECT_EQ(PlaceDropList({300, 20, 390, 42}, 200, 100, parent), gdi::Rect(190, 42, 390, 120));
}

TEST(SplitterLayout, VerticalBarFromPosition) {
    SplitterLayout layout;
    layout.m_rcBounds = {0, 0, 1007, 600};
    layout.m_dPosition = 20;
    layout.CalcRects();
    EXPECT_EQ(layout.m_rcBar, gdi::Rect(201, 0, 208, 600));
    EXPECT_EQ(layout.m_rcFirst, gdi::Rect(0, 0, 201, 600));
    EXPECT_EQ(layout.m_rcSecond, gdi::Rect(208, 0, 1007, 600));
    EXPECT_EQ(layout.m_rcButton, gdi::Rect(0, 260, 7, 340));

    layout.m_bCollapsed = true;
    layout.CalcRects();
    EXPECT_EQ(layout.m_rcBar, gdi::Rect(0, 0, 7, 600));
    EXPECT_EQ(layout.m_rcFirst.Width(), 0);
    layout.m_bCollapsed = false;
    layout.CalcRects();
    EXPECT_EQ(layout.m_rcBar, gdi::Rect(201, 0, 208, 600)) << "a second toggle restores the layout";
}

TEST(SplitterLayout, ACollapsedBarGoesToTheLeftEdgeOfItsBounds) {
    // Bounds that do not start at the parent's left edge: the first pane collapses to nothing at their
    // edge, it does not reach out of them.
    SplitterLayout layout;
    layout.m_rcBounds = {150, 20, 1157, 620};
    layout.m_dPosition = 20;
    layout.m_bCollapsed = true;
    layout.CalcRects();
    EXPECT_EQ(layout.m_rcBar, gdi::Rect(150, 20, 157, 620));
    EXPECT_EQ(layout.m_rcFirst, gdi::Rect(150, 20, 150, 620));
    EXPECT_EQ(layout.m_rcSecond, gdi::Rect(157, 20, 1157, 620));
}

TEST(SplitterLayout, HorizontalBarStraddlesTheDivision) {
    SplitterLayout layout;
    layout.m_bVertical = false;
    layout.m_rcBounds = {0, 100, 300, 300};
    layout.m_dPosition = 50;
    layout.CalcRects();
    EXPECT_EQ(layout.m_rcBar, gdi::Rect(0, 197, 300, 204));
    EXPECT_EQ(layout.m_rcFirst, gdi::Rect(0, 100, 300, 197));
    EXPECT_EQ(layout.m_rcSecond, gdi::Rect(0, 204, 300, 300));
}

TEST(SplitterLayout, DragOutlineStaysInsideAndSetsThePosition) {
    SplitterLayout layout;
    layout.m_rcBounds = {0, 0, 1007, 600};
    layout.m_dPosition = 20;
    layout.CalcRects();
    // Past the far edge: put back against it.
    gdi::Rect outline = layout.MoveOutline(layout.m_rcBar, 2000);
    EXPECT_EQ(outline, gdi::Rect(1000, 0, 1007, 600));
    layout.EndDrag(outline);
    EXPECT_EQ(layout.m_rcSecond.Width(), 0);
    EXPECT_NEAR(layout.m_dPosition, 100.0, 0.001);
    // Past the near edge: against it.
    outline = layout.MoveOutline(layout.m_rcBar, -5000);
    EXPECT_EQ(outline, gdi::Rect(0, 0, 7, 600));
    // A drag in the middle: the bar lies at the outline's middle and the position is the first pane's
    // share of the two panes, so a layout from the position lies a little further right.
    outline = layout.MoveOutline({201, 0, 208, 600}, 299);
    EXPECT_EQ(outline, gdi::Rect(500, 0, 507, 600));
    layout.EndDrag(outline);
    EXPECT_EQ(layout.m_rcBar, gdi::Rect(503, 0, 510, 600));
    EXPECT_NEAR(layout.m_dPosition, 100.0 * 503 / (503 + 497), 1e-9);
    layout.CalcRects();
    EXPECT_EQ(layout.m_rcBar.left, 506);
}

TEST(CellEditor, FiltersTypedCharacters) {
    CCellEditor editor;
    editor.m_bNumeric = true;
    editor.m_nMaxLength = 4;
    EXPECT_TRUE(editor.AcceptsChar(U'7', "123"));
    EXPECT_FALSE(editor.AcceptsChar(U'7', "1234")) << "a fifth digit";
    EXPECT_TRUE(editor.AcceptsChar(U'\b', "1234")) << "backspace always";
    for (char32_t ch : {U'-', U'.', U'0', U'9'}) {
        EXPECT_TRUE(editor.AcceptsChar(ch, "")) << static_cast<int>(ch);
    }
    for (char32_t ch : {U'a', U' ', U':', U'中', U'+'}) {
        EXPECT_FALSE(editor.AcceptsChar(ch, "")) << static_cast<int>(ch);
    }

    CCellEditor date;
    date.m_bDateTime = true;
    date.m_nMaxLength = 2;
    EXPECT_TRUE(date.AcceptsChar(U':', "2013-09-01 12")) << "date characters know no length";
    for (char32_t ch : {U'1', U' ', U'-', U'.', U':'}) {
        EXPECT_TRUE(date.AcceptsChar(ch, "")) << static_cast<int>(ch);
    }
    for (char32_t ch : {U'/', U'年', U'a'}) {
        EXPECT_FALSE(date.AcceptsChar(ch, "")) << static_cast<int>(ch);
    }

    CCellEditor text;
    text.m_nMaxLength = 5;
    EXPECT_TRUE(text.AcceptsChar(U'中', "中国")) << "4 GBK bytes";
    EXPECT_FALSE(text.AcceptsChar(U'a', "中国a")) << "5 GBK bytes";
    EXPECT_FALSE(text.AcceptsChar(U'a', "abcde"));
    text.m_nMaxLength = 0;
    EXPECT_TRUE(text.AcceptsChar(U'a', std::string(1000, 'x'))) << "0 sets no limit";
    // What the form document cannot hold in GBK never enters; a user-defined character does.
    EXPECT_FALSE(text.AcceptsChar(U'\U0001F600', "")) << "an emoji";
    EXPECT_FALSE(text.AcceptsChar(U'\u0E01', "")) << "a Thai letter";
    EXPECT_TRUE(text.AcceptsChar(U'\uE000', "")) << "the first user-defined character";
}

TEST(CellEditor, BaseAnswersAsAnEditorWithoutText) {
    CCellEditor editor;
    EXPECT_FALSE(editor.SetText("x"));
    EXPECT_EQ(editor.GetText(), "");
    EXPECT_EQ(editor.GetBackColor(), 0xFFFFFFu);
    EXPECT_TRUE(editor.IsReadOnly());
}

TEST(ImageViewCallback, BaseAnswersAsAViewWithoutAnImageAndAViewOverridesIt) {
    CImageViewCallback base;
    gdi::Point p{3, 4};
    base.DeviceToLogical(p);
    EXPECT_EQ(p.x, 3);
    EXPECT_EQ(base.GetDC(), nullptr);
    EXPECT_EQ(base.GetImage(), nullptr);

    // A zoomed view of its own: the tracker sees its coordinates through the callback.
    struct DoubleZoom : CImageViewCallback {
        void DeviceToLogical(gdi::Point& point) override { point = {point.x / 2, point.y / 2}; }
        void Invalidate(bool erase) override { invalidated += erase ? 2 : 1; }
        int invalidated = 0;
    } view;
    CImageViewCallback& tracker = view;
    tracker.DeviceToLogical(p);
    tracker.Invalidate(true);
    EXPECT_EQ(p.x, 1);
    EXPECT_EQ(p.y, 2);
    EXPECT_EQ(view.invalidated, 2);
}

TEST(ItemArrayElementAt, GivesTheElement) {
    std::vector<SearchColumn> columns = SearchRowSet::ParseColumns("a,10;b,90");
    EXPECT_EQ(ItemArrayElementAt(columns, 1).caption, "b");
    ItemArrayElementAt(columns, 0).width = 5;
    EXPECT_EQ(columns[0].width, 5);
}

} // namespace

TEST(TaggedLine, APrefixCountsCharactersAndClosesItsPieces) {
    const std::string line = "姓名:<font color='#0000ff' bold='1' size='14'>张三丰</font>!";
    const struct {
        int characters;
        std::string prefix;
    } cases[] = {
        {0, ""},
        {2, "姓名"},
        {3, "姓名:"}, // a piece that would show nothing is left out
        {4, "姓名:<font color='#0000ff' bold='1' size='14'>张</font>"},
        {6, "姓名:<font color='#0000ff' bold='1' size='14'>张三丰</font>"},
        {7, line},
        {99, line},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(taggedline::Prefix(line, c.characters), c.prefix) << c.characters;
    }
}

TEST(TaggedLine, ANarrowSearchListKeepsThePersonsName) {
    EnsureApp();
    gdi::MemoryDc dc(300, 40);
    dc.SelectObject(gdi::Font("宋体", 12, 0));
    archive::SearchResult row;
    row.strHits = "12";
    row.strMC = "欧阳明";
    const std::string text = archive::FormatRowText(row, archive::ListMode::Search);
    const std::string first = text.substr(0, text.find('\n'));
    // Room for the name, the ellipsis and a little more, not for the whole line.
    const int room =
        taggedline::Measure(dc, taggedline::Prefix(first, 6)).width + taggedline::Measure(dc, "…").width + 4;
    ASSERT_LT(room, taggedline::Measure(dc, first).width);
    EXPECT_NE(taggedline::Elide(dc, first, room).find("欧阳明"), std::string::npos);
}

TEST(TaggedLine, ALineTooWideEndsInAnEllipsisWithinItsRoom) {
    EnsureApp();
    gdi::MemoryDc dc(300, 40);
    dc.SelectObject(gdi::Font("宋体", 12, 0));
    const std::string line = "档案:<font color='#ff0000' bold='1'>领导干部廉政档案正卷</font>";
    const int full = taggedline::Measure(dc, line).width;
    EXPECT_EQ(taggedline::Elide(dc, line, full), line);
    const std::string cut = taggedline::Elide(dc, line, full / 2);
    EXPECT_LE(taggedline::Measure(dc, cut).width, full / 2);
    EXPECT_EQ(cut.substr(cut.size() - std::string("</font>…").size()), "</font>…");
    EXPECT_EQ(taggedline::Elide(dc, line, 3), "");
}
