/*
 * Exercises the template text format from both ends. The first two tests take the built-in library
 * and check its keys, then build its templates into pages and count their cells. The other two
 * hand small texts to TemplateDataParser, where Parse turns text into definitions and Check then
 * examines a whole definition, so a definition counts as good after both have passed. Expected
 * values are written out here rather than computed, so a change to the built-in data has to be
 * repeated in these tables.
 */
#include "TemplateTestSupport.h"

#include "forms/catalogue/CTemplateCatalog.h"
#include "forms/templates/TemplateDataParser.h"

#include <gtest/gtest.h>

namespace {

using forms::CTemplateLibrary;
using forms::TemplateDataParser;
using forms::TemplateDefinition;
using namespace templatetest;

TEST(TemplateData, BuiltInDataReadsAndPassesItsChecks) {
    const CTemplateLibrary& library = CTemplateLibrary::BuiltIn();
    // A load failure ends the test here and prints the library's own reason, before keys are
    // indexed below.
    ASSERT_EQ(library.m_strError, "");
    EXPECT_EQ(library.m_templates.size(), 16u);
    const auto keys = library.Keys();
    // One more key than templates, because two titles share one template. Keys, not templates,
    // carry the running order.
    ASSERT_EQ(keys.size(), 17u);
    for (std::size_t i = 0; i < keys.size(); ++i) {
        // Orders run from 1 without a gap, so index 4 has order 5. The fixed indexes below rely on
        // this.
        EXPECT_EQ(keys[i].first->order, static_cast<int>(i + 1));
        // Every key's template id is the one the catalogue gives its title.
        EXPECT_EQ(keys[i].first->templateId, CTemplateCatalog::GetTemplateIdByName(keys[i].first->title))
            << keys[i].first->title;
    }
    EXPECT_EQ(keys[4].second, keys[5].second); // both evaluation titles, one template
    EXPECT_EQ(keys[13].first->title, "单位基本情况记载一览表");
    EXPECT_EQ(keys[14].first->title, "领导干部执行党风廉政责任制情况自查报告");
}

// The page and cell counts that the forms are known to have.
TEST(TemplateData, EveryTemplateHasItsPagesAndCells) {
    // Each row pairs an operation name with the cell count of each page, in page order. The length
    // of the list is therefore the page count too: the main volume has 8 pages with 650 cells in
    // all.
    const struct {
        const char* operation;
        std::vector<std::size_t> cells;
    } expected[] = {
        {"BuildMainVolume", {83, 90, 65, 115, 108, 99, 85, 5}},
        {"BuildPetitionTable", {32}},
        {"BuildViolationTable", {20}},
        {"BuildAccountabilityTable", {18}},
        {"BuildEvaluationTable", {38}},
        {"BuildAuditTable", {22}},
        {"BuildCommitmentLetter", {1}},
        {"BuildResponsibilityLetter", {1}},
        {"BuildLifeMeetingRecord", {1}},
        {"BuildOtherSelfDiscipline", {1}},
        {"BuildScoreTable", {169}},
        {"BuildRiskTable", {186}},
        {"BuildSelfCheckReport", {18}},
        {"BuildUnitBasicTable", {126}},
        {"BuildTravelAbroadForm", {79}},
        {"BuildWeddingFuneralForm", {46}},
    };
    for (const auto& row : expected) {
        const TemplateDefinition* definition = CTemplateLibrary::BuiltIn().FindByOperation(row.operation);
        ASSERT_NE(definition, nullptr) << row.operation;
        // A fresh list for each template, since the builder fills the list it is given and the
        // counts must cover one template alone.
        FormDocument::PageList pages;
        forms::CTemplateBuilder builder(pages, 0);
        ASSERT_TRUE(builder.Build(*definition)) << builder.m_strError;
        EXPECT_EQ(CellsPerPage(pages), row.cells) << row.operation;
    }
}

// Each broken datum is refused with a reason that names its line.
TEST(TemplateData, BrokenDataIsRefusedWithItsLine) {
    const std::string head = "template T\nkey 1 \"表\" ID\npage\n";
    const struct {
        const char* data;
        const char* reason;
    } cases[] = {
        {"layer weight=1 grid=1x2 widths=40,50\n| 1 | 1 \"a\" · 2 [1] |", "t.tpl:4: widths must give every column"},
        {"layer weight=1 grid=1x2 widths=100\n| 1 | 1 \"a\" · 2 [1] |", "widths must give every column"},
        {"layer weight=1 grid=1x2\n| 1 | 1 \"a\" 1 × 2 · 2 [1] |",
         "t.tpl:5: cell (1, 2) overlaps grid position (1, 2)"},
        {"layer weight=1 grid=2x2\n| 1 | 1 \"a\" · 2 [1] |", "t.tpl:4: grid position (2, 1) has no cell"},
        {"layer weight=1 grid=1x2\n| 1 | 1 \"a\" · 2 [1] 2 × 1 |", "cell (1, 2) reaches past its grid"},
        {"layer weight=1 grid=1x1\n| 1 | 1 [4] |", "has an unknown kind"},
        {"layer weight=1 grid=1x1\n| 1 | 1 [1 \"性别\"] |", "only choices a group"},
        {"layer weight=1 grid=1x1\n| 1 | 1 [1] `XM` |", "t.tpl:5: cell: a last id group needs the layer's prefix"},
        {"layer grid=1x1\n| 1 | 1 [1] |", "either a weight or a fixed height"},
        {"layer weight=1 height=45 grid=1x1\n| 1 | 1 [1] |", "either a weight or a fixed height"},
        {"layer weight=1 grid=1x1\n| 1 | 1 \"open |", "unterminated caption"},
        {"layer weight=1 grid=1x1\n| 1 | 1 \"a\" wide |", "unexpected \"wide\""},
        {"layer weight=1 grid=1x1\n| 3–1 | 1 \"a\" |", "row or row range expected"},
        {"layer weight=1 grid=1x1 colour=red\n| 1 | 1 \"a\" |", "unknown setting colour=red"},
        {"| 1 | 1 \"a\" |", "t.tpl:4: a row line outside a layer"},
        {"layer weight=1 grid=1x1", "a layer without cells"},
    };
    for (const auto& c : cases) {
        std::vector<TemplateDefinition> definitions;
        std::string error;
        // A case may be refused by either step. Check runs after a successful Parse, and both
        // write to the same error string, so the comparison below need not know which step found
        // the problem.
        bool ok = TemplateDataParser::Parse(head + c.data, "t.tpl", definitions, error);
        if (ok) {
            ASSERT_EQ(definitions.size(), 1u);
            ok = TemplateDataParser::Check(definitions[0], error);
        }
        EXPECT_FALSE(ok) << c.data;
        // The reason is looked for inside the message, so a case may leave out the file and line
        // prefix when its point is the wording.
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.data << "\n -> " << error;
    }
    std::vector<TemplateDefinition> definitions;
    std::string error;
    EXPECT_FALSE(TemplateDataParser::Parse("page\n", "t.tpl", definitions, error));
    EXPECT_EQ(error, "t.tpl:1: data before the first template line");
}

TEST(TemplateData, NotationReadsRangesListsAndCellSettings) {
    // One text that uses both ways of writing cells: table rows between bars, and a list whose
    // entries give their position in brackets and are separated by semicolons. In the first layer
    // the 3 × 1 cell fills column 1 and the other cells fill column 2, so all six positions of the
    // 3x2 grid are covered and Check accepts it.
    const std::string data = "# comment\n"
                             "template T\n"
                             "key 3 \"表\" TMP-ID\n"
                             "page title=\"标 题\" id=P footnote=\"#\" table=-1 fontsize=20\n"
                             "variant edition=4 title=\"其他\" fontsize=24\n"
                             "layer weight=2 grid=3x2 widths=30,70 id=L prefix=PRE-\n"
                             "| 1 | 1 \"甲\\n乙\" 3 × 1 · 2 [5 \"性别\"] `XB` |\n"
                             "| 2–3 | 2 [1] \"WHOLE-ID\" |\n"
                             "layer height=45 grid=1x3 edge=0\n"
                             "2. (1, 3) \"say \\\"x\\\"\" right; (1, 1) empty caption left, edge mask 15\n"
                             "(1, 2) [7]\n";
    std::vector<TemplateDefinition> definitions;
    std::string error;
    ASSERT_TRUE(TemplateDataParser::Parse(data, "t.tpl", definitions, error)) << error;
    ASSERT_TRUE(TemplateDataParser::Check(definitions[0], error)) << error;
    const TemplateDefinition& definition = definitions[0];
    EXPECT_EQ(definition.keys[0].order, 3);
    EXPECT_EQ(definition.keys[0].templateId, "TMP-ID");
    const auto& page = definition.pages[0];
    EXPECT_EQ(page.title, "标 题");
    // Inside quotes # is ordinary text, although it starts a comment line at the top of the data.
    EXPECT_EQ(page.footnote, "#");
    EXPECT_EQ(page.tableNumber, -1);
    EXPECT_EQ(page.fontSize, 20);
    // A variant line belongs to the page above it and keeps its own title. The page's title,
    // checked above, is not replaced.
    ASSERT_EQ(page.variants.size(), 1u);
    EXPECT_EQ(page.variants[0].title, "其他");
    const auto& table = page.layers[0];
    EXPECT_EQ(table.weight, 2);
    EXPECT_EQ(table.widths, (std::vector<std::uint32_t>{30, 70}));
    // Two cells come from row 1, and the range 2–3 repeats its one cell for row 2 and row 3, which
    // makes four.
    ASSERT_EQ(table.cells.size(), 4u);
    EXPECT_EQ(table.cells[0].caption, "甲\n乙");
    EXPECT_EQ(table.cells[0].rowSpan, 3);
    // An id in backticks is appended to the layer's prefix, PRE- and XB here. An id in double
    // quotes is taken whole, as cells[3] shows in the same layer.
    EXPECT_EQ(table.cells[1].id, "PRE-XB");
    EXPECT_EQ(table.cells[1].group, "性别");
    // The last copy made by the range 2–3 has its own row but shares the written id with the copy
    // before it.
    EXPECT_EQ(table.cells[3].row, 3);
    EXPECT_EQ(table.cells[3].id, "WHOLE-ID");
    const auto& note = page.layers[1];
    EXPECT_EQ(note.fixedHeight, 45);
    // Writing edge=0 on the layer turns the cell frames off.
    EXPECT_TRUE(note.noCellFrames);
    ASSERT_EQ(note.cells.size(), 3u);
    // Cells keep the order in which they are written, not the column order: (1, 3) comes first.
    // The leading "2." is not a row, since this grid has one row and Check has accepted it.
    EXPECT_EQ(note.cells[0].column, 3);
    EXPECT_EQ(note.cells[0].caption, "say \"x\"");
    // The word right gives 6 and left gives 4, so the two differ by the bit of value 2.
    EXPECT_EQ(note.cells[0].textFormat, 6u);
    EXPECT_EQ(note.cells[1].textFormat, 4u);
    EXPECT_EQ(note.cells[1].edgeMask, 15);
    EXPECT_EQ(note.cells[2].kind, 7);
}

} // namespace
