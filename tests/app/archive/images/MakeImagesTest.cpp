// The page-image dialog on a document's pages, and the JPEG options dialog.
#include "app/archive/images/CDlgJpegOptions.h"
#include "app/archive/images/CDlgMakeImages.h"
#include "app/archive/images/ImageEntryPoints.h"
#include "common/image/ImageServices.h"
#include "forms/export/PageImageExport.h"
#include "forms/model/CObjPageItem.h"
#include "platform/ui/DialogSeam.h"
#include "platform/ui/FileDialog.h"
#include "tests/app/StallCheck.h"

#include "ImageWindowsSupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QProgressBar>
#include <QTest>

using namespace imagewin;

namespace {

// Picture pages of one colour each: red, green, blue, ...
forms::FormDocument::PageList ColouredPages(int count) {
    // The colours repeat after five pages, so page 6 is red again. A test that tells pages apart
    // by colour can use at most five.
    const QColor colours[] = {Qt::red, Qt::green, Qt::blue, Qt::yellow, Qt::cyan};
    forms::FormDocument::PageList pages;
    for (int i = 0; i < count; ++i) {
        auto page = std::make_unique<forms::CObjPageItem>();
        page->m_pageKind = forms::CObjPageItem::kPicturePage;
        QImage fill(40, 60, QImage::Format_RGB32);
        fill.fill(colours[i % 5]);
        page->m_image = CHImg::CHImgCopy(image::QImageToDib(fill));
        pages.push_back(std::move(page));
    }
    return pages;
}

// Returns zero-based rows, one less than the page number the list shows: row 1 is page 2.
std::vector<int> Checked(CDlgMakeImages& d) {
    std::vector<int> rows;
    for (int i = 0; i < d.Pages().GetItemCount(); ++i) {
        if (d.Pages().GetCheck(i)) {
            rows.push_back(i);
        }
    }
    return rows;
}

// The fixture, and m_root with it, is built anew for each test, so no test finds files written by
// another.
class MakeImages : public ::testing::Test {
protected:
    void SetUp() override { EnsureApp(); }
    PrivateRoot m_root;
};

} // namespace

TEST_F(MakeImages, ChecksStartAllOnAndTheButtonsMoveThem) {
    auto pages = ColouredPages(6);
    forms::DocumentPageExport source(pages, {});
    ui::DialogSeam seam;
    // The script must be queued before RunMakeImagesDialog, which runs it against the open dialog.
    // The value given to EndDialog in the script is what that call returns.
    seam.QueueScript([&](ui::Dialog& d) {
        auto& dialog = dynamic_cast<CDlgMakeImages&>(d);
        EXPECT_EQ(dialog.GetWindowText(), "生成图象...");
        ASSERT_EQ(dialog.Pages().GetItemCount(), 6);
        EXPECT_EQ(dialog.Pages().GetItemText(1, 1), "第 2 页");
        EXPECT_EQ(Checked(dialog).size(), 6u) << "all pages on opening";
        EXPECT_FALSE(dialog.GetDlgItem(CDlgMakeImages::IDC_MAKE)->isEnabled()) << "no file chosen yet";
        SaveScreenAs(dialog, "make-images");
        // With every page checked this clears them all; the second call, starting from none,
        // checks them all again.
        dialog.OnCheckAll();
        EXPECT_TRUE(Checked(dialog).empty());
        dialog.OnCheckAll();
        EXPECT_EQ(Checked(dialog).size(), 6u);
        // Inverting a full list leaves nothing checked. Rows 1 and 4 then mark the ends of a run,
        // and OnCheckRun fills in 2 and 3 between them.
        dialog.OnInvertChecks();
        dialog.Pages().SetCheck(1, true);
        dialog.Pages().SetCheck(4, true);
        dialog.OnCheckRun();
        EXPECT_EQ(Checked(dialog), (std::vector<int>{1, 2, 3, 4}));
        ui::MessageBoxSeam messages;
        // Inverting 1 to 4 leaves rows 0 and 5, which are cleared by hand so that no page is
        // checked.
        dialog.OnInvertChecks();
        dialog.Pages().SetCheck(0, false);
        dialog.Pages().SetCheck(5, false);
        // The path is set directly so that the missing page selection, not a missing file name, is
        // what stops the export.
        dialog.m_strPath = m_root.File("none.jpg");
        dialog.OnMakeImages();
        EXPECT_EQ(messages.Last().text, "至少要选中一页才能进行此操作！");
        EXPECT_TRUE(dialog.isVisible()) << "the dialog stays";
        d.EndDialog(ui::IDCANCEL);
    });
    EXPECT_EQ(RunMakeImagesDialog(source), ui::IDCANCEL);
}

