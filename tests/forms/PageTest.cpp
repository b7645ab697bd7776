/*
 * Checks a page's layout, its picture and its ids against fake views and sessions. A picture is
 * followed through both directions: as pending bytes that get an id when the page is serialized
 * and are then handed over as an attachment, and as an id read from an archive whose bytes are
 * fetched from the session on demand. Message boxes are caught by a seam, so their texts, icons
 * and number can be compared.
 */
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

// 20 mm become 76 units and 13 mm become 49, so the right and bottom margins lie 49 inside 827 and
// 1169. With neither title nor footer the content fills the margins, and the root layer sits one
// unit further in. The page's rectangle stays the same for the second Layout, so the 152 comes
// from the view's zoom alone.
TEST(PageLayout, MarginsInMillimetresBecomePageUnits) {
    FakeSession session;
    session.margins = {20, 13, 13, 13};
    FakeView view;
    const forms::FormServices services(&view, &session);
    CObjPageItem page;
    page.m_rect = {0, 0, 827, 1169};
    page.m_footerOn = 0;
    page.Layout(services);
    EXPECT_EQ(page.m_marginRect, (Rect{76, 49, 827 - 49, 1169 - 49}));
    EXPECT_EQ(page.m_contentRect, page.m_marginRect);
    EXPECT_EQ(page.m_rootLayer.m_rect, forms::Shrunk(page.m_marginRect, 1));
    EXPECT_TRUE(page.m_titleRect.IsRectEmpty());
    view.zoom = 2.0;
    page.Layout(services);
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
    // The title area is 33 a line, with one line more than the title has: 66 for one line, 99 for
    // two. A table number without a title takes a single 33, and with neither there is no area.
    // Three footnote lines raise the footer from 50 to 75. At zoom 1.5 the title grows from 66 to
    // 99, while the footer with two lines is 50.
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
        const forms::FormServices services(&view, nullptr);
        CObjPageItem page;
        page.m_rect = {0, 0, 1240, 1753};
        page.m_text = c.title;
        page.m_tableNumber = c.tableNumber;
        page.m_footnote = c.footnote;
        page.Layout(services);
        EXPECT_EQ(page.m_titleRect.Height(), c.titleHeight) << c.title;
        EXPECT_EQ(page.m_footerRect.Height(), c.footerHeight) << c.footnote;
        // Without a title the content starts at the margin; its lower end is the footer's top in
        // each case.
        EXPECT_EQ(page.m_contentRect.top, c.titleHeight ? page.m_titleRect.bottom : page.m_marginRect.top);
        EXPECT_EQ(page.m_contentRect.bottom, page.m_footerRect.top);
    }
}

TEST(PagePicture, APendingPictureGetsItsIdWrittenAndWaitsForTheRecordsStore) {
    ui::MessageBoxSeam seam;
    FakeSession session;
    const forms::FormServices services(nullptr, &session);
    CObjPageItem page;
    // Three bytes that are no real JPEG will do, because neither serializing nor PendingImage
    // decodes them.
    const forms::PictureBytes jpeg = std::make_shared<const std::vector<std::uint8_t>>(3, 0xFF);
    page.m_pendingImage = jpeg;
    page.m_pendingImageName = "scan 1.jpg";
    EXPECT_FALSE(page.PendingImage("admin")); // no id before the page is written
    FormArchive ar;
    page.Serialize(ar);
    EXPECT_EQ(page.m_imageId.size(), 36u);
    // The id has to be in the written page, since it is what a later reading uses to find the
    // picture.
    EXPECT_NE(ar.Data().find(page.m_imageId), std::string::npos);
    // Nothing is stored on its own: the picture goes in with the record's row.
    EXPECT_TRUE(seam.Shown().empty());
    // Compares shared pointers, so this holds only if the page still has the very same bytes and
    // not a copy.
    EXPECT_EQ(page.m_pendingImage, jpeg);
    // Stored by the user the record's store names, whoever the session says is logged in.
    const std::optional<forms::AttachmentFile> picture = page.PendingImage("王会计");
    ASSERT_TRUE(picture);
    // The attachment is tied to the page by the page's second id, not its first.
    EXPECT_EQ(picture->parentId, page.m_secondId);
    EXPECT_EQ(picture->fileId, page.m_imageId);
    EXPECT_EQ(picture->fileName, "scan 1.jpg");
    EXPECT_EQ(picture->creator, "王会计");
    EXPECT_EQ(picture->date, CFuncString::GetCurrentTimeString(false));
    EXPECT_EQ(picture->bytes, jpeg); // stored from memory: no file was written
    EXPECT_EQ(picture->localPath, "");

    // Written again before its record was stored, it keeps its id.
    const std::string id = page.m_imageId;
    FormArchive again;
    page.Serialize(again);
    EXPECT_EQ(page.m_imageId, id);
    // An id alone is not enough: with no pending bytes there is nothing to store, and the result
    // is empty.
    page.m_pendingImage.reset();
    EXPECT_FALSE(page.PendingImage("admin"));
}

