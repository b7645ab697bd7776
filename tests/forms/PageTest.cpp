#include "forms/io/FormArchive.h"
#include "forms/model/CObjPageItem.h"

#include "FakeServices.h"

#include "platform/ui/core/MessageBox.h"

#include "common/text/CFuncString.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>

#include <cstdio>

namespace {

using forms::CObjPageItem;
using forms::FormArchive;
using forms::Rect;
using formstest::FakeSession;
using formstest::FakeView;

TEST(PageLayout, MarginsInMillimetresBecomePageUnits) {
    FakeSession session;
    session.margins = {20, 13, 13, 13};
    FakeView view;
    forms::ServicesScope scope(&view, &session);
    CObjPageItem page;
    page.m_rect = {0, 0, 827, 1169};
    page.m_footerOn = 0;
    page.Layout();
    EXPECT_EQ(page.m_marginRect, (Rect{76, 49, 827 - 49, 1169 - 49}));
    EXPECT_EQ(page.m_contentRect, page.m_marginRect);
    EXPECT_EQ(page.m_rootLayer.m_rect, forms::Shrunk(page.m_marginRect, 1));
    EXPECT_TRUE(page.m_titleRect.IsRectEmpty());
    view.zoom = 2.0;
    page.Layout();
    EXPECT_EQ(page.m_marginRect.left, 152);
}

TEST(PageLayout, TitleAndFooterAreasByTextAndZoom) {
    struct Case {
        std::string title;
        int tableNumber;
        std::string footnote;
        double zoom;
        int titleHeight, footerHeight;
    };
    const Case cases[] = {
        {"", 0, "", 1.0, 0, 50},
        {"", 3, "", 1.0, 33, 50},
        {"表名", 0, "", 1.0, 66, 50},
        {"第一行\n第二行", 0, "", 1.0, 99, 50},
        {"表名", 0, "a\nb\nc", 1.0, 66, 75},
        {"表名", 0, "a\nb", 1.5, 99, 50},
    };
    for (const auto& c : cases) {
        FakeView view;
        view.zoom = c.zoom;
        forms::ServicesScope scope(&view, nullptr);
        CObjPageItem page;
        page.m_rect = {0, 0, 1240, 1753};
        page.m_text = c.title;
        page.m_tableNumber = c.tableNumber;
        page.m_footnote = c.footnote;
        page.Layout();
        EXPECT_EQ(page.m_titleRect.Height(), c.titleHeight) << c.title;
        EXPECT_EQ(page.m_footerRect.Height(), c.footerHeight) << c.footnote;
        EXPECT_EQ(page.m_contentRect.top, c.titleHeight ? page.m_titleRect.bottom : page.m_marginRect.top);
        EXPECT_EQ(page.m_contentRect.bottom, page.m_footerRect.top);
    }
}

TEST(PagePicture, APendingPictureGetsItsIdWrittenAndWaitsForTheRecordsStore) {
    ui::MessageBoxSeam seam;
    FakeSession session;
    forms::ServicesScope scope(nullptr, &session);
    CObjPageItem page;
    page.m_pendingImageFile = "/tmp/scan 1.jpg";
    EXPECT_FALSE(page.PendingImage()); // no id before the page is written
    FormArchive ar;
    page.Serialize(ar);
    EXPECT_EQ(page.m_imageId.size(), 36u);
    EXPECT_NE(ar.Data().find(page.m_imageId), std::string::npos);
    // Nothing is stored on its own: the picture goes in with the record's row.
    EXPECT_TRUE(seam.Shown().empty());
    EXPECT_EQ(page.m_pendingImageFile, "/tmp/scan 1.jpg");
    const std::optional<forms::AttachmentFile> picture = page.PendingImage();
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->parentId, page.m_secondId);
    EXPECT_EQ(picture->fileId, page.m_imageId);
    EXPECT_EQ(picture->fileName, "scan 1.jpg");
    EXPECT_EQ(picture->creator, "admin");
    EXPECT_EQ(picture->date, CFuncString::GetCurrentTimeString(false));
    EXPECT_EQ(picture->localPath, "/tmp/scan 1.jpg");

    // Written again before its record was stored, it keeps its id.
    const std::string id = page.m_imageId;
    FormArchive again;
    page.Serialize(again);
    EXPECT_EQ(page.m_imageId, id);
    page.m_pendingImageFile.clear();
    EXPECT_FALSE(page.PendingImage());
}

