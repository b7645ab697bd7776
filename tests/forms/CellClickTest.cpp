/*
 * Drives clicks, layout and drawing of a single form cell against fake services. A test prepares
 * the answers of the fake dialogs, calls HitTest at a point, then reads the result from the cell,
 * the session's change count, the view's repaints and the recorded message boxes. The cell's kind
 * decides what a click does: 6 chooses a photo, 7 works on a list of files, 8 on a single file.
 * Points are chosen for a cell of 400 by 200, so the coordinates in the tests depend on the
 * Fixture's layout.
 */
#include "forms/draw/DrawHelpers.h"
#include "forms/model/CObjLayer.h"
#include "forms/model/CObjLayerCellItem.h"
#include "common/image/DibPaint.h"
#include "common/image/ImageFileType.h"

#include "FakeServices.h"
#include "GuiApp.h"

#include "platform/ui/core/MessageBox.h"
#include "platform/ui/core/WorkRunner.h"

#include <gtest/gtest.h>

#include <QImage>

#include <cstdio>

namespace {

using forms::CObjLayerCellItem;
using forms::Rect;
using formstest::FakeSession;
using formstest::FakeView;

// Stands in for the dialogs a cell opens. A test sets the answers before the click, because the
// overrides return them at once. Viewers are not shown but noted in opened as kind and file id,
// such as "pdf:F"; the second argument is ignored.
class FakeDialogs : public forms::CellDialogs {
public:
    // An empty optional is the answer of a dialog closed without a choice, which is also the
    // default here.
    std::optional<std::string> photo;
    std::optional<forms::UploadChoice> upload;
    std::optional<forms::AddAttachmentChoice> add;
    // These are the texts the installation checks return: empty means nothing to complain about,
    // anything else is a message for the user.
    std::string excel, word;
    std::vector<std::string> opened;

    ui::WorkRunner& Runner() override { return ui::DirectRunner(); }
    std::optional<std::string> ChoosePhotoFile() override { return photo; }
    std::optional<forms::UploadChoice> UploadAttachment() override { return upload; }
    bool pressRemoveOldFiles = false;
    // The callback runs before the answer is returned, as when the user presses the button inside
    // the dialog and then closes it. Its effect therefore has to hold whatever the answer is.
    std::optional<forms::AddAttachmentChoice> AddAttachment(const std::function<void()>& removeOldFiles) override {
        if (pressRemoveOldFiles) {
            removeOldFiles();
        }
        return add;
    }
    void OpenImagePreview(const std::string& id, const std::string&) override { opened.push_back("image:" + id); }
    void OpenPdfViewer(const std::string& id, const std::string&) override { opened.push_back("pdf:" + id); }
    void OpenOfficeViewer(const std::string& id, const std::string&) override { opened.push_back("office:" + id); }
    std::string DoCheckExcelInstalled() override { return excel; }
    std::string DoCheckWordInstalled() override { return word; }
};

// A form with one cell and its own set of fakes. services keeps the addresses of view, session and
// dialogs, so these are declared before it, and a Fixture must not be copied or moved: the copy's
// services would still point to the first one's fakes.
struct Fixture {
    FakeSession session;
    FakeView view;
    FakeDialogs dialogs;
    forms::FormServices services{&view, &session, &dialogs};
    ui::MessageBoxSeam seam;
    forms::CObjLayer layer;
    CObjLayerCellItem* cell = nullptr;

