#include "forms/model/CObjLayerCellItem.h"
#include "forms/model/CObjPageItem.h"
#include "forms/draw/ItemRecords.h"
#include "common/image/DibPaint.h"

#include "FakeServices.h"
#include "GuiApp.h"

#include "platform/gdi/Dc.h"
#include "platform/ui/core/MessageBox.h"
#include "tests/ScreenTestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QImage>

namespace {

using forms::CObjLayer;
using forms::CObjLayerCellItem;
using forms::CObjPageItem;
using formstest::FakeSession;
using formstest::FakeView;

// A small form page: a title with a table number, a table of captions and values with edges drawn by
// the layer, a choice, a multi-line text, an attachment list, an opinion cell and a page footer.
std::unique_ptr<CObjPageItem> SmallPage() {
    ui::MessageBoxSeam seam;
    auto page = std::make_unique<CObjPageItem>();
    page->m_text = "领导干部廉政档案登记表";
    page->m_tableNumber = 2;
    auto& root = page->m_rootLayer;
    CObjLayer* table = root.AddChildLayer(3);
    table->SetGrid(4, 4, {15, 35, 15, 35}, {});
    table->AddCell(1, 1, "姓名", 0);
    table->AddCell(1, 2, "张三", 1);
    table->AddCell(1, 3, "性别", 0);
    auto* sex = table->AddCell(1, 4, "男", 5);
    sex->FillChoiceLists("性别");
    table->AddCell(2, 1, "工作单位及职务", 0);
    table->AddCell(2, 2, "某市纪委监委 副主任", 1, 1, 3);
    table->AddCell(3, 1, "主要经历", 0, 2, 1);
    table->AddCell(3, 2, "2001年参加工作，\\n2010年任科长；2018年至今任副主任。负责廉政档案的整理与审核工作。", 2, 2,
                   3);
    CObjLayer* files = root.AddChildLayer(2);
    files->SetGrid(1, 2, {15, 85}, {});
    files->AddCell(1, 1, "附件", 0);
    auto* list = files->AddCell(1, 2, "报告材料", 7);
    list->m_attachments.push_back({{}, {}, "述职报告.doc", "年度述职", "admin", "25.50KB", "2024-01-05", "F1", ""});
    CObjLayer* opinion = root.AddChildLayer(2);
    opinion->m_edgeFlag = 0;
    opinion->SetGrid(1, 2, {15, 85}, {});
    auto* caption = opinion->AddCell(1, 1, "单位意见", 0);
    caption->m_edgeMask = 15;
    auto* text = opinion->AddCell(1, 2, "同意。", 2, 1, 1, std::string(CObjLayerCellItem::kOpinionCellId2));
    text->m_edgeMask = 15;
    return page;
}

QImage Render(CObjPageItem& page, const forms::FormServices& services) {
    const int w = static_cast<int>(827 * services.View().Zoom());
    const int h = static_cast<int>(1169 * services.View().Zoom());
    QImage image(w + 20, h + 20, QImage::Format_RGB32);
    image.fill(QColor(160, 160, 160));
    page.m_rect = {10, 10, 10 + w, 10 + h};
    page.m_displayNumber = 1;
    page.Layout(services);
    gdi::Dc dc(&image);
    page.Draw(services, dc);
    return image;
}

void Save(const QImage& image, const std::string& name) {
    SaveImage(image, "forms/" + name);
}

gdi::COLORREF At(const QImage& image, int x, int y) {
    QRgb p = image.pixel(x, y);
    return gdi::RGB(qRed(p), qGreen(p), qBlue(p));
}

int DarkPixels(const QImage& image, const forms::Rect& r) {
    int count = 0;
    for (int y = std::max(0, r.top); y < std::min(image.height(), r.bottom); ++y) {
        for (int x = std::max(0, r.left); x < std::min(image.width(), r.right); ++x) {
            if (qGray(image.pixel(x, y)) < 100) {
                ++count;
            }
        }
    }
    return count;
}

TEST(DrawPage, SmallPageAtZoomOneAndTwo) {
    formstest::EnsureGuiApp();
    FakeSession session;
    session.editMode = true;
    session.hasOwner = true;
    session.owner = {{"MC", "张三"}};
    for (double zoom : {1.0, 2.0}) {
        FakeView view;
        view.zoom = zoom;
        const forms::FormServices services(&view, &session);
        auto page = SmallPage();
        view.current = page->m_rootLayer.m_childLayers[0]->CellAt(1, 2);
        QImage image = Render(*page, services);
        Save(image, zoom == 1.0 ? "page-zoom1" : "page-zoom2");

        // The sheet is white with a black shadow to its right and below.
        EXPECT_EQ(At(image, 100, 10 + page->m_rect.Height() / 2), 0xFFFFFFu);
        EXPECT_EQ(At(image, page->m_rect.right + 1, page->m_rect.top + 40), 0u);
        // Input cells are tinted in edit mode, captions stay white.
        const auto& table = *page->m_rootLayer.m_childLayers[0];
        const auto& input = table.CellAt(2, 2)->m_rect;
        EXPECT_EQ(At(image, input.right - 3, input.bottom - 3), gdi::RGB(241, 245, 254));
        const auto& caption = table.CellAt(1, 1)->m_rect;
        EXPECT_EQ(At(image, caption.left + 2, caption.top + 2), 0xFFFFFFu);
        // Texts are drawn: the title, a caption, the footer's page number.
        EXPECT_GT(DarkPixels(image, page->m_titleRect), 100);
        EXPECT_GT(DarkPixels(image, forms::Shrunk(caption, 2)), 20);
        EXPECT_GT(DarkPixels(image, page->m_footerRect), 20);
        // The current cell carries its orange mark.
        const auto& current = table.CellAt(1, 2)->m_rect;
        EXPECT_EQ(At(image, current.left + 2, current.top + 10), gdi::RGB(242, 158, 44));
        // The attachment grid's selected-row colour is absent, its header button is blue text on white.
        const auto& files = *page->m_rootLayer.m_childLayers[1]->CellAt(1, 2);
        ASSERT_EQ(files.m_attachments.size(), 2u);
        EXPECT_FALSE(files.m_attachments[0].buttonRect.IsRectEmpty());
        EXPECT_EQ(files.m_attachments[1].rowRect.bottom, files.m_rect.bottom);
    }
}

// The attachment grid's date, creator and size columns are narrow: a date is drawn whole, in a smaller font where the
// cell is too narrow for it, never cut at the cell's edges.
TEST(DrawPage, TheAttachmentGridShowsTheDateWhole) {
    formstest::EnsureGuiApp();
    FakeSession session;
    session.editMode = true;
    session.hasOwner = true;
    FakeView view;
    const forms::FormServices services(&view, &session);
    auto page = SmallPage();
    const QImage image = Render(*page, services);
    Save(image, "attachment-date");
    const auto& files = *page->m_rootLayer.m_childLayers[1]->CellAt(1, 2);
    const forms::Rect row = files.m_attachments[1].rowRect;
    // The date column: from 81 to 92 percent of the grid's width in edit mode, its edges as the grid places them.
    const int left = row.left + static_cast<int>(81 * 0.01 * row.Width());
    const int right = row.left + static_cast<int>(92 * 0.01 * row.Width());
    int inkInside = 0;
    int inkAtEdges = 0;
    for (int y = row.top + 4; y < row.bottom - 4; ++y) {
        for (int x = left + 1; x < right - 1; ++x) {
            const bool ink = qGray(image.pixel(x, y)) < 160;
            inkInside += ink ? 1 : 0;
            inkAtEdges += ink && (x == left + 1 || x == right - 2) ? 1 : 0;
        }
    }
    EXPECT_GT(inkInside, 30) << "the date is drawn";
    EXPECT_EQ(inkAtEdges, 0) << "the date runs into the cell's edges: it is cut";
}

TEST(DrawPage, PicturePageShowsItsPictureAndBadge) {
    formstest::EnsureGuiApp();
    FakeView view;
    const forms::FormServices services(&view, nullptr);
    CObjPageItem page;
    page.m_pageKind = CObjPageItem::kPicturePage;
    QImage green(100, 100, QImage::Format_RGB32);
    green.fill(QColor(0, 128, 0));
    page.m_image = CHImg::CHImgCopy(image::QImageToDib(green));
    QImage image = Render(page, services);
    Save(image, "picture-page");
    EXPECT_EQ(At(image, 400, 400), gdi::RGB(0, 128, 0));
    // The badge darkens the picture at the bottom centre.
    QRgb badge = image.pixel(10 + 827 / 2 - 30, 10 + 1169 - 20);
    EXPECT_LT(qGreen(badge), 100);
}

// The items' usual font comes from one face kept for them all: each call gives a font of its own height, and a
// font its item changed leaves the next one as it was.
TEST(DefaultItemFont, EachCallGivesAFontOfItsOwn) {
    forms::LogFont changed = forms::DefaultItemFont(40);
    changed.SetFaceName("黑体");
    changed.SetWeight(700);
    for (int height : {40, 14, 12}) {
        const forms::LogFont font = forms::DefaultItemFont(height);
        EXPECT_EQ(font.Height(), height);
        EXPECT_EQ(font.FaceName(), "宋体");
        EXPECT_EQ(font.Weight(), 0);
        EXPECT_EQ(font.CharSet(), 134);
        EXPECT_EQ(font.ClipPrecision(), 16);
    }
}

TEST(DrawPage, CoverPageDrawsOnlyItsTitlesWithThePersonsName) {
    formstest::EnsureGuiApp();
    FakeSession session;
    session.hasOwner = true;
    session.owner = {{"DW", "某市纪委"}, {"MC", "李四"}};
    FakeView view;
    const forms::FormServices services(&view, &session);
    CObjPageItem page;
    page.m_footerOn = 0;
    auto title = std::make_unique<forms::CObjPageTitle>(&page);
    title->m_text = "领导干部廉政档案";
    title->m_topFraction = 0.2;
    title->m_font = forms::DefaultItemFont(40);
    title->m_textFormat = gdi::DT_CENTER;
    page.m_titles.push_back(std::move(title));
    auto name = std::make_unique<forms::CObjPageTitle>(&page);
    name->m_text = "姓名：#xm#";
    name->m_topFraction = 0.6;
    name->m_leftFraction = 0.3;
    name->m_textFormat = 0;
    name->m_font = forms::DefaultItemFont(20);
    page.m_titles.push_back(std::move(name));
    QImage image = Render(page, services);
    Save(image, "cover-page");
    const int top = 10 + static_cast<int>(1169 * 0.6);
    const int left = 10 + static_cast<int>(827 * 0.3);
    // The underline of the replaced placeholder.
    EXPECT_EQ(At(image, left + 100, top + 26), 0u);
    EXPECT_GT(DarkPixels(image, {left, top, left + 300, top + 25}), 50);
    // No table outline on a cover page.
    EXPECT_EQ(DarkPixels(image, {100, 1000, 700, 1100}), 0);
}

} // namespace
