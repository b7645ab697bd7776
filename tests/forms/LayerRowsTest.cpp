/*
 * Puts layer grids through row commands, keyboard-style navigation, hit tests, serializing and
 * copying, and compares each outcome with short text tables. The parameterized row cases build a
 * grid with Fill, pick a cell by its text with Find, run one command and flatten the result with
 * State, so a failure shows the whole grid as one string. Rows and columns count from 1; kind 0 is
 * a caption and kind 1 an input cell. Cells are referred to by text because a row command can
 * change their positions.
 */
#include "forms/io/FormArchive.h"
#include "forms/model/CObjLayer.h"
#include "forms/model/CObjLayerCellItem.h"
#include "forms/model/CObjPageItem.h"

#include "FakeServices.h"

#include "platform/ui/core/MessageBox.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

namespace {

using forms::CObjLayer;
using forms::CObjLayerCellItem;
using formstest::FakeView;

// A cell as "text@row,column" with "+rows,columns" when it spans.
std::string Describe(const CObjLayerCellItem& c) {
    // The span is left out when it is one by one, so H of kTable reads "H@1,1+1,2" while A reads
    // "A@2,1". An empty text becomes "_", which is how the input cells made by a command show up
    // in the expected strings.
    std::ostringstream out;
    out << (c.m_text.empty() ? "_" : c.m_text) << "@" << c.m_row << "," << c.m_column;
    if (c.m_rowSpan != 1 || c.m_columnSpan != 1) {
        out << "+" << c.m_rowSpan << "," << c.m_columnSpan;
    }
    return out.str();
}

// Sorted, so that the order of m_cells does not matter to the comparison. In ASCII "_" comes after
// the capital letters, which is why new empty cells stand at the end of an expected string. The
// number in front is the layer's own row count, checked apart from the cells' positions.
std::string State(const CObjLayer& layer) {
    std::vector<std::string> cells;
    for (const auto& c : layer.m_cells) {
        cells.push_back(Describe(*c));
    }
    std::sort(cells.begin(), cells.end());
    std::string out = std::to_string(layer.m_rows) + ":";
    for (const auto& c : cells) {
        out += " " + c;
    }
    return out;
}

// Cells given as {text, row, column, row span, column span, kind}.
struct CellSpec {
    std::string text;
    int row, column, rowSpan, columnSpan, kind;
};

// SetGrid comes first because AddCell places cells in the grid it sets up. What AddCell returns is
// dropped, so a cell that was not made shows only later, as a null from Find or as a gap in State.
void Fill(CObjLayer& layer, int rows, int columns, const std::vector<CellSpec>& cells) {
    layer.SetGrid(rows, columns, {}, {});
    for (const auto& c : cells) {
        layer.AddCell(c.row, c.column, c.text, c.kind, c.rowSpan, c.columnSpan);
    }
}

// Gives the first match in the order of m_cells, or null. The layer keeps ownership, so the
// pointer is good only while the cell stays in it. Look a target up before the command: once a
// caption row is copied, two cells carry the text "H".
CObjLayerCellItem* Find(CObjLayer& layer, const std::string& text) {
    for (auto& c : layer.m_cells) {
        if (c->m_text == text) {
            return c.get();
        }
    }
    return nullptr;
}

enum class Command { Below, Above, Delete };

struct RowCase {
    // Becomes the end of the test's name, so GoogleTest needs it unique within the suite and free
    // of spaces and punctuation.
    const char* name;
    Command command;
    std::string target;
    // The State string of the whole layer, so cells that must stay put are checked along with
    // those that move.
    std::string expected;
};

// Captions copy their text into a new row; input cells start empty.
//   row 1: H(caption, cols 1-2)      T(caption, col 3)
//   row 2: A(1)  B(2, cols 2-3)
//   row 3: C(1, rows 3-4) D(2) E(3)
//   row 4:                F(2) G(3)
const std::vector<CellSpec> kTable = {
    {"H", 1, 1, 1, 2, 0}, {"T", 1, 3, 1, 1, 0}, {"A", 2, 1, 1, 1, 1}, {"B", 2, 2, 1, 2, 1}, {"C", 3, 1, 2, 1, 1},
    {"D", 3, 2, 1, 1, 1}, {"E", 3, 3, 1, 1, 1}, {"F", 4, 2, 1, 1, 1}, {"G", 4, 3, 1, 1, 1},
};

class LayerRows : public testing::TestWithParam<RowCase> {};

// The table is a child of a root layer here; RootLayerLaysOutItself covers a command on a layer
// without a parent.
TEST_P(LayerRows, CommandGivesTheExpectedCells) {
    const RowCase& c = GetParam();
    ui::MessageBoxSeam seam;
    FakeView view;
    const forms::FormServices services(&view, nullptr);
    CObjLayer root;
    CObjLayer* table = root.AddChildLayer(1);
    Fill(*table, 4, 3, kTable);
    auto* target = Find(*table, c.target);
    // Stops the case here, so that a mistyped target does not reach a command as null.
    ASSERT_NE(target, nullptr);
    switch (c.command) {
    case Command::Below:
        table->AddRowBelow(services, target);
        break;
    case Command::Above:
        table->InsertRowAbove(services, target);
        break;
    case Command::Delete:
        table->DeleteRow(services, target);
        break;
    }
    EXPECT_EQ(State(*table), c.expected);
}

// Traced on kTable: adding below H moves rows 2 to 4 down, so A goes from row 2 to 3 and C from 3
// to 4, still 2 rows tall. Adding below F in row 4 stretches C to 3 rows, and new cells appear
// just in columns 2 and 3, which C does not cover. Deleting F's row cuts C to one row, hence
// "C@3,1" without a span. With C itself as the target, Above and Delete leave the 4 rows as they
// were.
INSTANTIATE_TEST_SUITE_P(
    Commands, LayerRows,
    testing::Values(
        // One copy of a spanning cell, not one per column; the copy of a caption keeps its text.
        RowCase{"BelowCaptionRow", Command::Below, "H",
                "5: A@3,1 B@3,2+1,2 C@4,1+2,1 D@4,2 E@4,3 F@5,2 G@5,3 H@1,1+1,2 H@2,1+1,2 T@1,3 T@2,3"},
        RowCase{"BelowSpanningInput", Command::Below, "B",
                "5: A@2,1 B@2,2+1,2 C@4,1+2,1 D@4,2 E@4,3 F@5,2 G@5,3 H@1,1+1,2 T@1,3 _@3,1 _@3,2+1,2"},
        // A cell spanning rows 3 and 4 grows when a row is added below row 4.
        RowCase{"BelowLastRowOfTallCell", Command::Below, "F",
                "5: A@2,1 B@2,2+1,2 C@3,1+3,1 D@3,2 E@3,3 F@4,2 G@4,3 H@1,1+1,2 T@1,3 _@5,2 _@5,3"},
        RowCase{"BelowFirstRowOfTallCell", Command::Below, "D",
                "5: A@2,1 B@2,2+1,2 C@3,1+3,1 D@3,2 E@3,3 F@5,2 G@5,3 H@1,1+1,2 T@1,3 _@4,2 _@4,3"},
        RowCase{"AboveRowWithTallCell", Command::Above, "D",
                "5: A@2,1 B@2,2+1,2 C@3,1+3,1 D@4,2 E@4,3 F@5,2 G@5,3 H@1,1+1,2 T@1,3 _@3,2 _@3,3"},
        RowCase{"AboveFirstInputRow", Command::Above, "A",
                "5: A@3,1 B@3,2+1,2 C@4,1+2,1 D@4,2 E@4,3 F@5,2 G@5,3 H@1,1+1,2 T@1,3 _@2,1 _@2,2+1,2"},
        RowCase{"AboveTallCellDoesNothing", Command::Above, "C",
                "4: A@2,1 B@2,2+1,2 C@3,1+2,1 D@3,2 E@3,3 F@4,2 G@4,3 H@1,1+1,2 T@1,3"},
        RowCase{"DeleteRowUnderTallCell", Command::Delete, "F", "3: A@2,1 B@2,2+1,2 C@3,1 D@3,2 E@3,3 H@1,1+1,2 T@1,3"},
        RowCase{"DeleteRowAboveOthers", Command::Delete, "A", "3: C@2,1+2,1 D@2,2 E@2,3 F@3,2 G@3,3 H@1,1+1,2 T@1,3"},
        RowCase{"DeleteTallCellDoesNothing", Command::Delete, "C",
                "4: A@2,1 B@2,2+1,2 C@3,1+2,1 D@3,2 E@3,3 F@4,2 G@4,3 H@1,1+1,2 T@1,3"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LayerRowBookkeeping, WeightOrRowHeightsFollowTheRowCount) {
    ui::MessageBoxSeam seam;
    FakeView view;
    const forms::FormServices services(&view, nullptr);
    CObjLayer root;
    // A layer sized by weight takes one more unit for the added row, from 2 to 3.
    auto* weighted = root.AddChildLayer(2);
    weighted->SetGrid(2, 1, {}, {});
    auto* first = weighted->AddCell(1, 1, "", 1);
    weighted->AddCell(2, 1, "", 1);
    weighted->AddRowBelow(services, first);
    EXPECT_EQ(weighted->m_weight, 3);
    // Made with 60, this layer goes to 120 with the added row and back to 60 after the delete. The
    // fixed height moves by the 60 of the row that joins or leaves the list; it is not the sum of
    // the list, which is 160 with three rows.
    auto* fixed = root.AddChildLayerEx(60);
    fixed->SetGrid(2, 1, {}, {40, 60});
    auto* top = fixed->AddCell(1, 1, "", 1);
    fixed->AddRowBelow(services, top);
    EXPECT_EQ(fixed->m_rowHeights, (std::vector<std::uint32_t>{40, 60, 60}));
    EXPECT_EQ(fixed->m_fixedHeight, 120);
    fixed->DeleteRow(services, top);
    EXPECT_EQ(fixed->m_rowHeights, (std::vector<std::uint32_t>{40, 60}));
    EXPECT_EQ(fixed->m_fixedHeight, 60);
    // Counts over all three row commands of this test, since they share the one view.
    EXPECT_EQ(view.movedUp, 1);
}

// With no parent and no call to Layout in the test, the command itself has to place the cells. The
// height of 100 is split over two rows, so the new cell, appended at index 1, runs from 50 to 100.
TEST(LayerRowBookkeeping, RootLayerLaysOutItself) {
    const forms::FormServices services;
    ui::MessageBoxSeam seam;
    CObjLayer root;
    root.m_rect = {0, 0, 100, 100};
    root.SetGrid(1, 1, {}, {});
    auto* cell = root.AddCell(1, 1, "", 1);
    root.AddRowBelow(services, cell);
    ASSERT_EQ(root.m_cells.size(), 2u);
    EXPECT_EQ(root.m_cells[1]->m_rect, (forms::Rect{0, 50, 100, 100}));
}

// A layer keeps at least one row: the request is dropped without a message, and the cell stays.
TEST(LayerRowBookkeeping, DeletingTheOnlyRowDoesNothing) {
    const forms::FormServices services;
    ui::MessageBoxSeam seam;
    CObjLayer layer;
    layer.SetGrid(1, 1, {}, {});
    auto* cell = layer.AddCell(1, 1, "x", 1);
    layer.DeleteRow(services, cell);
    EXPECT_EQ(layer.m_cells.size(), 1u);
    EXPECT_TRUE(seam.Shown().empty());
}

TEST(LayerRowBookkeeping, AfterARowCommandEveryPositionIsFreeAgain) {
    const forms::FormServices services;
    ui::MessageBoxSeam seam;
    CObjLayer layer;
    layer.SetGrid(1, 2, {}, {});
    auto* cell = layer.AddCell(1, 1, "", 1);
    layer.AddRowBelow(services, cell);
    // The first cell still stands at row 1, column 1, yet its position counts as free after the
    // command. A second cell can therefore be added on top of it, which a freshly filled grid is
    // not shown to allow.
    EXPECT_FALSE(layer.m_grid.IsTaken(0, 0));
    EXPECT_NE(layer.AddCell(1, 1, "again", 1), nullptr);
}

// --- navigation ---

//   row 1: L1(caption) I1(input) L2(caption) I2(input)
//   row 2: I3 (cols 1-2)          I4(input)  L3(caption)
//   row 3: L4(caption)            I5(input, col 3)
const std::vector<CellSpec> kNav = {
    {"L1", 1, 1, 1, 1, 0}, {"I1", 1, 2, 1, 1, 1}, {"L2", 1, 3, 1, 1, 0}, {"I2", 1, 4, 1, 1, 1}, {"I3", 2, 1, 1, 2, 1},
    {"I4", 2, 3, 1, 1, 1}, {"L3", 2, 4, 1, 1, 0}, {"L4", 3, 1, 1, 1, 0}, {"I5", 3, 3, 1, 1, 1},
};

struct NavCase {
    std::string from;
    // 0 goes right, 1 left, 2 up and 3 down. 4 goes to the first input cell of the next row
    // whatever the column: from I2 in column 4 to I3 in column 1.
    int request;
    std::string to; // empty: none
};

TEST(LayerNavigation, WithinALeaf) {
    const NavCase cases[] = {
        {"I1", 0, "I2"}, // the caption between is stepped over
        {"I2", 0, ""},   // last column
        {"I4", 0, ""},   // only a caption to the right
        {"I2", 1, "I1"},
        {"I1", 1, ""},
        {"I4", 1, "I3"},
        {"I3", 1, ""},
        {"I4", 2, "I1"}, // no input cell above in the same column: nearest row above, smallest column
        {"I5", 2, "I4"},
        {"I1", 2, ""},
        {"I1", 3, "I3"}, // no cell starting below in column 2: the next row's first
                         // input cell
        {"I4", 3, "I5"},
        {"I5", 3, ""},
        {"I4", 4, "I5"},
        {"I2", 4, "I3"},
    };
    CObjLayer layer;
    Fill(layer, 3, 4, kNav);
    for (const auto& c : cases) {
        auto* next = layer.NextCellAfter(c.request, Find(layer, c.from));
        // A null result is turned into an empty text, so it matches the cases that expect no cell.
        EXPECT_EQ(next ? next->m_text : "", c.to) << c.from << " request " << c.request;
    }
    // L1 stands before I1, but captions do not count as a first cell.
    EXPECT_EQ(layer.FindFirstCell()->m_text, "I1");
    EXPECT_EQ(layer.FindLastCell()->m_text, "I5");
}

// Up and down, as well as request 4, pass from one child layer to the next when the question is
// put to the root; right does not, so U2 has no successor. From U4 the way down skips the caption
// W1 and ends at W2. From W2 the way up finds only W1 in its own layer and goes on to U3, in the
// last row of the layer above.
TEST(LayerNavigation, AcrossStackedLayers) {
    CObjLayer root;
    auto* upper = root.AddChildLayer(1);
    Fill(*upper, 2, 2, {{"U1", 1, 1, 1, 1, 1}, {"U2", 1, 2, 1, 1, 1}, {"U3", 2, 1, 1, 1, 1}, {"U4", 2, 2, 1, 1, 1}});
    auto* lower = root.AddChildLayer(1);
    Fill(*lower, 2, 1, {{"W1", 1, 1, 1, 1, 0}, {"W2", 2, 1, 1, 1, 1}});
    const NavCase cases[] = {
        {"U4", 3, "W2"}, {"U3", 4, "W2"}, {"W2", 2, "U3"}, {"U2", 0, ""}, {"W2", 3, ""}, {"U1", 2, ""},
    };
    for (const auto& c : cases) {
        // The texts differ between the two layers, so a miss in the upper one means the cell is in
        // the lower.
        CObjLayerCellItem* from = Find(*upper, c.from) ? Find(*upper, c.from) : Find(*lower, c.from);
        auto* next = root.NextCellAfter(c.request, from);
        EXPECT_EQ(next ? next->m_text : "", c.to) << c.from << " request " << c.request;
    }
    EXPECT_EQ(root.FindFirstCell()->m_text, "U1");
    EXPECT_EQ(root.FindLastCell()->m_text, "W2");
    // The root holds no cells of its own here; it answers for those of its child layers, while a
    // sibling does not.
    EXPECT_TRUE(root.ContainsCell(Find(*lower, "W2")));
    EXPECT_FALSE(upper->ContainsCell(Find(*lower, "W2")));
}

// --- clicks ---

TEST(LayerHitTest, ModeDecidesWhichCellsAnswer) {
    FakeView view;
    const forms::FormServices services(&view, nullptr);
    forms::CObjPageItem page;
    page.m_rect = {0, 0, 827, 1169};
    page.m_footerOn = 0;
    auto* table = page.m_rootLayer.AddChildLayer(1);
    Fill(*table, 1, 2, {{"Cap", 1, 1, 1, 1, 0}, {"In", 1, 2, 1, 1, 1}});
    // The click points are taken from the cells' rectangles, so Layout has to fill them before the
    // case table is built.
    page.Layout(services);
    const auto& cap = Find(*table, "Cap")->m_rect;
    const auto& in = Find(*table, "In")->m_rect;
    struct Case {
        int mode;
        int x, y;
        std::string hit;
    };
    // Modes 1 and 2 answer with the input cell, and mode 1 passes over the caption. Mode 4 answers
    // with the caption and, over an input cell, with the page itself. Mode 0 answers with nothing,
    // and x 900 lies outside the page's width of 827 in any mode.
    const Case cases[] = {
        {1, in.left + 2, in.top + 2, "In"},
        {1, cap.left + 2, cap.top + 2, ""},
        {2, in.left + 2, in.top + 2, "In"},
        {4, cap.left + 2, cap.top + 2, "Cap"},
        {4, in.left + 2, in.top + 2, "page"},
        {0, in.left + 2, in.top + 2, ""},
        {4, 900, 10, ""},
    };
    for (const auto& c : cases) {
        view.clickMode = c.mode;
        forms::CObjBase* hit = page.HitTest(services, 0, c.x, c.y);
        // The page is recognised by its address, because it has no cell text to tell it by.
        std::string name = hit == &page ? "page" : (hit ? hit->m_text : "");
        EXPECT_EQ(name, c.hit) << "mode " << c.mode << " at " << c.x << "," << c.y;
    }
}

// --- layers with ids of their own ---

TEST(SpecialLayers, EvaluationSharesAreComputedWhenStored) {
    struct Case {
        std::vector<std::string> counts;
        std::vector<std::string> shares;
    };
    // The first counts add up to 8, so 3 gives 37.5% and 1 gives 12.5%. A count of "0" is written
    // as 0.0%, but an empty count leaves the old share standing. With a total of 0 there is
    // nothing to divide by, and the whole row keeps its text.
    const Case cases[] = {
        {{"3", "1", "", "0", "4"}, {"37.5%", "12.5%", "old", "0.0%", "50.0%"}},
        {{"0", "", "0", "0", ""}, {"old", "old", "old", "old", "old"}}, // nothing to share
    };
    for (const auto& c : cases) {
        CObjLayer layer;
        // The id alone selects this treatment; counts are then taken from row 3 and shares put in
        // row 4, columns 4 to 8.
        layer.m_id = std::string(CObjLayer::kEvaluationLayerId);
        layer.SetGrid(4, 8, {}, {});
        for (int column = 4; column <= 8; ++column) {
            layer.AddCell(3, column, c.counts[static_cast<std::size_t>(column - 4)], 1);
            layer.AddCell(4, column, "old", 1);
        }
        forms::FormArchive ar;
        // Storing changes the layer itself, so the shares are read back from its cells and not
        // from the archive.
        layer.Serialize(ar);
        for (int column = 4; column <= 8; ++column) {
            EXPECT_EQ(layer.CellAt(4, column)->m_text, c.shares[static_cast<std::size_t>(column - 4)]) << column;
        }
    }
}

TEST(SpecialLayers, PostsHeldLayerIsHandedToTheViewAfterItIsRead) {
    CObjLayer source;
    source.m_id = std::string(CObjLayer::kPostsHeldLayerId);
    forms::FormArchive out;
    source.Serialize(out);
    struct Case {
        bool sourceReading;
        std::string sourceId;
        std::size_t recorded, applied;
    };
    // While the source is being read, the value is only recorded; otherwise it is applied at once,
    // provided there is a source id. Without an id neither happens.
    const Case cases[] = {{true, "W1", 1, 0}, {false, "W1", 0, 1}, {false, "", 0, 0}};
    for (const auto& c : cases) {
        formstest::FakeSession session;
        session.sourceReading = c.sourceReading;
        session.sourceId = c.sourceId;
        FakeView view;
        const forms::FormServices services(&view, &session);
        CObjLayer read;
        // The reading archive carries the services, which is how Serialize gets at the view and
        // the session.
        forms::FormArchive in(out.Data(), services);
        read.Serialize(in);
        ASSERT_FALSE(in.Failed());
        EXPECT_EQ(view.idValues.size(), c.recorded);
        EXPECT_EQ(view.applied.size(), c.applied);
        if (!view.applied.empty()) {
            // The view gets the layer just read, not the one that was stored.
            EXPECT_EQ(view.applied[0].first, &read);
            EXPECT_EQ(view.applied[0].second, CObjLayer::kPostsHeldLayerId);
        }
    }
}

TEST(LayerCopy, DeepCopyKeepsIdsAndAppendsAfterTheTargetsOwnItems) {
    ui::MessageBoxSeam seam;
    CObjLayer source;
    source.m_id = "SRC";
    source.m_edgeFlag = 0;
    source.SetGrid(2, 2, {30, 70}, {});
    auto* cell = source.AddCell(1, 2, "v", 1, 1, 1, "CID");
    cell->m_edgeMask = 6;
    cell->m_group = "性别";
    cell->m_choices = {"x"};
    CObjLayer target;
    target.SetGrid(2, 2, {}, {});
    target.AddCell(1, 1, "own", 1);
    // The layer's own settings, such as id, edge flag and column widths, are replaced by the
    // source's, whereas its cells are added to those already there.
    source.CopyTo(target);
    ASSERT_EQ(target.m_cells.size(), 2u);
    EXPECT_EQ(target.m_cells[0]->m_text, "own");
    const auto& copy = *target.m_cells[1];
    EXPECT_EQ(copy.m_id, "CID");
    // Both ids are taken over, so a copy cannot be told from its source by id; only the parent is
    // set anew.
    EXPECT_EQ(copy.m_secondId, cell->m_secondId);
    EXPECT_EQ(copy.m_edgeMask, 6);
    EXPECT_EQ(copy.m_group, "性别");
    EXPECT_TRUE(copy.m_choices.empty()); // choices are not copied
    EXPECT_EQ(copy.m_parent, &target);
    EXPECT_EQ(target.m_id, "SRC");
    EXPECT_EQ(target.m_columnWidths, (std::vector<std::uint32_t>{30, 70}));
    EXPECT_EQ(target.m_edgeFlag, 0);
    EXPECT_FALSE(target.m_grid.IsTaken(0, 0)); // rebuilt: every position free
}

} // namespace
