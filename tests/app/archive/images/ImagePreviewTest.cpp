// The full-screen preview from a clicked attachment of a form cell, on a real database.
#include "app/archive/images/CDlgImageBrowserView.h"
#include "app/archive/images/CDlgImagePreview.h"
#include "app/archive/images/ImageEntryPoints.h"
#include "app/archive/images/ImageTemplates.h"
#include "app/archive/images/ZoomSteps.h"
#include "forms/hooks/FormServices.h"
#include "forms/model/CObjLayerCellItem.h"
#include "platform/ui/DialogSeam.h"
#include "platform/ui/FileDialog.h"

#include "ImageWindowsSupport.h"

#include <QScrollBar>
#include <QTest>

using namespace imagewin;

namespace {

// The form view as a click on a cell sees it.
class ClickView : public forms::ItemView {};

// An attachment list cell with one file row, drawn once so that its rows have their places.
struct AttachmentCell {
    forms::CObjLayerCellItem cell;
    // Builds row 0 as the heading and row 1 as the file, an order Click counts on when it takes
    // index 1. A stored file is given by its id with an empty pending path, a file not yet stored
    // by its path with an empty id.
    explicit AttachmentCell(const std::string& fileName, const std::string& fileId, const std::string& pending) {
        cell.m_kind = forms::CObjLayerCellItem::kAttachmentList;
        cell.m_rect = {0, 0, 600, 200};
        forms::AttachmentRow header;
        header.fileName = "文件名";
        cell.m_attachments.push_back(header);
        forms::AttachmentRow row;
        row.fileName = fileName;
        row.fileId = fileId;
        row.pendingFile = pending;
        cell.m_attachments.push_back(row);
    }
    // Rows get their rectangles from drawing, so the cell is painted on a canvas of its own size
    // before the rectangle is read. HitTest then gets the middle of the file row. A preview it
    // opens is modal, so the queued dialog script has run by the time this returns. A failed
    // ASSERT here leaves just this method, which is one reason the tests check the number of
    // dialog runs afterwards.
    void Click(const forms::FormServices& services) {
        QImage canvas(600, 200, QImage::Format_RGB32);
        {
            // The braces end the device context before HitTest, so nothing is still painting on
            // the canvas while the click is handled.
            gdi::Dc dc(&canvas);
            cell.Draw(services, dc);
        }
        const gdi::Rect r = cell.m_attachments[1].rowRect;
        ASSERT_FALSE(r.IsRectEmpty());
        cell.HitTest(services, 0, (r.left + r.right) / 2, (r.top + r.bottom) / 2);
    }
};

// Goes through a file to get encoded bytes. Each call writes the same source.jpg, so callers keep
// the returned bytes and not the path.
std::string JpegBytes(int w, int h, PrivateRoot& root) {
    const std::string path = root.File("source.jpg");
    WritePicture(Picture(w, h), path);
    return ReadAll(path);
}

class ImagePreview : public ::testing::Test {
protected:
    // Qt needs its application object before a widget is built, so this comes before the test
    // bodies that open dialogs.
    void SetUp() override { EnsureApp(); }

    PrivateRoot m_root;
    ClickView m_view;
};

} // namespace

