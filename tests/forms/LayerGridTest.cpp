/*
 * Exercises the grid under a form layer and the layer's own placing of cells and child layers. A
 * grid is used in a fixed order: Build sets its size and shares, Occupy claims positions,
 * ComputeLines turns the shares into pixel lines, and CellRect reads rectangles from those lines.
 * Rows and columns count from 1 in Occupy, CellRect and AddCell but from 0 in IsTaken. Failed
 * checks are reported in message boxes, which a MessageBoxSeam created beforehand records.
 */
#include "forms/model/CLayerGrid.h"
#include "forms/model/CObjLayer.h"
#include "forms/hooks/FormServices.h"
#include "forms/model/CObjLayerCellItem.h"

#include "platform/ui/core/MessageBox.h"

#include <gtest/gtest.h>

namespace {

using forms::CLayerGrid;
using forms::CObjLayer;
using forms::Rect;

// One parameter set for Build. Widths and heights are percentages, and an empty list asks for
// equal shares. The name becomes part of the test's name, so it must be unique and made of
// letters, digits or underscores.
struct BuildCase {
    const char* name;
    int rows, columns;
    std::vector<std::uint32_t> widths, heights;
    std::string message; // empty: nothing shown
};

// The fixture holds no state; it only ties the parameter type to TEST_P.
class GridBuild : public testing::TestWithParam<BuildCase> {};

// Build returns an empty string and stores the given size even when a check fails, so the message
// box is the only sign of trouble. With 0 rows and 0 columns both checks fail, yet a single
// message appears, the one about columns.
TEST_P(GridBuild, ShowsTheLastFailedCheckAndBuildsAnyway) {
    const BuildCase& c = GetParam();
    ui::MessageBoxSeam seam;
    CLayerGrid grid;
    EXPECT_EQ(grid.Build(c.rows, c.columns, c.widths, c.heights), "");
    if (c.message.empty()) {
        EXPECT_TRUE(seam.Shown().empty());
    } else {
        ASSERT_EQ(seam.Shown().size(), 1u);
        EXPECT_EQ(seam.Last().text, c.message);
        EXPECT_EQ(seam.Last().title, "VELM");
        EXPECT_EQ(seam.Last().Buttons(), ui::MB_OK);
    }
    EXPECT_EQ(grid.m_rows, c.rows);
    EXPECT_EQ(grid.m_columns, c.columns);
    // A grid without rows or columns has no last position, and IsTaken reports positions outside
    // the grid as taken.
    if (c.rows > 0 && c.columns > 0) {
        EXPECT_FALSE(grid.IsTaken(c.rows - 1, c.columns - 1));
    }
}

INSTANTIATE_TEST_SUITE_P(Checks, GridBuild,
                         testing::Values(BuildCase{"Good", 3, 2, {50, 50}, {}, ""},
                                         BuildCase{"WidthSum", 3, 2, {60, 50}, {}, "arWidth元素之和不为100"},
                                         BuildCase{"NoRows", 0, 2, {}, {}, "行数不能为0"},
                                         BuildCase{"NoColumns", 2, 0, {}, {}, "列数不能为0"},
                                         BuildCase{"LastCheckWins", 0, 0, {}, {}, "列数不能为0"},
                                         BuildCase{"WidthCount", 2, 2, {100}, {}, "iColCount和arWidth数量不一致"},
                                         BuildCase{"HeightCount", 3, 2, {}, {50, 50}, "iRowCount和arHeight数量不一致"},
                                         BuildCase{"FirstBuildSkipsHeightSum", 2, 2, {}, {30, 30}, ""}),
                         [](const auto& info) { return std::string(info.param.name); });

// Heights of 30 and 30 add up to 60. The first Build accepts them silently, and the same call on
// the already built grid reports the sum.
TEST(GridBuild, RebuildChecksTheHeightSum) {
    ui::MessageBoxSeam seam;
    CLayerGrid grid;
    grid.Build(2, 2, {}, {30, 30});
    EXPECT_TRUE(seam.Shown().empty());
    grid.Build(2, 2, {}, {30, 30});
    ASSERT_EQ(seam.Shown().size(), 1u);
    EXPECT_EQ(seam.Last().text, "arHeight元素之和不为100");
}

TEST(GridOccupancy, OccupyMarksOnlyFreePositionsInsideTheGrid) {
    ui::MessageBoxSeam seam;
    CLayerGrid grid;
    grid.Build(2, 3, {}, {});
    EXPECT_TRUE(grid.IsTaken(-1, 0));
    EXPECT_TRUE(grid.IsTaken(0, 3));
    // The block covers rows 1 to 2 and columns 2 to 3, which IsTaken sees as columns 1 and 2
    // counted from 0.
    EXPECT_TRUE(grid.Occupy(1, 2, 2, 2));
    EXPECT_TRUE(grid.IsTaken(1, 2));
    EXPECT_FALSE(grid.IsTaken(0, 0));
    // In order: a span running into the taken block, row 0, a row span of 0, a span past the last
    // column, and three rows in a grid of two.
    const int refused[][4] = {{1, 1, 1, 2}, {0, 1, 1, 1}, {1, 1, 0, 1}, {2, 3, 1, 2}, {1, 1, 3, 1}};
    for (const auto& r : refused) {
        EXPECT_FALSE(grid.Occupy(r[0], r[1], r[2], r[3])) << r[0] << r[1] << r[2] << r[3];
    }
    EXPECT_FALSE(grid.IsTaken(0, 0)); // a refused occupation marks nothing
}

// With widths 40 and 60 over 100 pixels the inner line falls at 40, so cell (1, 2) runs from 40 to
// 100. A single width for two columns is ignored as a whole, which puts the line at 50 as if no
// widths had been given.
TEST(GridLines, PercentsEqualSharesAndShortListsFallBackToEqualShares) {
    ui::MessageBoxSeam seam;
    struct Case {
        std::vector<std::uint32_t> widths;
        Rect cell12;
    };
    const Case cases[] = {
        {{40, 60}, {40, 0, 100, 25}}, {{}, {50, 0, 100, 25}}, {{100}, {50, 0, 100, 25}}, // fewer widths than columns
    };
    for (const auto& c : cases) {
        CLayerGrid grid;
        grid.Build(2, 2, c.widths, {});
        grid.ComputeLines(0, 0, 100, 50);
        EXPECT_EQ(grid.CellRect(1, 2, 1, 1), c.cell12);
        EXPECT_EQ(grid.CellRect(1, 1, 2, 2), (Rect{0, 0, 100, 50}));
        // A span that leaves the grid gives an empty rectangle; it is not clipped to the part
        // inside.
        EXPECT_EQ(grid.CellRect(2, 2, 1, 2), Rect{});
        EXPECT_EQ(grid.CellRect(0, 1, 1, 1), Rect{});
    }
}

TEST(GridLines, LinesTruncateTowardZero) {
    CLayerGrid grid;
    grid.Build(3, 3, {}, {});
    grid.ComputeLines(10, 10, 110, 110);
    // Each third of 100 is 33.33, so the inner lines lie at 43.33 and 76.67 and are cut to 43 and
    // 76. Rounding would give 77 for the second.
    EXPECT_EQ(grid.CellRect(2, 2, 1, 1), (Rect{43, 43, 76, 76}));
}

// Build carries on after its message, so ComputeLines has to cope with a row count of 0, and even
// cell (1, 1) then lies outside.
TEST(GridLines, ZeroRowsGiveNoCellRectangles) {
    ui::MessageBoxSeam seam;
    CLayerGrid grid;
    grid.Build(0, 2, {}, {});
    grid.ComputeLines(0, 0, 100, 100);
    EXPECT_EQ(grid.CellRect(1, 1, 1, 1), Rect{});
}

TEST(LayerCells, AddCellRefusesTakenOrOutsidePositions) {
    ui::MessageBoxSeam seam;
    CObjLayer layer;
    layer.SetGrid(2, 2, {}, {});
    // The last two arguments are the row and column spans: starting at column 2 and spanning 2
    // would need a third column. The refusal shows the same message as for a taken cell, returns
    // null and adds nothing to the layer.
    EXPECT_EQ(layer.AddCell(2, 2, "x", 1, 1, 2), nullptr);
    ASSERT_EQ(seam.Shown().size(), 1u);
    EXPECT_EQ(seam.Last().text, "单元格已经存在！");
    EXPECT_TRUE(layer.m_cells.empty());
    ASSERT_NE(layer.AddCell(1, 1, "a", 1), nullptr);
    EXPECT_EQ(layer.AddCell(1, 1, "b", 1), nullptr);
    EXPECT_EQ(layer.m_cells.size(), 1u);
}

// Kinds 2 and 7 drop the given text format 37 for 0, while kind 1 keeps it. An empty id is
// replaced by a generated one of 36 characters, and a given id is kept. Kinds 7 and 8 start with a
// header row in m_attachments, so real attachments begin at index 1.
TEST(LayerCells, AddCellSetsKindIdFormatAndAttachmentHeader) {
    CObjLayer layer;
    layer.SetGrid(1, 4, {}, {});
    auto* multi = layer.AddCell(1, 1, "", 2, 1, 1, "", 37);
    auto* list = layer.AddCell(1, 2, "", 7, 1, 1, "LIST", 37);
    auto* file = layer.AddCell(1, 3, "", 8, 1, 1, "", 37);
    auto* line = layer.AddCell(1, 4, "", 1, 1, 1, "", 37);
    EXPECT_EQ(multi->m_textFormat, 0u);
    EXPECT_EQ(list->m_textFormat, 0u);
    EXPECT_EQ(line->m_textFormat, 37u);
    EXPECT_EQ(list->m_id, "LIST");
    EXPECT_EQ(line->m_id.size(), 36u);
    ASSERT_EQ(list->m_attachments.size(), 1u);
    EXPECT_EQ(list->m_attachments[0].fileName, "文件名");
    EXPECT_EQ(list->m_attachments[0].date, "创建时间");
    EXPECT_EQ(file->m_attachments.size(), 1u);
    EXPECT_TRUE(multi->m_attachments.empty());
    EXPECT_EQ(line->m_parent, &layer);
}

// The result is a percentage and not pixels, so it is available before any layout: four columns
// without widths get 100 / 4 = 25 each.
TEST(LayerCells, ColumnWidthOfEqualColumns) {
    CObjLayer layer;
    layer.SetGrid(1, 3, {20, 30, 50}, {});
    EXPECT_EQ(layer.ColumnWidth(2), 30u);
    CObjLayer equal;
    equal.SetGrid(1, 4, {}, {});
    EXPECT_EQ(equal.ColumnWidth(2), 25u);
}

// Fixed heights are taken off first and the rest is shared by weight. In the second case 400 - 50
// leaves 350; a quarter is 87.5, which becomes 88, and the last child takes the remaining 262. In
// the third case the last child grows from its fixed 60 to 350 to reach the bottom.
TEST(LayerLayout, StackSharesTheHeightLeftByWeightAndTheLastChildEndsAtTheBottom) {
    struct Case {
        std::vector<std::pair<int, int>> children; // weight, fixed height
        std::vector<int> heights;
    };
    const Case cases[] = {
        {{{1, 0}, {3, 0}}, {100, 300}},
        {{{0, 50}, {1, 0}, {3, 0}}, {50, 88, 262}},
        {{{0, 50}, {0, 60}}, {50, 350}},
    };
    for (const auto& c : cases) {
        CObjLayer layer;
        layer.m_rect = {0, 0, 200, 400};
        for (auto [weight, fixed] : c.children) {
            // A weight of 0 in the table selects a child of fixed height.
            auto* child = weight > 0 ? layer.AddChildLayer(weight) : layer.AddChildLayerEx(fixed);
            (void)child;
        }
        layer.Layout({});
        int top = 0;
        for (std::size_t i = 0; i < c.heights.size(); ++i) {
            const Rect& r = layer.m_childLayers[i]->m_rect;
            // Each child must start exactly where the one before ended, so rounding leaves neither
            // gaps nor overlaps.
            EXPECT_EQ(r.top, top) << i;
            EXPECT_EQ(r.Height(), c.heights[i]) << i;
            EXPECT_EQ(r.left, 0);
            EXPECT_EQ(r.right, 200);
            top = r.bottom;
        }
        EXPECT_EQ(top, 400);
    }
}

TEST(LayerLayout, LeafCellsTakeTheirGridRectangles) {
    CObjLayer layer;
    layer.SetGrid(2, 2, {30, 70}, {});
    auto* wide = layer.AddCell(2, 1, "", 1, 1, 2);
    // The layer's own rectangle must be set before Layout, which derives the cells from it. Row 2
    // of two equal rows in 40 pixels starts at 20, and the span over both columns covers the full
    // 100.
    layer.m_rect = {0, 0, 100, 40};
    layer.Layout({});
    EXPECT_EQ(wide->m_rect, (Rect{0, 20, 100, 40}));
}

} // namespace