TEST_F(MakeImages, BrowseAppendsTheExtensionOfTheTypeChosen) {
    auto pages = ColouredPages(1);
    forms::DocumentPageExport source(pages, {});
    struct Row {
        const char* chosen;
        int filter;
        const char* path;
        forms::PageImageFormat format;
    };
    // The type picked in the file dialog decides the extension, whatever the name already has:
    // b.jpg with type 2 becomes b.jpg.bmp. For type 1 a .jpg inside the name is enough, so
    // a.jpg.old stays unchanged.
    const Row rows[] = {
        {"a", 1, "a.jpg", forms::PageImageFormat::Jpeg},
        {"a.jpg.old", 1, "a.jpg.old", forms::PageImageFormat::Jpeg},
        {"b", 2, "b.bmp", forms::PageImageFormat::Bitmap},
        {"b.jpg", 2, "b.jpg.bmp", forms::PageImageFormat::Bitmap},
    };
    for (const Row& r : rows) {
        ui::FileDialogSeam files;
        files.QueueAnswer(ui::FileChoice{m_root.File(r.chosen), r.filter});
        CDlgMakeImages dialog(source);
        ui::DialogSeam seam;
        seam.QueueScript([&](ui::Dialog& d) {
            auto& dlg = dynamic_cast<CDlgMakeImages&>(d);
            dlg.OnBrowse();
            EXPECT_EQ(dlg.GetDlgItemText(CDlgMakeImages::IDC_PATH), m_root.File(r.path)) << r.chosen;
            EXPECT_EQ(dlg.m_format, r.format) << r.chosen;
            d.EndDialog(ui::IDCANCEL);
        });
        dialog.DoModal();
        // One browse must ask for a file exactly once; the ASSERT also guards the index on the
        // next line.
        ASSERT_EQ(files.Requests().size(), 1u);
        EXPECT_EQ(files.Requests()[0].filter, CDlgMakeImages::kFilter);
    }
}

