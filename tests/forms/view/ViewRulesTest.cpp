/*
 * Checks the rules behind the form view: where pages and editors stand, which keys leave a cell,
 * which cell a move reaches and in what order pages print. Most tests are tables of inputs and
 * expected results, run in one loop that names the failing row. The editor and key tests use cells
 * whose kind and rectangle are set by hand, while the search tests lay out whole pages against a
 * fake view and session and then find cells by their text. Distances are in screen pixels, with a
 * page 827 wide and 1169 high at zoom 1.
 */
#include "../FakeServices.h"
#include "../GuiApp.h"

#include "forms/view/CellEditing.h"
#include "forms/view/CellSearch.h"
#include "forms/view/PageOrder.h"
#include "forms/view/ViewGeometry.h"

#include <gtest/gtest.h>

namespace {

using forms::CObjLayerCellItem;
using forms::CObjPageItem;
using forms::FormDocument;
using forms::ItemView;
using forms::Rect;

TEST(ViewGeometry, PagesStandCentredOneBelowTheOther) {
    const forms::ScreenLayout three = forms::LayOutScreenPages(3, 1.0, 1000);
    ASSERT_EQ(three.pages.size(), 3u);
    // The page is centred in the 1000 wide view: (1000 - 827) / 2 = 86, and 86 + 827 = 913. A gap
    // of 10 stands above each page, so tops are 1179 apart (10, 1189, 2368), and a last gap makes
    // the height 3 * 1179 + 10 = 3547.
    EXPECT_EQ(three.pages[0], Rect(86, 10, 913, 1179));
    EXPECT_EQ(three.pages[1].top, 1189);
    EXPECT_EQ(three.pages[2].top, 2368);
    EXPECT_EQ(three.scrollHeight, 3547);
    EXPECT_EQ(three.scrollWidth, 827);

    const forms::ScreenLayout half = forms::LayOutScreenPages(1, 0.5, 413);
    // Sizes are cut to whole pixels, 827 * 0.5 to 413 and 1169 * 0.5 to 584, while the gap of 10
    // is not scaled: 10 + 584 = 594.
    EXPECT_EQ(half.pages[0], Rect(0, 10, 413, 594));
    // A form without pages still gets the scroll height of one page, 1179 + 10.
    EXPECT_EQ(forms::LayOutScreenPages(0, 1.0, 1000).scrollHeight, 1189);

    // A view of 1189 pixels just holds one page with its gap above and below, so the zoom is 1.
    EXPECT_EQ(forms::CalcFitHeightZoom(1189), 1.0);
    EXPECT_EQ(forms::UnzoomedScrollPos(500, 2.0), 250);
    EXPECT_EQ(forms::ZoomedScrollPos(250, 1.0), 250);
    // 4800 printer pixels at 600 per inch are 8 inches, and 8 * 96 = 768. A printer resolution of
    // 0 gives 0 instead of a division by zero.
    EXPECT_EQ(forms::PrinterToScreenPixels(96, 4800, 600), 768);
    EXPECT_EQ(forms::PrinterToScreenPixels(96, 4800, 0), 0);
}

TEST(ViewGeometry, LinesOnTheTopEdgeAreVisibleAndOnTheBottomEdgeNot) {
    // A line has no area, so a plain intersection test would miss it; it has to be given some
    // thickness first. A horizontal line grows downwards, which keeps it inside at 100 and outside
    // at 200. Growing to the left does the opposite for vertical lines: outside at 0, inside at
    // 500.
    const Rect visible(0, 100, 500, 200);
    const struct {
        Rect rect;
        bool visible;
    } cases[] = {
        {{10, 100, 300, 100}, true},  // horizontal line on the top edge
        {{10, 200, 300, 200}, false}, // on the bottom edge
        {{0, 120, 0, 150}, false},    // vertical line on the left edge: widened to its left
        {{500, 120, 500, 150}, true}, // on the right edge
        {{10, 150, 20, 160}, true},   {{10, 300, 20, 400}, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(forms::IsRectInView(c.rect, visible), c.visible)
            << c.rect.left << "," << c.rect.top << "," << c.rect.right << "," << c.rect.bottom;
    }
}

TEST(ViewGeometry, CoverPagesShareTheNumberOfThePageAfterThem) {
    FormDocument::PageList pages;
    for (int i = 0; i < 3; ++i) {
        pages.push_back(std::make_unique<CObjPageItem>());
    }
    // Having a title is the only thing that sets this page apart from the other two, and it makes
    // NumberPages treat it as a cover.
    pages[0]->m_titles.push_back(std::make_unique<forms::CObjPageTitle>());
    forms::NumberPages(pages);
    // The cover takes number 1 without using it up, so the next page is 1 again and the count goes
    // on with 2.
    EXPECT_EQ(pages[0]->m_displayNumber, 1);
    EXPECT_EQ(pages[1]->m_displayNumber, 1);
    EXPECT_EQ(pages[2]->m_displayNumber, 2);
}

// A cell as a layout leaves it: its kind, rectangle and id.
struct LaidOutCell : CObjLayerCellItem {
    // Writes the fields directly, so no layout pass runs and the rectangles are exactly those the
    // test gives.
    LaidOutCell(int kind, Rect rect, std::string_view id = {}) {
        m_kind = kind;
        m_rect = rect;
        m_id = std::string(id);
    }
};

TEST(CellEditing, EditorsStandWhereTheirCellWantsThem) {
    formstest::FakeSession session;
    formstest::FakeView view;
    const forms::FormServices services(&view, &session);
    const LaidOutCell oneLine(CObjLayerCellItem::kLineText, {100, 200, 300, 230});
    const LaidOutCell choice(CObjLayerCellItem::kChoice, {100, 200, 300, 240});
    const LaidOutCell text(CObjLayerCellItem::kMultiLineText, {100, 200, 300, 300});
    const LaidOutCell opinion(CObjLayerCellItem::kMultiLineText, {100, 200, 300, 300},
                              CObjLayerCellItem::kOpinionCellId1);
    LaidOutCell other(CObjLayerCellItem::kMultiLineText, {100, 200, 300, 300},
                      CObjLayerCellItem::kOtherCircumstancesId);
    // The bands end at 210 and start again at 290. The editor has to fit between them, so it is
    // expected from 216 to 290.
    other.m_bands = {{101, 201, 299, 210}, {101, 290, 299, 299}};
    LaidOutCell files(CObjLayerCellItem::kAttachmentList, {100, 200, 300, 400});
    files.m_attachments.resize(1);
    LaidOutCell moreFiles(CObjLayerCellItem::kAttachmentList, {100, 200, 300, 400});
    moreFiles.m_attachments.resize(3);
    // The expected rectangles start from the cell shrunk by 3 at the left and top and by 2 at the
    // right and bottom: {100,200,300,300} becomes {103,203,298,298}. The choice editor is 22 high
    // and centred like the one-line one: 35 pixels remain, (35 - 22) / 2 + 1 = 7, so it starts at
    // 210. The opinion editor stops at 260 and leaves the foot of its cell free. Attachment
    // editors end above the shrunk bottom of 398, by 60 with one row and by 90 with three.
    const struct {
        const char* name;
        const CObjLayerCellItem& cell;
        forms::EditorKind editor;
        Rect rect;
    } cases[] = {
        // 30 pixels high, 25 after shrinking: (25 - 18) / 2 + 1 = 4 below the shrunk top.
        {"one line", oneLine, forms::EditorKind::OneLine, {103, 207, 298, 225}},
        {"choice", choice, forms::EditorKind::Choice, {103, 210, 298, 232}},
        {"multi-line", text, forms::EditorKind::MultiLine, {103, 203, 298, 298}},
        {"opinion", opinion, forms::EditorKind::MultiLine, {103, 203, 298, 260}},
        {"other circumstances", other, forms::EditorKind::MultiLine, {103, 216, 298, 290}},
        {"attachments, one row", files, forms::EditorKind::MultiLine, {103, 203, 298, 338}},
        {"attachments, three rows", moreFiles, forms::EditorKind::MultiLine, {103, 203, 298, 308}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(forms::EditorForKind(c.cell.m_kind), c.editor) << c.name;
        EXPECT_EQ(forms::EditorRectFor(c.cell), c.rect) << c.name;
    }
    // These kinds must give None, so that no editor opens on them.
    for (int kind : {0, 3, 4, 6, 8}) {
        EXPECT_EQ(forms::EditorForKind(kind), forms::EditorKind::None) << kind;
    }
}

TEST(CellEditing, NavigationKeysLeaveACellByItsKindAndShift) {
    const LaidOutCell line(CObjLayerCellItem::kLineText, {});
    const LaidOutCell choice(CObjLayerCellItem::kChoice, {});
    const LaidOutCell text(CObjLayerCellItem::kMultiLineText, {});
    const LaidOutCell files(CObjLayerCellItem::kAttachmentList, {});
    const int up = ItemView::kMoveUp, down = ItemView::kMoveDownSameColumn, next = forms::kMoveNext;
    // A one-line cell lets the listed moves through. An editable choice keeps up and down for
    // itself unless shift is held, but lets next go. Multi-line text and attachment lists keep
    // next unless shift is held; for text, down leaves even without it. In view-only mode nothing
    // is being typed, so the keys that were held back are accepted. Without a cell the request is
    // refused.
    const struct {
        const CObjLayerCellItem* cell;
        bool editable;
        int request;
        bool shift;
        bool accepted;
    } cases[] = {
        {nullptr, true, next, false, false}, {&line, true, next, false, true},    {&line, true, down, false, true},
        {&choice, true, up, false, false},   {&choice, true, down, false, false}, {&choice, true, down, true, true},
        {&choice, true, next, false, true},  {&text, true, next, false, false},   {&text, true, next, true, true},
        {&text, true, down, false, true},    {&files, true, next, false, false},  {&files, true, next, true, true},
        {&choice, false, up, false, true},   {&text, false, next, false, true},
    };
    for (const auto& c : cases) {
        // A null cell is shown as kind -1, because the message must not dereference it.
        EXPECT_EQ(forms::AcceptsNavigationKey(c.cell, c.editable, c.request, c.shift), c.accepted)
            << (c.cell ? c.cell->m_kind : -1) << " request " << c.request << (c.shift ? " shift" : "")
            << (c.editable ? "" : " view only");
    }
}

// Pages of one table each: "label" captions and input cells "pI-rR-cC".
class CellSearchTest : public ::testing::Test {
protected:
    // Builds three pages with a table of 2 rows and 3 columns each. Column 1 holds captions, so
    // the input cells of a row are in columns 2 and 3.
    void SetUp() override {
        formstest::EnsureGuiApp();
        for (int p = 0; p < 3; ++p) {
            auto page = std::make_unique<CObjPageItem>();
            forms::CObjLayer* table = page->m_rootLayer.AddChildLayer(1);
            table->SetGrid(2, 3, {}, {});
            for (int r = 1; r <= 2; ++r) {
                table->AddCell(r, 1, "label", CObjLayerCellItem::kCaption);
                for (int c = 2; c <= 3; ++c) {
                    Cell(table->AddCell(r, c, "", CObjLayerCellItem::kLineText), p, r, c);
                }
            }
            // The same stacking as screen layout at zoom 1: page 1 runs from 10 + 1179 = 1189 to
            // 1179 + 1179 = 2358.
            page->m_rect = {0, 10 + p * 1179, 827, 1179 + p * 1179};
            page->Layout(m_services);
            m_pages.push_back(std::move(page));
        }
        // The middle page is a cover without input cells.
        m_pages[1]->m_rootLayer.m_childLayers.front()->m_cells.clear();
    }
    void Cell(CObjLayerCellItem* cell, int page, int row, int column) {
        cell->m_text = "p" + std::to_string(page) + "-r" + std::to_string(row) + "-c" + std::to_string(column);
    }
    // Looks through the direct child layers of each root only. An unknown name gives null, which
    // the search takes as having no start cell, so a misspelt name in a table can pass for
    // "nothing found". The pointer is valid as long as its page stays in m_pages.
    CObjLayerCellItem* Named(const std::string& name) {
        for (auto& page : m_pages) {
            for (auto& layer : page->m_rootLayer.m_childLayers) {
                for (auto& cell : layer->m_cells) {
                    if (cell->m_text == name) {
                        return cell.get();
                    }
                }
            }
        }
        return nullptr;
    }

    formstest::FakeSession m_session;
    formstest::FakeView m_view;
    // Holds pointers to the session and the view, so it is declared after them; the pages come
    // last and are destroyed first.
    forms::FormServices m_services{&m_view, &m_session};
    FormDocument::PageList m_pages;
};

TEST_F(CellSearchTest, SearchesCrossPagesAndScrollAtTheEdgesOfTheForm) {
    // Right stops at the end of a row, while the next-row move goes on at the first input cell of
    // the following row. A scroll is expected only where the form itself ends: -30 going up from
    // the top row of the first page, 30 going down the column from the bottom row of the last.
    // Beside the empty middle page the result is no cell and no scroll.
    const struct {
        const char* from;
        int request;
        const char* to; // "" for none
        int scroll;
    } cases[] = {
        {"p0-r1-c2", ItemView::kMoveRight, "p0-r1-c3", 0},
        {"p0-r1-c3", ItemView::kMoveRight, "", 0},
        {"p0-r1-c3", ItemView::kMoveDownNextRow, "p0-r2-c2", 0},
        {"p0-r2-c3", ItemView::kMoveDownSameColumn, "", 0}, // the page below has no input cell
        {"p0-r2-c2", ItemView::kMoveDownNextRow, "", 0},
        {"p2-r1-c3", ItemView::kMoveLeft, "p2-r1-c2", 0},
        {"p2-r1-c2", ItemView::kMoveUp, "", 0}, // the page above has no input cell
        {"p0-r1-c2", ItemView::kMoveUp, "", -30},
        {"p2-r2-c3", ItemView::kMoveDownSameColumn, "", 30},
        {"p2-r2-c3", ItemView::kMoveDownNextRow, "", 0},
        {"p2-r2-c2", ItemView::kMoveUp, "p2-r1-c2", 0},
    };
    for (const auto& c : cases) {
        // The fake view is given the same request as the search, so the two cannot disagree about
        // the move.
        m_view.request = c.request;
        const forms::CellSearchResult found = forms::SearchNextCell(m_pages, Named(c.from), c.request);
        EXPECT_EQ(found.cell ? found.cell->m_text : std::string(), c.to) << c.from << " request " << c.request;
        EXPECT_EQ(found.scroll, c.scroll) << c.from << " request " << c.request;
    }
    // Between pages Up continues at the last input cell of the page above, Down at the first one below.
    m_pages.erase(m_pages.begin() + 1);
    // With the cover erased, pages 0 and 2 are neighbours and the moves that found nothing above
    // now reach a cell.
    m_view.request = ItemView::kMoveUp;
    EXPECT_EQ(forms::SearchNextCell(m_pages, Named("p2-r1-c2"), ItemView::kMoveUp).cell, Named("p0-r2-c2"));
    m_view.request = ItemView::kMoveDownNextRow;
    EXPECT_EQ(forms::SearchNextCell(m_pages, Named("p0-r2-c3"), ItemView::kMoveDownNextRow).cell, Named("p2-r1-c2"));
    EXPECT_EQ(forms::SearchNextCell(m_pages, nullptr, ItemView::kMoveUp).cell, nullptr);
}

TEST(PageOrder, PrintRunsTakeTheirPagesInPageOrder) {
    // Duplex prints one side of all sheets before the other: of five pages 0, 2, 4 and then 1, 3.
    // Chosen pages are sorted, named once and kept only if they exist, so {5, 1, 1, -1} out of
    // three pages leaves {1}.
    const struct {
        const char* name;
        int count, mode;
        bool duplex;
        std::vector<int> chosen, order;
    } cases[] = {
        {"all", 3, forms::kPrintAllPages, false, {}, {0, 1, 2}},
        {"duplex of five", 5, forms::kPrintAllPages, true, {}, {0, 2, 4, 1, 3}},
        {"duplex of one", 1, forms::kPrintAllPages, true, {}, {0}},
        {"rows 3 and 1", 4, forms::kPrintChosenPages, false, {2, 0}, {0, 2}},
        {"chosen ignores duplex and strangers", 3, forms::kPrintChosenPages, true, {5, 1, 1, -1}, {1}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(forms::PrintPageOrder(c.count, c.mode, c.duplex, c.chosen), c.order) << c.name;
    }
}

TEST(PageOrder, OneJpegPictureHoldsAtMost55Pages) {
    // A JPEG stores its height in 16 bits, at most 65535 rows. With the page step of 1179 used
    // above, 55 pages take 64845 rows and 56 would take 66024.
    EXPECT_EQ(forms::MaxJpegPages(), 55);
    EXPECT_EQ(forms::CheckPageImageChoice(0, true), "至少要选中一页才能进行此操作！");
    EXPECT_EQ(forms::CheckPageImageChoice(0, false), "至少要选中一页才能进行此操作！");
    // An empty text means the choice is accepted. The second argument asks for one picture of all
    // pages, and only then does the limit apply: 56 pages pass when it is false.
    EXPECT_EQ(forms::CheckPageImageChoice(55, true), "");
    EXPECT_EQ(forms::CheckPageImageChoice(56, true), "所选页面超过55页，图象高度超出JPEG格式的上限，请分次生成！");
    EXPECT_EQ(forms::CheckPageImageChoice(56, false), "");
}

} // namespace