TEST_F(ImagePreview, StoredPictureOpensAtFullSizeWhenItFitsElseAtBestFit) {
    // `fits` selects which half of the checks in the script applies to the picture.
    struct Row {
        const char* name;
        int w, h;
        bool fits;
    };
    // Each size has a database file of its own, small.db or large.db, so both can store their
    // picture under the id F1.
    for (const Row& r : {Row{"small", 200, 150, true}, Row{"large", 2400, 1800, false}}) {
        AttachmentDatabase db(m_root.File(std::string(r.name) + ".db"));
        db.Store("F1", "扫描件.jpg", JpegBytes(r.w, r.h, m_root));
        ImageCellDialogs dialogs(db);
        const forms::FormServices services(&m_view, &db, &dialogs);
        AttachmentCell cell("扫描件.jpg", "F1", "");
        ui::DialogSeam seam;
        // The script must be queued before the click: it runs inside the modal dialog that the
        // click opens, and captures locals by reference that outlive that call.
        seam.QueueScript([&](ui::Dialog& d) {
            auto& preview = dynamic_cast<CDlgImagePreview&>(d);
            CZSKImagePreviewView& body = preview.Preview();
            // The image is looked at after the load has ended, and pending events are handled
            // before sizes and rectangles are read, so that the checks see a settled window.
            body.WaitLoad();
            QCoreApplication::processEvents();
            CDlgImageBrowserView* view = body.View();
            ASSERT_NE(view->GetImage(), nullptr) << r.name;
            // This is the picture's own width, not the drawn one: the large picture still reports
            // 2400 at best fit, while its destination is no wider than the client area.
            EXPECT_EQ(view->GetImage()->GetDisplayWidth(), r.w);
            EXPECT_NE(preview.PicturePath().find("/runtime/VELM/"), std::string::npos) << "a private working file";
            EXPECT_EQ(preview.PicturePath().substr(preview.PicturePath().size() - 4), ".jpg");
            const gdi::Size client = view->ClientSize();
            if (r.fits) {
                EXPECT_EQ(body.GetZoomEntry(), imageview::kOneToOneEntry);
                const gdi::Rect dest = view->Rects().destination;
                EXPECT_EQ(dest.Width(), r.w);
                // Centred with whole-number division: in a client area 1001 wide, a picture of 200
                // starts at 801 / 2 = 400 and leaves 401 on its right.
                EXPECT_EQ(dest.left, (client.cx - r.w) / 2);
                EXPECT_EQ(dest.top, (client.cy - r.h) / 2);
                EXPECT_FALSE(view->horizontalScrollBar()->isVisible());
                // White around, the picture inside.
                const QImage shown = view->viewport()->grab().toImage();
                // Pixel (2, 2) lies outside the picture as long as one of the margins is wider
                // than two pixels; the second probe is five pixels inside the picture's corner.
                EXPECT_EQ(shown.pixel(2, 2), qRgb(255, 255, 255));
                EXPECT_NE(shown.pixel(dest.left + 5, dest.top + 5), qRgb(255, 255, 255));
                SaveScreenAs(preview, "preview-small");
            } else {
                EXPECT_EQ(body.GetZoomEntry(), imageview::kBestFitEntry);
                // The button of the zoom already in force is disabled, while the other one stays
                // available.
                EXPECT_FALSE(body.GetDlgItem(CZSKImagePreviewView::IDC_BEST_FIT)->isEnabled());
                EXPECT_TRUE(body.GetDlgItem(CZSKImagePreviewView::IDC_ONE_TO_ONE)->isEnabled());
                EXPECT_LE(view->Rects().destination.Width(), client.cx);
                SaveScreenAs(preview, "preview-large");
            }
            d.EndDialog(ui::IDOK);
        });
        cell.Click(services);
        // Proves that the click opened the preview; without it, a click that opened nothing would
        // skip all checks in the script and still pass.
        ASSERT_EQ(seam.Runs().size(), 1u) << r.name;
        EXPECT_EQ(seam.Runs()[0].templateId, IDD_DLG_IMAGE_PREVIEW);
        EXPECT_TRUE(m_root.WorkingFiles().empty()) << "the working file goes when the preview closes";
    }
}