TEST_F(MakeImages, ThreePagesMakeOnePictureWithPageOneOnTop) {
    auto pages = ColouredPages(5);
    forms::DocumentPageExport source(pages, {});
    struct Row {
        const char* file;
        int filter;
        const char* magic;
    };
    // Both formats are written from the same base name. The first two bytes, FF D8 for JPEG and BM
    // for a bitmap, show that the content follows the chosen type and not just the extension.
    for (const Row& r : {Row{"pages", 1, "\xFF\xD8"}, Row{"pages", 2, "BM"}}) {
        ui::FileDialogSeam files;
        files.QueueAnswer(ui::FileChoice{m_root.File(r.file), r.filter});
        ui::MessageBoxSeam messages;
        ui::DialogSeam seam;
        int progressMaximum = 0;
        seam.QueueScript([&](ui::Dialog& d) {
            auto& dialog = dynamic_cast<CDlgMakeImages&>(d);
            dialog.OnCheckAll(); // none
            // Rows 1, 2 and 4 are pages 2, 3 and 5. The gap at row 3 shows that unchecked pages
            // leave no empty space in the picture.
            for (int row : {1, 2, 4}) {
                dialog.Pages().SetCheck(row, true);
            }
            dialog.OnBrowse();
            // The script does not call EndDialog: a successful export closes the dialog itself,
            // which gives the IDOK expected below.
            dialog.OnMakeImages();
            progressMaximum = dialog.GetDlgItemAs<QProgressBar>(CDlgMakeImages::IDC_PROGRESS)->maximum();
        });
        EXPECT_EQ(RunMakeImagesDialog(source), ui::IDOK);
        EXPECT_EQ(messages.Last().text, "廉政档案生成图象成功！");
        EXPECT_EQ(progressMaximum, 4);
        const std::string path = m_root.File(std::string(r.file) + (r.filter == 1 ? ".jpg" : ".bmp"));
        EXPECT_EQ(ReadAll(path).substr(0, 2), r.magic);
        CHImg picture(path, GetImageFileType(path), nullptr);
        ASSERT_EQ(picture.GetDisplayWidth(), 847);
        // Three pages of 1189 pixels each stacked in one picture: 3 * 1189 = 3567.
        ASSERT_EQ(picture.GetDisplayHeight(), 3567);
        // Each page is sampled near its middle, at x 400 of 847 and y 600 of 1189, with another
        // 1189 added for each page further down.
        const QImage shown = image::DibToQImage(picture.GetDib());
        // Pages 2, 3 and 5 from the top: green, blue, cyan; the white border around each.
        EXPECT_GT(qGreen(shown.pixel(400, 600)), 200);
        // Limits are used instead of exact colours because JPEG compression shifts the values
        // slightly.
        EXPECT_LT(qRed(shown.pixel(400, 600)), 60);
        EXPECT_GT(qBlue(shown.pixel(400, 1189 + 600)), 200);
        EXPECT_LT(qGreen(shown.pixel(400, 1189 + 600)), 60);
        // Cyan needs green and blue high together, which neither of the two pages above it has.
        EXPECT_GT(qGreen(shown.pixel(400, 2 * 1189 + 600)), 200);
        EXPECT_GT(qBlue(shown.pixel(400, 2 * 1189 + 600)), 200);
        EXPECT_GT(qGray(shown.pixel(4, 4)), 250) << "the white border";
    }
}

TEST_F(MakeImages, AFailedExportSaysWhyAndTheDialogStays) {
    auto pages = ColouredPages(2);
    forms::DocumentPageExport source(pages, {});
    ui::FileDialogSeam files;
    // The folders in this path do not exist, so writing the file fails although the path and page
    // selection are valid.
    const std::string target = m_root.File("no/such/folder/p");
    files.QueueAnswer(ui::FileChoice{target, 1});
    ui::MessageBoxSeam messages;
    ui::DialogSeam seam;
    seam.QueueScript([&](ui::Dialog& d) {
        auto& dialog = dynamic_cast<CDlgMakeImages&>(d);
        dialog.OnBrowse();
        dialog.OnMakeImages();
        // The failed export returns to the open dialog, and the user must still be able to leave
        // it.
        EXPECT_TRUE(dialog.GetDlgItem(ui::IDCANCEL)->isEnabled());
        d.EndDialog(ui::IDCANCEL);
    });
    EXPECT_EQ(RunMakeImagesDialog(source), ui::IDCANCEL);
    // The text joins the heading, the reason and the full target path, including the extension
    // that browsing added.
    EXPECT_EQ(messages.Last().text, "廉政档案生成图象失败！\n不能写入图象文件！\n" + target + ".jpg");
    EXPECT_EQ(messages.Last().Icon(), ui::MB_ICONERROR);
}