TEST(PagePicture, PictureIsReadByItsIdAndAMissingOneIsReported) {
    QImage picture(40, 60, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "JPG");

    CObjPageItem page;
    page.m_pageKind = CObjPageItem::kPicturePage;
    page.m_imageId = "IMG1";
    FormArchive ar;
    page.Serialize(ar);

    ui::MessageBoxSeam seam;
    FakeSession session;
    forms::ServicesScope scope(nullptr, &session);
    session.blobs["IMG1"] = jpeg.toStdString();
    CObjPageItem read;
    FormArchive in(ar.Data());
    read.Serialize(in);
    EXPECT_FALSE(in.Failed());
    ASSERT_TRUE(read.m_image);
    EXPECT_EQ(read.m_image->GetDisplayWidth(), 40);
    EXPECT_EQ(read.m_image->GetDisplayHeight(), 60);
    EXPECT_TRUE(seam.Shown().empty());

    session.blobs.clear();
    CObjPageItem missing;
    FormArchive in2(ar.Data());
    missing.Serialize(in2);
    EXPECT_FALSE(in2.Failed());
    EXPECT_FALSE(missing.m_image);
    ASSERT_EQ(seam.Shown().size(), 1u);
    EXPECT_EQ(seam.Last().text, "读取图象失败！");
    EXPECT_EQ(seam.Last().Icon(), ui::MB_ICONERROR);

    // Bytes that are no JPEG: the message says why.
    session.blobs["IMG1"] = "not a picture";
    CObjPageItem damaged;
    FormArchive in3(ar.Data());
    damaged.Serialize(in3);
    EXPECT_FALSE(damaged.m_image);
    EXPECT_EQ(seam.Last().text, "读取图象失败！\n图象文件已损坏！");
}

TEST(PagePicture, BackgroundPictureIsKeptAtSheetSizeAsAPendingJpeg) {
    QImage picture(100, 50, QImage::Format_RGB32);
    picture.fill(Qt::green);
    std::string path = testing::TempDir() + "/scan.png";
    ASSERT_TRUE(picture.save(QString::fromStdString(path)));
    CObjPageItem page;
    ASSERT_TRUE(page.LoadBackgroundImage(path));
    EXPECT_EQ(page.m_pageKind, CObjPageItem::kPicturePage);
    ASSERT_TRUE(page.m_image);
    EXPECT_EQ(page.m_image->GetDisplayWidth(), 827);
    EXPECT_EQ(page.m_image->GetDisplayHeight(), 1169);
    EXPECT_NE(page.m_pendingImageFile.find(".jpg"), std::string::npos);
    EXPECT_EQ(page.m_pendingImageFile.size() - page.m_pendingImageFile.rfind('/') - 1, 36u + 4u);
    std::remove(page.m_pendingImageFile.c_str());
    std::remove(path.c_str());
    CObjPageItem broken;
    EXPECT_FALSE(broken.LoadBackgroundImage("/nonexistent.png"));
}

TEST(PageItems, ClassNamesAndDeleteConfirmation) {
    CObjPageItem page;
    EXPECT_EQ(page.GetClassName(), "CObjBase");
    EXPECT_EQ(page.m_rootLayer.GetClassName(), "CObjLayer");
    EXPECT_FALSE(page.m_rootLayer.ConfirmDelete());
    ui::MessageBoxSeam seam;
    EXPECT_FALSE(page.ConfirmDelete()); // Enter answers No
    EXPECT_EQ(seam.Last().text, "确认要删除吗？");
    EXPECT_EQ(seam.Last().DefaultButton(), ui::IDNO);
    seam.QueueAnswer(ui::IDYES);
    EXPECT_TRUE(page.ConfirmDelete());
}

TEST(PageItems, CopyKeepsBothIds) {
    forms::CObjBase source;
    source.m_text = "t";
    source.m_fontSize = 20;
    forms::CObjBase target;
    source.CopyTo(target);
    EXPECT_EQ(target.m_id, source.m_id);
    EXPECT_EQ(target.m_secondId, source.m_secondId);
    EXPECT_EQ(target.m_fontSize, 20);
    EXPECT_EQ(target.m_text, "t");
}

} // namespace