TEST_F(ImagePreview, StoredPicturesPreviewWhateverTheirName) {
    // JPEG bytes stored under names whose extension the loader does not know, or that would lead out of
    // the working folder.
    const std::string jpeg = JpegBytes(160, 120, m_root);
    // The names cover no extension, an unknown last extension, a path that climbs upwards, a dot
    // in the folder part and an extension in capitals. The cell row below keeps one fixed name, so
    // the stored name is what varies.
    for (const char* name : {"扫描件", "a.jpg.bak", "../../../page", "x.d/jpg", "照片.JPG"}) {
        AttachmentDatabase db(m_root.File("names.db"));
        db.Store("N1", name, jpeg);
        ImageCellDialogs dialogs(db);
        const forms::FormServices services(&m_view, &db, &dialogs);
        ui::MessageBoxSeam messages;
        ui::DialogSeam seam;
        seam.QueueScript([&](ui::Dialog& d) {
            auto& preview = dynamic_cast<CDlgImagePreview&>(d);
            preview.Preview().WaitLoad();
            const CHImg* shown = preview.Preview().View()->GetImage();
            ASSERT_NE(shown, nullptr) << name;
            EXPECT_EQ(shown->GetDisplayWidth(), 160) << name;
            const std::string path = preview.PicturePath();
            // The working file must lie exactly one folder below runtime/VELM. Normalising exposes
            // a climbing name: for VELM/w/../../../page the two parent steps leave VELM/w/../..,
            // which folds to runtime and fails the comparison.
            EXPECT_EQ(std::filesystem::path(path).parent_path().parent_path().lexically_normal(),
                      std::filesystem::path(m_root.File("runtime/VELM")).lexically_normal())
                << name << ": " << path;
            d.EndDialog(ui::IDOK);
        });
        AttachmentCell cell("照片.jpg", "N1", "");
        cell.Click(services);
        ASSERT_EQ(seam.Runs().size(), 1u) << name;
        EXPECT_TRUE(messages.Shown().empty()) << name << ": " << messages.Last().text;
        // Each round stores N1 again under the same database name, so the file is removed to let
        // the next round start with an empty one.
        std::filesystem::remove(m_root.File("names.db"));
    }
}