TEST(JpegOptionsDialog, ResetRangeChecksAndTheRecord) {
    EnsureApp();
    // The starting values differ from the reset ones, 60, 10 and 422 against 95, 0 and 411, so the
    // reset has a visible effect on each.
    JpegOptions options;
    options.quality = 60;
    options.smoothing = 10;
    options.sampling = JpegOptions::kSampling422;
    ui::DialogSeam seam;
    ui::MessageBoxSeam messages;
    seam.QueueScript([&](ui::Dialog& d) {
        auto& dialog = dynamic_cast<CDlgJpegOptions&>(d);
        EXPECT_EQ(dialog.GetWindowText(), "JPEG 压缩选项");
        EXPECT_EQ(dialog.GetDlgItemText(CDlgJpegOptions::IDC_QUALITY), "60");
        SaveScreenAs(dialog, "jpeg-options");
        QTest::mouseClick(dialog.GetDlgItem(CDlgJpegOptions::IDC_RESET), Qt::LeftButton);
        EXPECT_EQ(dialog.GetDlgItemText(CDlgJpegOptions::IDC_QUALITY), "95");
        EXPECT_EQ(dialog.GetDlgItemText(CDlgJpegOptions::IDC_SMOOTHING), "0");
        EXPECT_EQ(dialog.GetDlgItemAs<QComboBox>(CDlgJpegOptions::IDC_SAMPLING)->currentText(), "YUV_411");
        EXPECT_FALSE(dialog.GetDlgItemAs<QCheckBox>(CDlgJpegOptions::IDC_PROGRESSIVE)->isChecked());
        // 120 lies outside 1 to 100, so OK must show the message and keep the dialog open for a
        // correction.
        dialog.SetDlgItemText(CDlgJpegOptions::IDC_QUALITY, "120");
        QTest::mouseClick(dialog.GetDlgItem(ui::IDOK), Qt::LeftButton);
        EXPECT_TRUE(dialog.isVisible()) << "120 is refused";
        EXPECT_EQ(messages.Last().text, "请输入1到100之间的整数！");
        dialog.SetDlgItemText(CDlgJpegOptions::IDC_QUALITY, "70");
        dialog.GetDlgItemAs<QCheckBox>(CDlgJpegOptions::IDC_DO_NOT_SHOW)->setChecked(true);
        // This second OK is accepted and ends the dialog, so the script needs no EndDialog.
        QTest::mouseClick(dialog.GetDlgItem(ui::IDOK), Qt::LeftButton);
    });
    // Through the image class, as an interactive save asks for the options.
    const image::ImageServices windows = ImageWindows();
    // Turned on so that the save asks for the options; ticking the do-not-show box must bring it
    // back to 0.
    options.showDialog = 1;
    PrivateRoot root;
    DibHandle dib = image::QImageToDib(Picture(16, 16));
    CHImg writer;
    // The dialog opens inside this call through the ImageWindows services, so the script queued
    // above runs here and its values come back in options.
    ASSERT_TRUE(writer.SaveJpeg(dib, root.File("o.jpg"), options, true, &windows));
    EXPECT_EQ(options.quality, 70);
    // Smoothing and sampling come from the reset, while the quality of 70 was typed after it.
    EXPECT_EQ(options.smoothing, 0);
    EXPECT_EQ(options.sampling, JpegOptions::kSampling411);
    EXPECT_EQ(options.showDialog, 0);
}

TEST_F(MakeImages, ThePicturesOfAllFiftyFivePagesKeepTheWindowThreadAlive) {
    constexpr int kPages = 55;
    auto pages = ColouredPages(kPages);
    forms::DocumentPageExport source(pages, {});
    ui::FileDialogSeam files;
    files.QueueAnswer(ui::FileChoice{m_root.File("all"), 1});
    ui::MessageBoxSeam messages;
    ui::DialogSeam seam;
    std::vector<std::string> stalls;
    seam.QueueScript([&](ui::Dialog& d) {
        auto& dialog = dynamic_cast<CDlgMakeImages&>(d);
        dialog.OnBrowse();
        // Created after browsing, so that only the export is watched. The result is copied out
        // because the watch ends with the script.
        apptest::StallCheck watch;
        dialog.OnMakeImages();
        stalls = watch.OwnStalls();
    });
    EXPECT_EQ(RunMakeImagesDialog(source), ui::IDOK);
    EXPECT_EQ(messages.Last().text, "廉政档案生成图象成功！");
    // The streamed message is evaluated only when the check fails, so front() is not reached on an
    // empty list.
    EXPECT_TRUE(stalls.empty()) << stalls.front();
    EXPECT_EQ(ReadAll(m_root.File("all.jpg")).substr(0, 2), "\xFF\xD8");
}
