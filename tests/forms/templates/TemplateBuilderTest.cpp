/*
 * Builds the form templates by title and checks the page trees that result: pages with a root
 * layer, its child layers and their cells. Most tests call Build and walk the tree with
 * ForEachCell and ForEachLayer, and some run over every entry of FixtureTemplates. Others pass the
 * pages on, to Refresh with a fake session that collects statistics blocks, or through
 * FormDocument's Write and Read to see which ids survive. Page, layer and cell indexes in the code
 * count from zero, so main[2] is page 3 of the main volume.
 */
#include "TemplateTestSupport.h"

#include "../FakeServices.h"
#include "forms/model/CellBindings.h"

#include <gtest/gtest.h>

#include <map>

namespace {

using namespace templatetest;

// Gives the first cell with the id in page order, or null. The visit cannot be broken off, so the
// check on found keeps a later cell with the same id from replacing it. The pointer leads into the
// given pages, which must live longer than it.
const CObjLayerCellItem* FindCell(const FormDocument::PageList& pages, const std::string& id) {
    const CObjLayerCellItem* found = nullptr;
    for (const auto& page : pages) {
        ForEachCell(*page, [&](const CObjLayerCellItem& cell) {
            if (!found && cell.m_id == id) {
                found = &cell;
            }
        });
    }
    return found;
}

TEST(TemplateBuilder, ChoosesTheTemplateByTheTitleInTheName) {
    // Text around the title does not matter: a file extension behind it or a number before it
    // leads to the same eight pages.
    EXPECT_EQ(Build("领导干部廉政档案正卷.tmp").size(), 8u);
    EXPECT_EQ(Build("01.领导干部廉政档案正卷").size(), 8u);

    FormDocument::PageList pages;
    std::string error;
    // This name lacks the 正卷 at the end, and a part of a title is not enough. The failure leaves
    // the list empty and puts a message into the error string.
    EXPECT_FALSE(forms::CTemplateBuilder::BuildTemplateByTitle("领导干部廉政档案", pages, 0, &error));
    EXPECT_TRUE(pages.empty());
    EXPECT_NE(error, "");

    // The travel sheet is built by its title although the generation never asks for it.
    auto travel = Build("公职人员因私出国（境）会签单");
    ASSERT_EQ(travel.size(), 1u);
    EXPECT_EQ(travel[0]->m_text, "公职人员因私出国（境）会签单");
    // A name holding two titles builds the one tested first.
    auto both = Build("单位基本情况记载一览表+领导干部执行党风廉政责任制情况自查报告");
    // Only one page comes back, so the second title found in the name adds nothing.
    ASSERT_EQ(both.size(), 1u);
    EXPECT_EQ(both[0]->m_text, "VELM单位基本情况记载一览表");

    // Building twice into one list appends a second copy.
    FormDocument::PageList twice;
    // The error argument may be left out, as in these two calls. The caller has to pass an empty
    // list if it wants only one copy.
    ASSERT_TRUE(forms::CTemplateBuilder::BuildTemplateByTitle("领导干部廉政承诺书", twice, 0));
    ASSERT_TRUE(forms::CTemplateBuilder::BuildTemplateByTitle("领导干部廉政承诺书", twice, 0));
    EXPECT_EQ(twice.size(), 2u);
}

TEST(TemplateBuilder, EvaluationTitleAndFontSizeFollowTheEdition) {
    // Both titles lead to the same template, and it is the edition that decides the heading on the
    // page and its font size. Asking for the first title with edition 4 therefore gives the second
    // title at size 24.
    for (const char* title :
         {"领导干部年度述职述廉及民主测评情况表", "领导干部落实党风廉政建设责任制和廉洁自律规定民主测评表"}) {
        auto other = Build(title, 0);
        ASSERT_EQ(other.size(), 1u);
        EXPECT_EQ(other[0]->m_text, "领导干部年度述职述廉及民主测评情况表");
        EXPECT_EQ(other[0]->m_fontSize, 14);
        auto four = Build(title, 4);
        ASSERT_EQ(four.size(), 1u);
        EXPECT_EQ(four[0]->m_text, "领导干部落实党风廉政建设责任制和廉洁自律规定民主测评表");
        EXPECT_EQ(four[0]->m_fontSize, 24);
    }
}

TEST(TemplateBuilder, PageSettingsOfEveryTemplate) {
    // The title used for asking and the one on the page are separate columns because they can
    // differ, as with 单位基本情况记载一览表, whose page title has VELM in front.
    const struct {
        const char* title;
        const char* pageTitle;
        const char* pageId; // "" when the page keeps a new GUID
        const char* footnote;
        int tableNumber;
    } cases[] = {
        {"领导干部信访举报调查处理情况表", "领导干部信访举报调查处理情况表", "JBCLQK0-0000-0000-0000-000000000JBCLQK",
         "#", 0},
        {"领导干部违纪违规问题调查处理情况表", "领导干部违纪违规问题调查处理情况表",
         "WJCLQK0-0000-0000-0000-000000000000000", "#", 0},
        {"领导干部受到责任追究、诫勉谈话、廉政谈话情况表", "领导干部受到责任追究、诫勉谈话、廉政谈话情况表",
         "SDTHQK0-0000-0000-0000-000000000SDTHQK", "#", 0},
        {"领导干部经济责任审计情况表", "领导干部经济责任审计情况表", "", "#", 0},
        {"领导干部廉政记分情况", "领导干部廉政记分情况", "", "#", 0},
        {"单位基本情况记载一览表", "VELM单位基本情况记载一览表", "", "", 0},
        {"公职人员因私出国（境）会签单", "公职人员因私出国（境）会签单", "", "此表一式两份，区纪委、区委组织部各一份。",
         0},
        {"党员干部办理婚丧事宜请示（报告）表", "党员干部办理婚丧事宜请示（报告）表", "",
         "“需要说明的情况”栏如写不下，可另附页本表一式三份，分别报给本单位党委（党组）、纪委（纪检组）、"
         "市纪委党风廉政建设室或县纪委党风廉政教育室。",
         -1},
    };
    for (const auto& c : cases) {
        auto pages = Build(c.title);
        ASSERT_EQ(pages.size(), 1u);
        const auto& page = *pages[0];
        EXPECT_EQ(page.m_text, c.pageTitle);
        // Tests the first character, so an empty string selects the branch for pages with a new
        // GUID. Such an id cannot be compared by value, and only its length is checked: 32 digits
        // and 4 hyphens make 36.
        if (*c.pageId) {
            EXPECT_EQ(page.m_id, c.pageId);
        } else {
            EXPECT_EQ(page.m_id.size(), 36u);
        }
        EXPECT_EQ(page.m_footnote, c.footnote) << c.title;
        EXPECT_EQ(page.m_tableNumber, c.tableNumber) << c.title;
    }
    auto main = Build("领导干部廉政档案正卷");
    for (const auto& page : main) {
        // The eight pages of the main volume have no title of their own, unlike the single-page
        // templates above.
        EXPECT_EQ(page->m_text, "");
        EXPECT_EQ(page->m_footnote, "#");
        EXPECT_EQ(page->m_tableNumber, 0);
    }
    // The root layer of the first page has a fixed id, which the second page must not share.
    EXPECT_EQ(main[0]->m_rootLayer.m_id, "JBQK0000-0000-0000-0000-000000000000");
    EXPECT_NE(main[1]->m_rootLayer.m_id, "JBQK0000-0000-0000-0000-000000000000");
}

// Every grid position of every layer is taken, and every cell lies where the grid is.
TEST(TemplateBuilder, EveryLayerGridIsCoveredCompletely) {
    for (const auto& t : FixtureTemplates()) {
        for (const auto& page : Build(t.title, t.edition)) {
            ForEachLayer(page->m_rootLayer, [&](const CObjLayer& layer) {
                // Stacked layers and layers without cells are exempt from the check. The return
                // leaves only the visit of this layer, and the walk goes on with the next one.
                if (layer.IsStack() || layer.m_cells.empty()) {
                    return;
                }
                for (std::int32_t r = 0; r < layer.m_rows; ++r) {
                    for (std::int32_t c = 0; c < layer.m_columns; ++c) {
                        EXPECT_TRUE(layer.m_grid.IsTaken(r, c)) << t.name << " " << layer.m_id << " " << r << "," << c;
                    }
                }
            });
        }
    }
}

// Person-bound ids: which templates carry which, and that the form fills exactly these from the person.
TEST(TemplateBuilder, PersonBoundCellsOfEveryTemplate) {
    // The common first 24 characters of the ids; the 12 that follow tell the cells apart.
    const std::string p = "JBQK0000-0000-0000-0000-";
    const std::set<std::string> firstPage = {
        p + "0000000000XM", p + "0000000000XB", p + "0000000000MZ", p + "00000000CSZP", p + "0000000000JG",
        p + "00000000CSRQ", p + "0000000000XL", p + "00000000ZZMM", p + "000000CJGZSJ", p + "000000000SFZ",
        p + "0000000000ZZ", p + "00000000LXDH", p + "0000000000SJ", p + "0000000DWJZW", p + "0000000RXZSJ"};
    const std::set<std::string> namePostUnit = {p + "0000000000XM", p + "0000000D00ZW", p + "0000000D00DW"};
    // Keyed by the fixture's name for the template, not by its title. A template without an entry
    // is expected to have no bound cell, so a new one that binds cells fails until it is entered
    // here.
    const std::map<std::string, std::set<std::string>> expected = {
        {"main-volume", firstPage},
        {"petition", namePostUnit},
        {"violation", namePostUnit},
        {"accountability", namePostUnit},
        {"evaluation", namePostUnit},
        {"evaluation-edition4", namePostUnit},
        {"audit", namePostUnit},
        {"self-check", {p + "0000000000XM", p + "0000000D00ZW"}},
        {"travel-abroad", {p + "0000000000XM", p + "0000000DWJZW"}},
        {"wedding-funeral", namePostUnit},
    };
    for (const auto& t : FixtureTemplates()) {
        auto pages = Build(t.title, t.edition);
        std::set<std::string> bound;
        for (std::size_t i = 0; i < pages.size(); ++i) {
            ForEachCell(*pages[i], [&](const CObjLayerCellItem& cell) {
                // A cell counts as bound when the binding table knows its id. Gathering the ids in
                // a set and comparing the whole set below makes both a missing and an additional
                // binding fail.
                if (forms::FindCellBinding(cell.m_id)) {
                    bound.insert(cell.m_id);
                    // Bound cells are expected on the first page only, and a caption must not be
                    // one, since its text belongs to the form and not to the person.
                    EXPECT_EQ(i, 0u) << t.name << ": " << cell.m_id << " is bound on a later page";
                    EXPECT_NE(cell.m_kind, CObjLayerCellItem::kCaption);
                }
            });
        }
        auto it = expected.find(t.name);
        EXPECT_EQ(bound, it == expected.end() ? std::set<std::string>{} : it->second) << t.name;
    }
    // The plain inputs of page 1 share the prefix but are not bound.
    auto main = Build("领导干部廉政档案正卷");
    for (const char* last : {"00000000HYZK", "00000000JLDH", "00000000FGGZ"}) {
        const auto* cell = FindCell(main, p + last);
        // The fatal check comes before the cell is used. It also proves that the cell exists, so
        // that the missing binding is not merely the result of a wrong id.
        ASSERT_NE(cell, nullptr) << last;
        EXPECT_EQ(forms::FindCellBinding(cell->m_id), nullptr);
    }
    // The photo spans the three rows of layer 1, whose rows 2 and 3 then have six cells each.
    const auto* photo = FindCell(main, std::string(CObjLayerCellItem::kPhotoCellId));
    ASSERT_NE(photo, nullptr);
    EXPECT_EQ(photo->m_kind, CObjLayerCellItem::kPhoto);
    EXPECT_EQ(photo->m_rowSpan, 3);
}

// The statistics blocks that stored forms hand over: only the awards of the main volume's page 7.
TEST(TemplateBuilder, StatisticsBlocksOfEveryTemplate) {
    for (const auto& t : FixtureTemplates()) {
        // A new session for each template, as the blocks gather in it and those of the main volume
        // would otherwise be counted for the templates after it.
        formstest::FakeSession session;
        const forms::FormServices services(nullptr, &session);
        auto pages = Build(t.title, t.edition);
        for (auto& page : pages) {
            // Refreshing a page is what hands its statistics blocks to the session; building alone
            // does not fill statTables in this test.
            page->Refresh(services);
        }
        if (std::string(t.name) != "main-volume") {
            EXPECT_TRUE(session.statTables.empty()) << t.name;
            continue;
        }
        ASSERT_EQ(session.statTables.size(), 1u);
        EXPECT_EQ(session.statTables[0].first, "获奖情况");
        const auto& rows = session.statTables[0].second;
        ASSERT_EQ(rows.size(), 3u); // widths, formats, headings: a fresh template has no data rows
        // These are the first and third of the leading rows of a block, one width for each of the
        // five headings. The statistics tables take their column lengths and names from them.
        EXPECT_EQ(rows[0], (std::vector<std::string>{"10", "23", "17", "15", "16"}));
        EXPECT_EQ(rows[2], (std::vector<std::string>{"时间", "获奖名称", "获奖原因", "奖励机关", "文号"}));
    }
}

TEST(TemplateBuilder, CellsKeepKindsFormatsChoicesAndEdges) {
    auto main = Build("领导干部廉政档案正卷");
    const auto* sex = FindCell(main, "JBQK0000-0000-0000-0000-0000000000XB");
    ASSERT_NE(sex, nullptr);
    EXPECT_EQ(sex->m_kind, CObjLayerCellItem::kChoice);
    EXPECT_EQ(sex->m_group, "性别");
    EXPECT_FALSE(sex->m_choices.empty());
    // Multi-line inputs and attachment lists flow from the top left whatever the data gives.
    const auto* other = FindCell(main, std::string(CObjLayerCellItem::kOtherCircumstancesId));
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(other->m_kind, CObjLayerCellItem::kMultiLineText);
    EXPECT_EQ(other->m_textFormat, 0u);
    EXPECT_EQ(main[2]->m_rootLayer.m_childLayers[1]->m_weight, 5);
    EXPECT_EQ(main[2]->m_rootLayer.m_childLayers[1]->m_rows, 6);
    // Page 4: the study-abroad layer takes the prefix of the layer above.
    int funding = 0;
    // Each comparison adds 1 when the id matches, so the sum is the number of cells with this id.
    // The expected 7 shows that an id may occur several times on one page, and a search by id
    // finds only the first.
    ForEachCell(*main[3],
                [&](const CObjLayerCellItem& cell) { funding += cell.m_id == "JRCG000-0000-0000-0000-00000000JFLY"; });
    EXPECT_EQ(funding, 2 + 5);
    // Page 6, layer 2: cells in their listed order, all with their own GUIDs.
    const auto& marriage = *main[5]->m_rootLayer.m_childLayers[1];
    // The fatal size check protects the indexes used below. Looking at cells 2 and 4 pins the
    // listed order, which a count alone would not show.
    ASSERT_EQ(marriage.m_cells.size(), 19u);
    EXPECT_EQ(marriage.m_cells[2]->m_text, "结婚登记时间");
    EXPECT_EQ(marriage.m_cells[4]->m_text, "姓名");
    for (const auto& cell : marriage.m_cells) {
        EXPECT_EQ(cell->m_id.size(), 36u);
    }

    auto letter = Build("领导干部廉政承诺书");
    // The letter consists of one layer whose first cell is an attachment list, and both must exist
    // before the cell is reached through its indexes.
    ASSERT_EQ(letter[0]->m_rootLayer.m_childLayers.size(), 1u);
    const auto& holder = *letter[0]->m_rootLayer.m_childLayers[0]->m_cells[0];
    EXPECT_EQ(holder.m_kind, CObjLayerCellItem::kAttachmentList);
    EXPECT_EQ(holder.m_textFormat, 0u);

    auto score = Build("领导干部廉政记分情况");
    const auto& note = *score[0]->m_rootLayer.m_childLayers[1];
    // The height of the note's layer is given as a fixed 45, and its weight is 0.
    EXPECT_EQ(note.m_fixedHeight, 45);
    EXPECT_EQ(note.m_weight, 0);
    EXPECT_EQ(note.m_cells[0]->m_text,
              "备注：\"等次\"中，记分60分以下为不合格；61分-75分为基本合格；76分-90分为合格；91分以上为优秀。");

    auto travel = Build("公职人员因私出国（境）会签单");
    const auto& opinions = *travel[0]->m_rootLayer.m_childLayers[4];
    EXPECT_EQ(opinions.m_cells[0]->m_textFormat, 4u); // left
    EXPECT_EQ(opinions.m_cells[2]->m_textFormat, 6u); // right
    // The cell is looked up by its place in the list, so inserting a cell before it in the
    // template shifts the index and not only the column.
    EXPECT_EQ(opinions.m_cells[11]->m_column, 8);     // the right block follows the left one
    EXPECT_TRUE(travel[0]->m_rootLayer.m_childLayers[5]->m_columnWidths.empty());

    auto wedding = Build("党员干部办理婚丧事宜请示（报告）表");
    const auto& signatures = *wedding[0]->m_rootLayer.m_childLayers[2];
    EXPECT_EQ(signatures.m_edgeFlag, 0);
    // The masks are gathered in the order of the cells and compared as one list, so a missing cell
    // or a changed order fails as well. The pattern of 15, 2 and then zeros comes twice in the
    // layer.
    std::vector<std::int32_t> masks;
    for (const auto& cell : signatures.m_cells) {
        masks.push_back(cell->m_edgeMask);
    }
    EXPECT_EQ(masks, (std::vector<std::int32_t>{15, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 15, 2, 0, 0, 0, 0, 0, 0, 0}));
}

// Given ids stand unchanged in the stored document; ids the data does not give are new GUIDs every time.
TEST(TemplateBuilder, GivenIdsSurviveTheDocumentAndOthersDifferPerBuild) {
    const forms::FormServices services;
    // The definition is needed beside the built pages because only it tells which ids the template
    // data gives; in a built page a given id and a generated one look alike.
    const forms::TemplateDefinition* definition = forms::CTemplateLibrary::BuiltIn().FindByOperation("BuildMainVolume");
    ASSERT_NE(definition, nullptr);
    const auto given = GivenIds(*definition);
    auto first = Build("领导干部廉政档案正卷");
    auto second = Build("领导干部廉政档案正卷");
    std::string bytes;
    std::string error;
    ASSERT_TRUE(FormDocument::Write(services, first, bytes, error)) << error;
    FormDocument::PageList read;
    ASSERT_TRUE(FormDocument::Read(services, bytes, read, error)) << error;
    ASSERT_EQ(read.size(), 8u);
    // Comparing the number of cells on each page shows that nothing was lost or added on the way
    // through the bytes, which the search for given ids alone would miss.
    EXPECT_EQ(CellsPerPage(read), CellsPerPage(first));
    // Ids of layers and of cells go into one set, since the given ids are looked up without regard
    // to which of the two carries them.
    std::set<std::string> readIds;
    for (const auto& page : read) {
        ForEachLayer(page->m_rootLayer, [&](const CObjLayer& layer) { readIds.insert(layer.m_id); });
        ForEachCell(*page, [&](const CObjLayerCellItem& cell) { readIds.insert(cell.m_id); });
    }
    for (const auto& id : given) {
        EXPECT_TRUE(readIds.contains(id)) << id;
    }
    for (std::size_t i = 0; i < first.size(); ++i) {
        // Page ids of the main volume are generated, so two builds must differ on each of the
        // eight pages.
        EXPECT_NE(first[i]->m_id, second[i]->m_id);
        const auto& a = first[i]->m_rootLayer.m_childLayers[0]->m_cells[0];
        const auto& b = second[i]->m_rootLayer.m_childLayers[0]->m_cells[0];
        // The first cell of each page's first layer serves as the sample. A given id is the same
        // in both builds by design and has to be left out of the comparison.
        if (!given.contains(a->m_id)) {
            EXPECT_NE(a->m_id, b->m_id);
        }
    }
}

} // namespace