TEST(PagePicture, PictureIsReadByItsIdWhenItIsNeededAndAMissingOneIsReportedOnce) {
    QImage picture(40, 60, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "JPG");

    CObjPageItem page;
    page.m_pageKind = CObjPageItem::kPicturePage;
    page.m_imageId = "IMG1";
    // Written once and read by three pages below, so each starts from the same stored id with no
    // picture loaded.
    FormArchive ar;
    page.Serialize(ar);

    ui::MessageBoxSeam seam;
    FakeSession session;
    const forms::FormServices services(nullptr, &session);
    session.blobs["IMG1"] = jpeg.toStdString();
    CObjPageItem read;
    FormArchive in(ar.Data());
    read.Serialize(in);
    EXPECT_FALSE(in.Failed());
    // Reading the document reads no picture; the picture comes when the page needs it.
    EXPECT_FALSE(read.m_image);
    EXPECT_EQ(session.blobReads, 0);
    ASSERT_TRUE(read.LoadPicture(services.Session()));
    ASSERT_TRUE(read.m_image);
    EXPECT_EQ(read.m_image->GetDisplayWidth(), 40);
    EXPECT_EQ(read.m_image->GetDisplayHeight(), 60);
    EXPECT_TRUE(seam.Shown().empty());

    struct Case {
        const char* name;
        std::optional<std::string> blob;
        std::string message;
    };
    // A picture that is not in the store gives one line; bytes that cannot be decoded add a second
    // line saying the file is damaged.
    const Case cases[] = {
        {"missing", std::nullopt, "读取图象失败！（第 3 页）"},
        {"no JPEG", "not a picture", "读取图象失败！（第 3 页）\n图象文件已损坏！"},
    };
    for (const Case& c : cases) {
        // The good JPEG from above is still stored under this id and would make the first case
        // succeed.
        session.blobs.erase("IMG1");
        if (c.blob) {
            session.blobs["IMG1"] = *c.blob;
        }
        CObjPageItem damaged;
        FormArchive again(ar.Data());
        damaged.Serialize(again);
        // This number goes into the message, which is why the texts above name page 3.
        damaged.m_displayNumber = 3;
        // The seam collects messages over all the cases, so each case counts from where the last
        // one stopped.
        const std::size_t shown = seam.Shown().size();
        EXPECT_FALSE(damaged.LoadPicture(services.Session())) << c.name;
        EXPECT_FALSE(damaged.m_image) << c.name;
        // The failure is remembered on the page, and the second LoadPicture below fails without
        // another message.
        EXPECT_TRUE(damaged.IsPictureDamaged()) << c.name;
        ASSERT_EQ(seam.Shown().size(), shown + 1) << c.name;
        EXPECT_EQ(seam.Last().text, c.message) << c.name;
        EXPECT_EQ(seam.Last().Icon(), ui::MB_ICONERROR) << c.name;
        // Said once: the page is not read again each time it is reached.
        EXPECT_FALSE(damaged.LoadPicture(services.Session())) << c.name;
        EXPECT_EQ(seam.Shown().size(), shown + 1) << c.name;
    }
}

TEST(PagePicture, BackgroundPictureIsKeptAtSheetSizeAsPendingJpegBytes) {
    QImage picture(100, 50, QImage::Format_RGB32);
    picture.fill(Qt::green);
    std::string path = testing::TempDir() + "/scan.png";
    ASSERT_TRUE(picture.save(QString::fromStdString(path)));
    CObjPageItem page;
    ASSERT_TRUE(page.LoadBackgroundImage(path, JpegOptions()));
    EXPECT_EQ(page.m_pageKind, CObjPageItem::kPicturePage);
    // Nothing is decoded until the page is drawn, and nothing is written to a file.
    EXPECT_FALSE(page.m_image);
    ASSERT_TRUE(page.m_pendingImage);
    std::string reason;
    // The source is 100 by 50, yet the kept picture has the sheet's full 827 by 1169, whatever the
    // source's proportions.
    const QImage sheet = forms::DecodePagePicture(page.m_pendingImage->data(), page.m_pendingImage->size(), reason);
    EXPECT_EQ(sheet.width(), 827);
    EXPECT_EQ(sheet.height(), 1169);
    // A generated name of 36 characters plus the extension replaces "scan.png", and the extension
    // follows the stored format.
    EXPECT_EQ(page.m_pendingImageName.size(), 36u + 4u);
    EXPECT_EQ(page.m_pendingImageName.substr(36), ".jpg");
    std::remove(path.c_str());
    CObjPageItem broken;
    EXPECT_FALSE(broken.LoadBackgroundImage("/nonexistent.png", JpegOptions()));
}

TEST(PageItems, ClassNamesAndDeleteConfirmation) {
    CObjPageItem page;
    EXPECT_EQ(page.GetClassName(), "CObjBase");
    EXPECT_EQ(page.m_rootLayer.GetClassName(), "CObjLayer");
    // Asked before the seam exists, so the boxes recorded below come from the page alone.
    EXPECT_FALSE(page.m_rootLayer.ConfirmDelete());
    ui::MessageBoxSeam seam;
    // No answer is queued yet, so the seam takes the default button, which is No; a stray Enter
    // must not delete a page.
    EXPECT_FALSE(page.ConfirmDelete()); // Enter answers No
    EXPECT_EQ(seam.Last().text, "确认要删除吗？");
    EXPECT_EQ(seam.Last().DefaultButton(), ui::IDNO);
    seam.QueueAnswer(ui::IDYES);
    EXPECT_TRUE(page.ConfirmDelete());
}

// Copying does not make new ids, so afterwards source and target share both of them.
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