    // The layer gets its rectangle before Layout, which passes it on to the cell. Code that later
    // changes the id, the edition or the zoom has to call the cell's Layout again.
    explicit Fixture(std::int32_t kind) {
        session.editMode = true;
        layer.SetGrid(1, 1, {}, {});
        cell = layer.AddCell(1, 1, "", kind);
        layer.m_rect = {0, 0, 400, 200};
        layer.Layout(services);
    }
    // The attachment list as drawing leaves it: rows from the bottom, the button at the right.
    void PlaceRows() {
        // With the header alone the grid is 60 high, so in a cell ending at 200 the header row
        // covers 140 to 170 and the first file 170 to 200. The buttons reach from x = 368 to 400,
        // which is why the tests click at 390 for a button and at 20 for the row itself.
        int top = cell->m_rect.bottom - cell->AttachmentGridHeight();
        for (auto& row : cell->m_attachments) {
            row.rowRect = {cell->m_rect.left, top, cell->m_rect.right, top + 30};
            row.buttonRect = {cell->m_rect.right - 32, top, cell->m_rect.right, top + 30};
            top += 30;
        }
    }
    // The last two values are the stored id and the local path. An empty id makes a file that has
    // not been stored yet.
    forms::AttachmentRow File(const std::string& name, const std::string& id) {
        return {{}, {}, name, "", "u", "1B", "2024-01-01", id, ""};
    }
};

TEST(CellClicks, ModesTwoAndFourOnlyAnswerTheCell) {
    Fixture f(1);
    // The cell reaches to x = 400, so 500 misses it. Mode 3 gives no cell even for the point that
    // hits in modes 2 and 4.
    for (int mode : {2, 4}) {
        f.view.clickMode = mode;
        EXPECT_EQ(f.cell->HitTest(f.services, 0, 10, 10), f.cell);
        EXPECT_EQ(f.cell->HitTest(f.services, 0, 500, 10), nullptr);
    }
    f.view.clickMode = 3;
    EXPECT_EQ(f.cell->HitTest(f.services, 0, 10, 10), nullptr);
}

TEST(CellClicks, AttachmentHeaderButtonAppendsAPendingFile) {
    Fixture f(7);
    std::string path = testing::TempDir() + "/报告.doc";
    {
        // The file must really exist with this length, as the row's size is taken from it: 2048 /
        // 1024 gives "2.00KB".
        std::FILE* file = std::fopen(path.c_str(), "wb");
        std::fputs(std::string(2048, 'x').c_str(), file);
        std::fclose(file);
    }
    f.dialogs.upload = forms::UploadChoice{path, "备注一", "2024-03-04"};
    f.PlaceRows();
    // Row 0 is the header and its button adds a file. The result is null because the list has
    // dealt with the click itself and no cell is left to be edited.
    EXPECT_EQ(f.cell->HitTest(f.services, 0, 390, f.cell->m_attachments[0].buttonRect.top + 5), nullptr);
    ASSERT_EQ(f.cell->m_attachments.size(), 2u);
    const auto& row = f.cell->m_attachments[1];
    EXPECT_EQ(row.fileName, "报告.doc");
    EXPECT_EQ(row.remark, "备注一");
    EXPECT_EQ(row.creator, "admin");
    EXPECT_EQ(row.size, "2.00KB");
    EXPECT_EQ(row.date, "2024-03-04");
    // Until the record is stored the row carries the local path and no id. The two fields tell a
    // new file from a stored one.
    EXPECT_EQ(row.pendingFile, path);
    EXPECT_TRUE(row.fileId.empty());
    EXPECT_EQ(f.session.modified, 1);
    EXPECT_EQ(f.view.editorPlaced, 1);
    EXPECT_EQ(f.view.repaints.size(), 1u);
    std::remove(path.c_str());
}

TEST(CellClicks, DeletingOnlyStoredFilesMarksTheListForTheNextStore) {
    for (bool stored : {false, true}) {
        Fixture f(7);
        f.cell->m_attachments.push_back(f.File("a.doc", stored ? "ID1" : ""));
        f.PlaceRows();
        // The answer has to be queued before the click, since the question is asked inside
        // HitTest. The default button is No, so a hasty Enter deletes nothing.
        f.seam.QueueAnswer(ui::IDYES);
        f.cell->HitTest(f.services, 0, 390, f.cell->m_attachments[1].buttonRect.top + 5);
        EXPECT_EQ(f.seam.Last().text, "确认要删除\"a.doc\"吗？");
        EXPECT_EQ(f.seam.Last().DefaultButton(), ui::IDNO);
        EXPECT_EQ(f.cell->m_attachments.size(), 1u);
        // A file without an id never reached the store, so removing its row is enough. For a
        // stored one the flag stays set until the next store has deleted it there.
        EXPECT_EQ(f.cell->m_attachmentsDeleted, stored ? 1 : 0);
    }
}

// The ending picks the viewer: "report.JPG" counts as an image despite its capitals, while
// "scan.Pdf" goes to the office viewer and not to the PDF one. The two checks differ in effect: a
// complaint about Excel is shown and the file opens anyway, a complaint about Word stops the
// opening.
TEST(CellClicks, FileRowsOpenTheViewerTheNameCallsFor) {
    struct Case {
        std::string name, excel, word, opened;
        std::size_t messages;
    };
    const Case cases[] = {
        {"report.JPG", "", "", "image:F", 0},     {"a.pdf", "", "", "pdf:F", 0},   {"scan.Pdf", "", "", "office:F", 0},
        {"b.xls", "no excel", "", "office:F", 1}, {"c.doc", "", "no word", "", 1},
    };
    for (const auto& c : cases) {
        Fixture f(7);
        f.dialogs.excel = c.excel;
        f.dialogs.word = c.word;
        f.cell->m_attachments.push_back(f.File(c.name, "F"));
        f.PlaceRows();
        // The point lies in the row but left of its button, so the file is opened instead of
        // deleted. Index 1 is the first file, below the header.
        EXPECT_EQ(f.cell->HitTest(f.services, 0, 20, f.cell->m_attachments[1].rowRect.top + 5), nullptr);
        EXPECT_EQ(f.cell->m_selectedAttachment, 1);
        EXPECT_EQ(f.dialogs.opened.empty() ? "" : f.dialogs.opened[0], c.opened) << c.name;
        EXPECT_EQ(f.seam.Shown().size(), c.messages) << c.name;
        // The next click clears the selection and repaints the cell.
        f.cell->HitTest(f.services, 0, 20, 20);
        EXPECT_EQ(f.cell->m_selectedAttachment, -1);
    }
}

TEST(CellClicks, TextAreaOfAnAttachmentListAnswersTheCell) {
    Fixture f(7);
    f.PlaceRows();
    EXPECT_EQ(f.cell->HitTest(f.services, 0, 20, 20), f.cell);
    // Rows are 30 high and the grid never shrinks below two of them: the header alone takes 60,
    // four rows take 120. The click at y = 20 is above the grid and so belongs to the text.
    EXPECT_EQ(f.cell->AttachmentGridHeight(), 60);
    f.cell->m_attachments.resize(4);
    EXPECT_EQ(f.cell->AttachmentGridHeight(), 120);
}

TEST(CellClicks, SingleFileButtonReplacesTheFileAndTakesTheDocumentNumber) {
    Fixture f(8);
    f.cell->m_attachments.push_back(f.File("old.pdf", "OLD"));
    f.dialogs.add = forms::AddAttachmentChoice{"文号1", "/tmp/new.pdf"};
    // Unlike the buttons of the file list, this one returns the cell, whose text has just become
    // the document number.
    EXPECT_EQ(f.cell->HitTest(f.services, 0, 395, 100), f.cell);
    EXPECT_EQ(f.cell->m_text, "文号1");
    ASSERT_EQ(f.cell->m_attachments.size(), 2u);
    EXPECT_EQ(f.cell->m_attachments[1].fileName, "new.pdf");
    // The dialog supplies no date, so the cell fills one in; its value depends on the day of the
    // run and just its length is checked.
    EXPECT_EQ(f.cell->m_attachments[1].date.size(), 10u);
    EXPECT_EQ(f.cell->m_attachmentsDeleted, 1);
    // Outside the button the one file opens.
    f.cell->HitTest(f.services, 0, 100, 100);
    ASSERT_EQ(f.dialogs.opened.size(), 1u);
    // The id is empty because the new file has not been stored, but the viewer is still chosen
    // from the name.
    EXPECT_EQ(f.dialogs.opened[0], "pdf:");
}

// The removal happens in the callback, while the dialog is open. Closing the dialog without a
// choice does not undo it: the old file is gone from the list, the text is emptied, the deletion
// is marked and the form counts as changed.
TEST(CellClicks, RemovingOldFilesHoldsEvenWhenTheDialogIsCancelled) {
    Fixture f(8);
    f.cell->m_text = "文号0";
    f.cell->m_attachments.push_back(f.File("old.pdf", "OLD"));
    f.dialogs.pressRemoveOldFiles = true;
    f.dialogs.add.reset();
    EXPECT_EQ(f.cell->HitTest(f.services, 0, 395, 100), f.cell);
    EXPECT_EQ(f.cell->m_attachments.size(), 1u);
    EXPECT_EQ(f.cell->m_attachmentsDeleted, 1);
    EXPECT_EQ(f.cell->m_text, "");
    EXPECT_EQ(f.session.modified, 1);
}

// The photo keeps its shape: it is fitted into the cell (400 by 200), not stretched to it.
TEST(CellClicks, PhotoIsChosenFittedToTheCellOrRefused) {
    // The smaller of 400 / width and 200 / height is the scale for both sides. For 300 by 400 that
    // is min(1.33, 0.5) = 0.5, giving 150 by 200; for 1600 by 400 it is 0.25, giving 400 by 100.
    Fixture f(6);
    const std::string path = testing::TempDir() + "/photo.jpg";
    const struct {
        int width;
        int height;
        int fittedWidth;
        int fittedHeight;
    } photos[] = {{300, 300, 200, 200}, {300, 400, 150, 200}, {1600, 400, 400, 100}, {800, 400, 400, 200}};
    for (const auto& photo : photos) {
        QImage picture(photo.width, photo.height, QImage::Format_RGB32);
        picture.fill(Qt::red);
        ASSERT_TRUE(picture.save(QString::fromStdString(path)));
        f.dialogs.photo = path;
        EXPECT_EQ(f.cell->HitTest(f.services, 0, 10, 10), f.cell);
        ASSERT_TRUE(f.cell->m_photo);
        EXPECT_EQ(f.cell->m_photo->GetDisplayWidth(), photo.fittedWidth) << photo.width << "x" << photo.height;
        EXPECT_EQ(f.cell->m_photo->GetDisplayHeight(), photo.fittedHeight) << photo.width << "x" << photo.height;
    }
    // One change is counted for each loaded photo. This is read before the failing choice below,
    // which is not part of the count.
    EXPECT_EQ(f.session.modified, static_cast<int>(std::size(photos)));
    f.dialogs.photo = "/nonexistent.jpg";
    f.cell->HitTest(f.services, 0, 10, 10);
    // A file that cannot be loaded also takes away the photo chosen before it; the cell does not
    // fall back to the last good one.
    EXPECT_FALSE(f.cell->m_photo);
    EXPECT_EQ(f.seam.Last().text, "照片格式有问题，加载失败！");
    EXPECT_EQ(f.seam.Last().Icon(), ui::MB_ICONWARNING);
    std::remove(path.c_str());
}

TEST(CellClicks, PhotosOfEveryFormatLoadAndADamagedOneSaysWhy) {
    Fixture f(6);
    QImage picture(60, 80, QImage::Format_RGB32);
    picture.fill(QColor(200, 30, 10));
    // The palette formats get an 8-bit picture whose one colour is the same.
    auto indexed = CHImg::CHImgSized(60, 80, 8, nullptr);
    // The palette follows the 40-byte bitmap header, so this is entry 0. Its bytes are in the
    // order blue, green, red, hence 10, 30, 200 for the same colour as QColor(200, 30, 10).
    std::uint8_t* entry0 = const_cast<std::uint8_t*>(indexed->GetDib().Lock()) + 40;
    entry0[0] = 10;
    entry0[1] = 30;
    entry0[2] = 200;
    const auto trueColour = CHImg::CHImgCopy(image::QImageToDib(picture));
    const std::string folder = testing::TempDir();
    for (const std::string name : {"p.bmp", "p.jpg", "p.png", "p.tif", "p.gif", "p.ico", "p.pcx", "p.tga"}) {
        const std::string path = folder + "/" + name;
        // GIF and ICO are saved from the 8-bit picture, the other formats from the true-colour
        // one.
        CHImg& source = name == "p.gif" || name == "p.ico" ? *indexed : *trueColour;
        ASSERT_TRUE(source.SaveFile(path, GetImageFileType(path), JpegOptions(), nullptr)) << name;
        f.dialogs.photo = path;
        f.cell->HitTest(f.services, 0, 10, 10);
        ASSERT_TRUE(f.cell->m_photo) << name;
        const QImage shown = image::DibToQImage(f.cell->m_photo->GetDib());
        // The middle pixel keeps clear of edge effects from the fitting, and the tolerance of 8
        // leaves room for JPEG's lossy coding.
        EXPECT_NEAR(qRed(shown.pixel(shown.width() / 2, shown.height() / 2)), 200, 8) << name;
        std::remove(path.c_str());
    }
    const std::string damaged = folder + "/damaged.png";
    std::FILE* file = std::fopen(damaged.c_str(), "wb");
    // The PNG signature is intact and what follows is not, so the format is recognised and
    // decoding fails. That adds a second line with the reason to the message, which a file that
    // does not exist does not get.
    std::fputs("\x89PNG\r\n\x1a\nnot really", file);
    std::fclose(file);
    f.dialogs.photo = damaged;
    f.cell->HitTest(f.services, 0, 10, 10);
    EXPECT_FALSE(f.cell->m_photo);
    EXPECT_EQ(f.seam.Last().text, "照片格式有问题，加载失败！\n图象文件已损坏！");
    std::remove(damaged.c_str());
}

// Two forms open at once (the archive window's and an off-screen one that stores a record): each form's
// cells are laid out for its own view and its clicks go to its own dialogs and archive, whichever form was
// made or used last.
TEST(CellClicks, TwoFormsOpenAtOnceEachUseTheirOwnServices) {
    // The second form is made last but the first is laid out last. If the cells shared one set of
    // services, at least one of the two would get the other's zoom and therefore the wrong font
    // height.
    Fixture first(7);
    Fixture second(7);
    first.view.zoom = 0.8;
    second.view.zoom = 1.5;
    second.cell->Layout(second.services);
    first.cell->Layout(first.services);
    EXPECT_EQ(first.cell->m_font.Height(), 12);
    EXPECT_EQ(second.cell->m_font.Height(), 14);

    const std::string path = testing::TempDir() + "/first.doc";
    {
        std::FILE* file = std::fopen(path.c_str(), "wb");
        ASSERT_NE(file, nullptr);
        std::fclose(file);
    }
    first.dialogs.upload = forms::UploadChoice{path, "", "2024-03-04"};
    first.PlaceRows();
    first.cell->HitTest(first.services, 0, 390, first.cell->m_attachments[0].buttonRect.top + 5);
    std::remove(path.c_str());
    EXPECT_EQ(first.cell->m_attachments.size(), 2u);
    EXPECT_EQ(first.session.modified, 1);
    EXPECT_EQ(first.view.editorPlaced, 1);
    // The click on the first form must leave no trace in the second: no change counted, no editor
    // placed, nothing repainted.
    EXPECT_EQ(second.session.modified, 0);
    EXPECT_EQ(second.view.editorPlaced, 0);
    EXPECT_TRUE(second.view.repaints.empty());
}

TEST(CellLayout, FontFollowsZoomAndSpecialCellsGetTheirBands) {
    struct Case {
        std::string id;
        int edition;
        std::vector<Rect> bands;
    };
    // Bands lie one pixel inside the cell. In edition 12 the lower band has top and bottom both at
    // 199: it has no height but keeps its place in the list, so code that indexes the bands still
    // finds two.
    const Case cases[] = {
        {std::string(CObjLayerCellItem::kOtherCircumstancesId), 0, {{1, 1, 399, 20}, {1, 180, 399, 199}}},
        {std::string(CObjLayerCellItem::kOtherCircumstancesId), 12, {{1, 1, 399, 20}, {1, 199, 399, 199}}},
        {std::string(CObjLayerCellItem::kOpinionCellId1), 0, {{1, 119, 399, 199}}},
        {"OTHER", 0, {}},
    };
    for (const auto& c : cases) {
        Fixture f(2);
        f.session.edition = c.edition;
        // The fixture has already laid the cell out without this id, so the bands appear after the
        // second Layout.
        f.cell->m_id = c.id;
        f.cell->Layout(f.services);
        EXPECT_EQ(f.cell->m_bands, c.bands) << c.id << c.edition;
    }
    Fixture f(1);
    // The height goes down with the zoom but not up: 0.8 gives 12, while 1.0 and 1.5 both give 14.
    for (auto [zoom, height] : {std::pair{0.8, 12}, {1.0, 14}, {1.5, 14}}) {
        f.view.zoom = zoom;
        f.cell->Layout(f.services);
        EXPECT_EQ(f.cell->m_font.Height(), height);
    }
}

} // namespace