// The steps build on each other: turn, undo and redo leave the picture turned, and the zoom steps
// end at 1:1 again. Both saves therefore write the turned picture, which is why the reloaded PNG
// is 200 wide and not 300.
TEST_F(ImagePreview, TurnsUndoesZoomsAndSavesInTheFormatTheNameAsks) {
    AttachmentDatabase db(m_root.File("db.db"));
    db.Store("F2", "a.jpg", JpegBytes(300, 200, m_root));
    ImageCellDialogs dialogs(db);
    const forms::FormServices services(&m_view, &db, &dialogs);
    ui::DialogSeam seam;
    ui::FileDialogSeam files;
    // Answers are used in the order queued, one for each click on Save As. Both carry the same
    // second value, so the difference between JPEG and PNG has to come from the file name.
    files.QueueAnswer(ui::FileChoice{m_root.File("x"), 1});
    files.QueueAnswer(ui::FileChoice{m_root.File("x.png"), 1});
    seam.QueueScript([&](ui::Dialog& d) {
        auto& preview = dynamic_cast<CDlgImagePreview&>(d);
        CZSKImagePreviewView& body = preview.Preview();
        body.WaitLoad();
        CDlgImageBrowserView* view = body.View();
        QTest::mouseClick(body.GetDlgItem(CZSKImagePreviewView::IDC_ROTATE_RIGHT), Qt::LeftButton);
        // A quarter turn swaps the sides: 300 x 200 becomes 200 x 300.
        EXPECT_EQ(view->GetImage()->GetDisplayWidth(), 200);
        EXPECT_EQ(view->GetImage()->GetDisplayHeight(), 300);
        EXPECT_EQ(view->GetScrollPosition(), (gdi::Point{0, 0}));
        SaveScreenAs(preview, "preview-turned");
        QTest::keyClick(view, Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(view->GetImage()->GetDisplayWidth(), 300) << "undone";
        QTest::keyClick(view, Qt::Key_Y, Qt::ControlModifier);
        EXPECT_EQ(view->GetImage()->GetDisplayWidth(), 200) << "redone";

        // Zoom by the buttons and the wheel: 1:1 first, then one step in and back out.
        EXPECT_EQ(body.GetZoomEntry(), imageview::kOneToOneEntry);
        QTest::mouseClick(body.GetDlgItem(CZSKImagePreviewView::IDC_ZOOM_IN), Qt::LeftButton);
        EXPECT_EQ(body.GetZoomEntry(), imageview::kOneToOneEntry + 1);
        // An angle delta of -120 is one notch of a usual wheel, turned towards the user, and must
        // undo exactly the one step of the button. The event goes to the viewport, where a Qt
        // scroll area receives its wheel input.
        QWheelEvent back(QPointF(10, 10), QPointF(10, 10), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                         Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(view->viewport(), &back);
        EXPECT_EQ(body.GetZoomEntry(), imageview::kOneToOneEntry);

        QTest::mouseClick(body.GetDlgItem(CZSKImagePreviewView::IDC_SAVE_AS), Qt::LeftButton);
        QTest::mouseClick(body.GetDlgItem(CZSKImagePreviewView::IDC_SAVE_AS), Qt::LeftButton);
        d.EndDialog(ui::IDOK);
    });
    AttachmentCell cell("a.jpg", "F2", "");
    cell.Click(services);
    ASSERT_EQ(files.Requests().size(), 2u);
    EXPECT_EQ(files.Requests()[0].title, "请选择图象保存路径");
    EXPECT_EQ(files.Requests()[0].filter, "JPEG 压缩图象 (*.jpg)|*.jpg|");
    // The chosen name was just "x", so finding x.jpg shows that the extension was added.
    const std::string jpeg = ReadAll(m_root.File("x.jpg"));
    ASSERT_GT(jpeg.size(), 2u) << "a name without extension is saved as JPEG";
    EXPECT_EQ(jpeg.substr(0, 2), "\xFF\xD8");
    // In the PNG signature the letters follow one leading byte, hence the offset of 1.
    EXPECT_EQ(ReadAll(m_root.File("x.png")).substr(1, 3), "PNG");
    CHImg saved(m_root.File("x.png"), image::kTypePng, nullptr);
    EXPECT_EQ(saved.GetDisplayWidth(), 200);
}

TEST_F(ImagePreview, FileNotYetStoredIsShownWithoutTheDatabase) {
    AttachmentDatabase db(m_root.File("db.db"));
    ImageCellDialogs dialogs(db);
    const forms::FormServices services(&m_view, &db, &dialogs);
    const std::string pending = m_root.File("pending.png");
    WritePicture(Picture(120, 90), pending);
    ui::DialogSeam seam;
    seam.QueueScript([&](ui::Dialog& d) {
        auto& preview = dynamic_cast<CDlgImagePreview&>(d);
        preview.Preview().WaitLoad();
        ASSERT_NE(preview.Preview().View()->GetImage(), nullptr);
        EXPECT_EQ(preview.Preview().View()->GetImage()->GetDisplayWidth(), 120);
        // The preview shows the user's own file in place instead of a working copy. Closing must
        // therefore not delete it, unlike the working file of a stored picture.
        EXPECT_EQ(preview.PicturePath(), pending);
        d.EndDialog(ui::IDOK);
    });
    // The empty id marks the row as not stored. Its shown name ends in .JPG although the file is a
    // PNG, so the picture must load despite the misleading name.
    AttachmentCell cell("pending.png.JPG", "", pending);
    cell.Click(services);
    ASSERT_EQ(seam.Runs().size(), 1u);
    EXPECT_EQ(db.Reads(), 0);
    EXPECT_TRUE(std::filesystem::exists(pending)) << "the user's file stays";
}

TEST_F(ImagePreview, MissingRowOrDamagedPictureIsSaidAndThePreviewStaysEmpty) {
    AttachmentDatabase db(m_root.File("db.db"));
    // The PNG signature is there but no valid picture data follows, so the row is found and read
    // while decoding fails.
    db.Store("BAD", "broken.png", "\x89PNG\r\n\x1a\nnot a picture");
    ImageCellDialogs dialogs(db);
    const forms::FormServices services(&m_view, &db, &dialogs);
    struct Row {
        const char* id;
        const char* message;
    };
    // NONE was never stored and gives the plain message; BAD exists but cannot be decoded, which
    // adds the second line about the damaged file.
    for (const Row& r : {Row{"NONE", "读取图象失败！"}, Row{"BAD", "读取图象失败！\n图象文件已损坏！"}}) {
        ui::MessageBoxSeam messages;
        ui::DialogSeam seam;
        seam.QueueScript([&](ui::Dialog& d) {
            auto& preview = dynamic_cast<CDlgImagePreview&>(d);
            preview.Preview().WaitLoad();
            EXPECT_EQ(preview.Preview().View()->GetImage(), nullptr) << r.id;
            EXPECT_FALSE(preview.Preview().GetDlgItem(CZSKImagePreviewView::IDC_ZOOM_IN)->isEnabled());
            if (std::string(r.id) == "BAD") {
                SaveScreenAs(preview, "preview-damaged");
            }
            d.EndDialog(ui::IDOK);
        });
        // Opens the preview directly, without a cell; the empty last argument means there is no
        // pending file, so the id decides.
        OpenImagePreview(db, r.id, "");
        ASSERT_FALSE(messages.Shown().empty()) << r.id;
        EXPECT_EQ(messages.Last().text, r.message);
        EXPECT_EQ(messages.Last().Icon(), ui::MB_ICONERROR);
    }
    EXPECT_TRUE(m_root.WorkingFiles().empty());
}

TEST_F(ImagePreview, DraggingAndArrowKeysStayWithinThePicture) {
    const std::string path = m_root.File("big.bmp");
    WritePicture(Picture(1600, 1200), path);
    ui::DialogSeam seam;
    seam.QueueScript([&](ui::Dialog& d) {
        auto& preview = dynamic_cast<CDlgImagePreview&>(d);
        CZSKImagePreviewView& body = preview.Preview();
        body.WaitLoad();
        CDlgImageBrowserView* view = body.View();
        // At 1:1 the picture must exceed the window both ways, or there would be nothing to
        // scroll; the ASSERT below makes sure of it for 1600 x 1200.
        body.OnOneToOne();
        ASSERT_TRUE(view->IsWider() && view->IsTaller());
        QWidget* port = view->viewport();
        QTest::mousePress(port, Qt::LeftButton, Qt::NoModifier, QPoint(300, 300));
        QTest::mouseMove(port, QPoint(290, 295));
        QTest::mouseRelease(port, Qt::LeftButton, Qt::NoModifier, QPoint(290, 295));
        // The mouse went 10 left and 5 up, so the view scrolls by (300 - 290) * 2 = 20 and (300 -
        // 295) * 2 = 10.
        EXPECT_EQ(view->GetScrollPosition(), (gdi::Point{20, 10})) << "twice the mouse's way";
        // One key press takes x from 20 to 0, so a step is at least 20 and is cut off at the edge
        // instead of going negative.
        QTest::keyClick(view, Qt::Key_Left);
        EXPECT_EQ(view->GetScrollPosition().x, 0) << "stops at the edge";
        // Forty presses are meant to run past the bottom; the position must then equal the scroll
        // limit, not exceed it.
        for (int i = 0; i < 40; ++i) {
            QTest::keyClick(view, Qt::Key_Down);
        }
        EXPECT_EQ(view->GetScrollPosition().y, view->GetScrollLimit().y);
        // Best fit: no scroll bars, and a drag moves nothing.
        body.OnBestFit();
        QTest::mousePress(port, Qt::LeftButton, Qt::NoModifier, QPoint(300, 300));
        QTest::mouseMove(port, QPoint(200, 200));
        QTest::mouseRelease(port, Qt::LeftButton, Qt::NoModifier, QPoint(200, 200));
        EXPECT_EQ(view->GetScrollPosition(), (gdi::Point{0, 0}));
        d.EndDialog(ui::IDOK);
    });
    // The picture comes from the path alone: the id is empty and the session is a plain base
    // object with no database set up behind it.
    forms::ArchiveSession noArchive;
    OpenImagePreview(noArchive, "", path);
    EXPECT_EQ(seam.Runs().size(), 1u);
}