// Where a photo is drawn in its cell: the largest rectangle of its shape, centred.
TEST(CellDraw, APhotoIsDrawnInItsShapeCentredInTheCell) {
    // The spare room is halved. A 200 by 200 photo leaves 400 - 200 = 200 across, so it starts at
    // 10 + 100 = 110; a 400 by 100 one leaves 100 down and starts at 20 + 50 = 70.
    const gdi::Rect cell(10, 20, 410, 220);
    const struct {
        int width;
        int height;
        gdi::Rect drawn;
    } rows[] = {
        {400, 200, cell},                // stored at the cell's own size: fills it
        {200, 200, {110, 20, 310, 220}}, // square: centred across
        {150, 200, {135, 20, 285, 220}}, // upright
        {400, 100, {10, 70, 410, 170}},  // flat: centred down
        {-400, -200, cell},              // a bottom-up picture's height
        {0, 200, cell},                  // no size: the cell
    };
    for (const auto& row : rows) {
        EXPECT_EQ(forms::FittedKeepingShape(cell, row.width, row.height), row.drawn) << row.width << "x" << row.height;
    }

    // An upright photo in the photo cell: red in the middle, the cell's own white beside it.
    formstest::EnsureGuiApp();
    Fixture f(6);
    // 300 by 400 is fitted to 150 by 200, leaving 125 pixels free on either side of the 400 wide
    // cell.
    QImage picture(300, 400, QImage::Format_RGB32);
    picture.fill(Qt::red);
    const std::string path = testing::TempDir() + "/upright.jpg";
    ASSERT_TRUE(picture.save(QString::fromStdString(path)));
    f.dialogs.photo = path;
    f.cell->HitTest(f.services, 0, 10, 10);
    std::remove(path.c_str());
    ASSERT_TRUE(f.cell->m_photo);
    f.session.editMode = false;
    const Rect r = f.cell->m_rect;
    QImage drawn(r.right + 10, r.bottom + 10, QImage::Format_RGB32);
    // Grey differs from both colours looked for: its green value of 160 fails the test for white,
    // so a cell that did not paint its background is noticed as well.
    drawn.fill(Qt::gray);
    {
        gdi::Dc dc(&drawn);
        f.cell->Draw(f.services, dc);
    }
    const QRgb middle = drawn.pixel(r.CenterPoint().x, r.CenterPoint().y);
    // An eighth of the width is 50 pixels from the left, well inside the free 125.
    const QRgb beside = drawn.pixel(r.left + r.Width() / 8, r.CenterPoint().y);
    EXPECT_GT(qRed(middle), 200);
    EXPECT_LT(qGreen(middle), 60);
    EXPECT_GT(qGreen(beside), 200) << "the photo was stretched across the cell";
}
