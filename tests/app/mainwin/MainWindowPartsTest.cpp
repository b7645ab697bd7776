// The main window's parts on a started program: view geometry and drawing, the home panel, the frame's
// status bar, exit question, user switch, dropped files and template import.
#include "tests/app/AppTestSupport.h"
#include "tests/app/mainwin/MainWindowTestSupport.h"

#include "app/commands/CommandIds.h"
#include "app/controls/CEditSearch.h"
#include "app/controls/CPopupFrame.h"
#include "app/controls/CPopupView.h"
#include "app/home/CDlgHome.h"
#include "app/home/HomeTemplates.h"
#include "app/home/HomeWarnings.h"
#include "app/org/CDlgMenu.h"
#include "app/shell/WindowServices.h"
#include "app/tasks/CDlgMenuView.h"
#include "app/view/CVELMView.h"
#include "forms/templates/TemplateFileId.h"
#include "forms/templates/TemplateGenerator.h"
#include "platform/ui/Messages.h"

#include <QDir>
#include <QLabel>
#include <QMenuBar>
#include <QStatusBar>
#include <QTimer>

namespace {

// Drives the parts of the main window on a started program and reads back what they show, store or
// hand on. Rows, settings, credentials and replaced dialogs that the start must see are put in
// place before Start, which seeds one unit, one department and two persons and opens the frame at
// a fixed size. After that the tests send commands, clicks and keys to the frame, the view, the
// home panel or the tree. Results are taken from pane texts, rendered pixels, database rows and
// the arguments recorded by the replaced dialogs, while a message box seam answers and records the
// questions.
class MainWindowParts : public MainWindowTest {
protected:
    void Start() {
        Seed({Unit("u1", "单位", "", 1), Unit("d1", "科室", "u1", 1), Person("p1", "张三", "d1", 1),
              Person("p2", "李四", "d1", 2)});
        ASSERT_TRUE(m_app->InitInstance());
        Frame()->showNormal();
        Frame()->resize(1200, 800);
        // Lets the show and the resize take effect, so that the geometry a test reads next is that
        // of the sized window.
        QApplication::processEvents();
    }
    CVELMView& View() { return *Frame()->View(); }
    // Needs a user who has a home panel. For a user with right 16 the view's pointer is null, so
    // that test asks the view itself.
    CDlgHome& Home() { return *View().Home(); }
    // Only adds the row. To start as this user a test also sets the user and password of
    // Services(), where the password is plain because it is typed into the login window, while the
    // row holds what Cipher makes of it. The rights are combined from bits, such as 1 | 2, and 0
    // grants none.
    void AddUser(const std::string& name, const std::string& password, int rights) {
        Seed({"insert into AS01 (YHM,YHQM,YHMM,QX,MBQX) values ('" + name + "','" + name + "','" + Cipher(password) +
              "'," + std::to_string(rights) + ",'所有模板')"});
    }
    // The texts keep their mnemonic, so a menu has to be looked up as "数据管理(&M)" with the
    // ampersand.
    std::vector<std::string> BarTexts() {
        std::vector<std::string> texts;
        for (QAction* a : Frame()->menuBar()->actions()) {
            texts.push_back(a->text().toStdString());
        }
        return texts;
    }
};

// Renders the view into an image of its own size instead of reading the screen, so windows lying
// above it do not matter. The coordinates are those of the view, with the home panel drawn as its
// child.
gdi::COLORREF ViewPixel(CVELMView& view, int x, int y) {
    QImage image(view.size(), QImage::Format_RGB32);
    view.render(&image);
    return PixelAt(image, x, y);
}

} // namespace

TEST(MainView, HomePanelStandsInTheMiddle) {
    // The panel is 600 by 230. Across, (1000 - 600) / 2 gives 200; down, the exact middle would be
    // 235, and the panel stands 50 pixels above it at 185.
    EXPECT_EQ(CVELMView::HomeRectFor(1000, 700), (gdi::Rect{200, 185, 800, 415}));
    // A view narrower than the panel is not clamped: (500 - 600) / 2 gives -50, and the panel
    // sticks out on both sides.
    EXPECT_EQ(CVELMView::HomeRectFor(500, 700).left, -50);
    EXPECT_EQ(CVELMView::BackgroundPictureName(18), "MainBack18.jpg");
    EXPECT_TRUE(CVELMView::BackgroundPictureName(1).empty());
}

TEST(HomeWarnings, BadgesTellTheChangeSinceTheLastLook) {
    // The badge is the present count less the saved one: 5 - 3 gives "2", equal counts give no
    // badge at all, and a fall keeps its sign, as 0 - 1 gives "-1".
    EXPECT_EQ(WarningBadgeText(5, 3), "2");
    EXPECT_EQ(WarningBadgeText(2, 2), "");
    EXPECT_EQ(WarningBadgeText(0, 1), "-1");
    // The setting names run against the table: the first entry, level 1, is saved under the name
    // with 3 and the third under the name with 1.
    EXPECT_STREQ(kHomeWarningLevels[0].savedSetting, "m_iBJ3Save");
    EXPECT_STREQ(kHomeWarningLevels[2].savedSetting, "m_iBJ1Save");
}

TEST_F(MainWindowParts, TheViewDrawsTheHomePanelsShadowAndTheBanner) {
    Start();
    // The same size as in the calculation test above, so its rectangle can be expected again and
    // the pixel positions below can be given as plain numbers.
    View().resize(1000, 700);
    QApplication::processEvents();
    EXPECT_EQ(View().HomeRect(), (gdi::Rect{200, 185, 800, 415}));
    EXPECT_EQ(Home().geometry(), QRect(200, 185, 600, 230));
    // The panel ends at x = 800. Three pixels beyond it the shadow darkens the white, and eight
    // pixels beyond it the background is plain white again.
    const gdi::COLORREF beside = ViewPixel(View(), 803, 300);
    EXPECT_LT(gdi::GetRValue(beside), 255);
    EXPECT_EQ(ViewPixel(View(), 808, 300), gdi::RGB(255, 255, 255));
    // The same check below the panel, whose bottom is at 415: 418 lies in the shadow and 423 is
    // past it.
    EXPECT_LT(gdi::GetRValue(ViewPixel(View(), 300, 418)), 255);
    EXPECT_EQ(ViewPixel(View(), 300, 423), gdi::RGB(255, 255, 255));
    // The banner at the top left, the strip tiled to the right edge.
    EXPECT_GT(gdi::GetRValue(ViewPixel(View(), 990, 50)), 150);
    // Much red with little green tells the strip from the white background, which would pass the
    // check on red alone. At x = 990 of 1000 the tiling must have come close to the right edge.
    EXPECT_LT(gdi::GetGValue(ViewPixel(View(), 990, 50)), 60);
}

TEST_F(MainWindowParts, AnEditionPictureReplacesBannerAndCorners) {
    QImage picture(64, 64, QImage::Format_RGB32);
    // A colour far from the red of the usual strip. JPEG does not keep it exactly, which is why
    // the pixel is compared with bounds and not with the value itself.
    picture.fill(QColor(10, 120, 40));
    ASSERT_TRUE(picture.save(QString::fromStdString(P("program/MainBack18.jpg")), "JPG"));
    // Replaces the file that SetUp wrote. It has to happen before the start, and its number has to
    // match the one in the picture's name.
    WriteLocalAccessIni("18");
    Start();
    ASSERT_NE(View().m_pBackImage, nullptr);
    // The very point where the strip was red in the test before; now it has to show the green of
    // the picture.
    const gdi::COLORREF c = ViewPixel(View(), 990, 50);
    EXPECT_LT(gdi::GetRValue(c), 40);
    EXPECT_GT(gdi::GetGValue(c), 90);
    // Edition 18: a fixed note in pane 2 and no About item.
    EXPECT_EQ(Frame()->PaneText(2), CMainFrame::kEditionNote);
}

TEST_F(MainWindowParts, AUserWithRightSixteenHasNoHomePanel) {
    AddUser("clerk", "pw", 16);
    Services().user = "clerk";
    Services().password = "pw";
    Start();
    EXPECT_EQ(View().Home(), nullptr);
    // The rectangle is still calculated when there is no panel. Two pixels to its right the shadow
    // would lie, so white here shows that the shadow is left out together with the panel.
    EXPECT_EQ(ViewPixel(View(), View().HomeRect().right + 2, View().HomeRect().top + 50), gdi::RGB(255, 255, 255));
}

TEST_F(MainWindowParts, WarningBoxesShowCountsAndBadgesAndAClickAcknowledges) {
    Seed({Warning("w1", "p1", 1, 0), Warning("w2", "p2", 2, 256)});
    // The saved count of level 1. With one warning now and three at the last look, the first box
    // starts with a badge of 1 - 3 = -2.
    EXPECT_TRUE(m_services->settings.WriteProfileInt("Settings", "m_iBJ3Save", 3));
    EXPECT_TRUE(m_services->settings.WriteProfileInt("Settings", "m_iBJ2Save", 1));
    std::vector<int> levels;
    // Stands in for the warning list and notes the level it was opened for, so that the click can
    // be checked without a window to close.
    Dialogs().runRunWarning = [&levels](WindowServices&, int level) {
        levels.push_back(level);
        return ui::IDOK;
    };
    Start();
    EXPECT_EQ(Home().CurrentCount(1), 1);
    EXPECT_EQ(Home().SavedCount(1), 3);
    QImage image(Home().size(), QImage::Format_RGB32);
    Home().render(&image);
    const gdi::Rect yellow = Home().m_arrWarningBoxes[0];
    // The badge juts out over the upper right corner of its box: the point is 2 pixels in from the
    // right and 6 above the top edge.
    EXPECT_EQ(PixelAt(image, yellow.right - 2, yellow.top + 2 - 8), gdi::RGB(255, 0, 0)); // the badge's red
    Home().ClickAt({(yellow.left + yellow.right) / 2, (yellow.top + yellow.bottom) / 2});
    EXPECT_EQ(levels, (std::vector<int>{1}));
    // The click takes the present count over as the saved one, in the application and in the
    // settings file alike. The difference is then 0, so the badge is gone when the panel is
    // rendered again.
    EXPECT_EQ(m_app->m_iBJ3Save, 1);
    EXPECT_EQ(m_services->settings.GetProfileInt("Settings", "m_iBJ3Save", -1), 1);
    Home().render(&image);
    EXPECT_NE(PixelAt(image, yellow.right - 2, yellow.top + 2 - 8), gdi::RGB(255, 0, 0));
    SaveScreen(Home(), "home_panel");
}

TEST_F(MainWindowParts, TheFrameIsTheServicesOfEveryWindowItOpens) {
    std::vector<WindowServices*> handed;
    Dialogs().runRunWarning = [&handed](WindowServices& windows, int) {
        handed.push_back(&windows);
        return ui::IDOK;
    };
    Start();
    // Held as the interface on purpose: the calls below go through what other windows are given,
    // and the pointers are compared as the same type.
    WindowServices* frame = Frame();
    EXPECT_EQ(m_app->m_pWindows, frame);
    Frame()->OnCommand(cmd::kRunWarning);
    EXPECT_EQ(handed, (std::vector<WindowServices*>{frame}));

    // What a window asks is what the tree shows.
    EXPECT_EQ(frame->SelectedNode(), nullptr);
    frame->SelectNodeById("p2");
    QApplication::processEvents();
    ASSERT_NE(frame->SelectedNode(), nullptr);
    EXPECT_EQ(frame->SelectedNode()->MC, "李四");
    EXPECT_EQ(m_app->GetCurrentPersonId(), "p2");
    ASSERT_NE(frame->PersonById("p1"), nullptr);
    EXPECT_EQ(frame->PersonById("p1")->MC, "张三");
    // An unknown id gives null, so whoever asks has to check the answer before using it.
    EXPECT_EQ(frame->PersonById("nobody"), nullptr);
    EXPECT_TRUE(View().IsArchivePanelShown());
    frame->CloseArchivePanel();
    EXPECT_FALSE(View().IsArchivePanelShown());
}

TEST_F(MainWindowParts, WithoutTheWarningListABoxIsNoLinkAndAcknowledgesNothing) {
    Seed({Warning("w1", "p1", 1, 0)});
    EXPECT_TRUE(m_services->settings.WriteProfileInt("Settings", "m_iBJ3Save", 3));
    // An empty function means that the program has no warning list. It is cleared before the
    // start, because the fixture's wiring has already filled it.
    Dialogs().runRunWarning = {};
    Start();
    const gdi::Rect yellow = Home().m_arrWarningBoxes[0];
    const QPoint centre((yellow.left + yellow.right) / 2, (yellow.top + yellow.bottom) / 2);
    QTest::mouseMove(&Home(), centre);
    EXPECT_NE(Home().cursor().shape(), Qt::PointingHandCursor);
    QTest::mouseClick(&Home(), Qt::LeftButton, {}, centre);
    // The saved count must stay at 3 in memory and in the settings: the list was not opened, so
    // the user has not seen the warnings, and the badge goes on showing 1 - 3 = -2.
    EXPECT_EQ(m_app->m_iBJ3Save, 3);
    EXPECT_EQ(m_services->settings.GetProfileInt("Settings", "m_iBJ3Save", -1), 3);
    EXPECT_EQ(WarningBadgeText(Home().CurrentCount(1), Home().SavedCount(1)), "-2") << "the badge stays";
}

TEST_F(MainWindowParts, FullTextSearchNeedsAKeywordAndOpensTheResults) {
    std::vector<std::string> keywords;
    // The keyword is copied while the window is being opened, because the application holds it
    // only for that time; after the call it is expected to be empty again.
    Dialogs().runArchiveWindow = [this, &keywords](WindowServices&, std::vector<std::string>, std::string) {
        keywords.push_back(m_app->m_strSearchKeyword);
        return ui::IDOK;
    };
    Start();
    Home().RefreshLinks();
    ui::MessageBoxSeam seam;
    QWidget* keyword = Home().GetDlgItem(IDC_HOME_KEYWORD);
    ASSERT_TRUE(keyword->isEnabled());
    // Return on an empty box brings the message and opens nothing, which is why the list of
    // keywords further down holds a single entry.
    QTest::keyClick(keyword, Qt::Key_Return);
    ASSERT_EQ(seam.Shown().size(), 1u);
    EXPECT_EQ(seam.Last().text, "搜索档案正文内容不能为空！");
    // Escape in the box must not close the panel, although it is a dialog: it is a fixed part of
    // the view.
    QTest::keyClick(keyword, Qt::Key_Escape);
    EXPECT_TRUE(Home().isVisible());
    Home().SetDlgItemText(IDC_HOME_KEYWORD, "处分");
    QTest::keyClick(keyword, Qt::Key_Return);
    EXPECT_EQ(keywords, (std::vector<std::string>{"处分"}));
    EXPECT_TRUE(m_app->m_strSearchKeyword.empty());
}

TEST_F(MainWindowParts, QuickLinksLightUpAndRunTheirCommandsOnlyWhenEnabled) {
    std::vector<int> ran;
    // Has to be added before the start, when the frame wires its commands. It gives the backup
    // command a handler that only notes the call.
    Dialogs().wireCommands.push_back([&ran](CommandDispatcher& d, WindowServices&) {
        d.SetHandler(cmd::kDataBackup, [&ran] { ran.push_back(cmd::kDataBackup); });
    });
    Dialogs().runStatistics = nullptr; // statistics are not wired here
    Start();
    // Areas and labels do not share their indexes throughout: backup is area 2 and label 2, but
    // statistics are area 3 and label 4.
    const gdi::Rect backup = Home().m_arrLinkAreas[2];
    const gdi::Rect statistics = Home().m_arrLinkAreas[3];
    QTest::mouseMove(&Home(), QPoint(backup.left + 5, backup.top + 5));
    EXPECT_EQ(Home().m_labels[2].TextColour(), gdi::RGB(255, 102, 0));
    QTest::mouseMove(&Home(), QPoint(statistics.left + 5, statistics.top + 5));
    // Moving on to another link has to give the former one its black back, even when the new one
    // is disabled and does not light up itself.
    EXPECT_EQ(Home().m_labels[2].TextColour(), gdi::RGB(0, 0, 0));
    EXPECT_NE(Home().m_labels[4].TextColour(), gdi::RGB(255, 102, 0)); // statistics are not wired here
    Home().ClickAt({statistics.left + 5, statistics.top + 5});
    Home().ClickAt({backup.left + 5, backup.top + 5});
    // Both links were clicked, the disabled one first; only backup may have run.
    EXPECT_EQ(ran, (std::vector<int>{cmd::kDataBackup}));
}

TEST_F(MainWindowParts, ChoosingAPersonInThePickerSelectsItInTheTree) {
    Start();
    // The message carries the id of the picker's control and, as a pointer, the text of the chosen
    // person's id. The text must live until the call is over, as this literal does.
    ui::SendMessage(&Home(), CEditSearch::kChoiceMessage, IDC_HOME_PICKER, reinterpret_cast<ui::LPARAM>("p2"));
    EXPECT_EQ(TreePanel()->GetSelectedNode()->ID, "p2");
    EXPECT_TRUE(View().IsArchivePanelShown());
}

TEST_F(MainWindowParts, ThePickersListShowsWholeBelowItsBoxAndChoosesAPerson) {
    Start();
    auto* picker = Home().GetDlgItemAs<CEditSearch>(IDC_HOME_PICKER);
    ASSERT_NE(picker, nullptr);
    picker->setFocus();
    // The initials of 李四 in pinyin, li si, which is how the picker finds the name from Latin
    // letters.
    QTest::keyClicks(picker, "ls");
    ASSERT_TRUE(picker->IsDropListOpen());
    // The home panel is only 230 pixels high: the list belongs to the window, below the box.
    CPopupFrame* list = picker->GetDropList();
    EXPECT_EQ(list->window(), Frame());
    // Both positions are brought into the frame's coordinates, because the list and the box have
    // different parents and their own positions cannot be compared.
    const QRect shown(list->mapTo(Frame(), QPoint(0, 0)), list->size());
    EXPECT_EQ(shown.top(), picker->mapTo(Frame(), QPoint(0, picker->height())).y());
    // The box and its list share a height of 220 pixels, so a taller box leaves less for the list.
    EXPECT_EQ(shown.height(), 220 - picker->height());
    EXPECT_TRUE(Frame()->rect().contains(shown));
    // The viewport gets the click, since a scrolling view takes its mouse events there; 5 pixels
    // down lies within the first row.
    QTest::mouseClick(list->GetView()->viewport(), Qt::LeftButton, {}, QPoint(20, 5));
    // The choice is taken after its delay; a busy machine may take longer to get to it.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return TreePanel()->GetSelectedNode() != nullptr && TreePanel()->GetSelectedNode()->ID == "p2"; }, 5000));
    QApplication::processEvents();
    EXPECT_EQ(TreePanel()->GetSelectedNode()->ID, "p2");
    EXPECT_TRUE(View().IsArchivePanelShown());
}

// A unit located with the picker and then deleted is neither named in the picker's box nor offered by its list.
TEST_F(MainWindowParts, AUnitLocatedWithThePickerAndDeletedIsGoneFromThePicker) {
    Start();
    auto* picker = Home().GetDlgItemAs<CEditSearch>(IDC_HOME_PICKER);
    picker->setFocus();
    // The initials of 科室, ke shi. The picker finds units as well as persons.
    QTest::keyClicks(picker, "ks");
    ASSERT_TRUE(picker->IsDropListOpen());
    CPopupFrame* list = picker->GetDropList();
    QTest::mouseClick(list->GetView()->viewport(), Qt::LeftButton, {}, QPoint(20, 5));
    // The choice is carried out only after this delay, so the selection cannot be read right after
    // the click.
    QTest::qWait(CPopupView::kChoiceDelayMs + 50);
    QApplication::processEvents();
    ASSERT_NE(TreePanel()->GetSelectedNode(), nullptr);
    ASSERT_EQ(TreePanel()->GetSelectedNode()->ID, "d1");
    EXPECT_EQ(picker->text().toStdString(), "科室");

    ui::MessageBoxSeam answers;
    // The answer is queued before the command, because the question is asked while the command
    // runs and the test could not answer it then.
    answers.QueueAnswer(ui::IDYES);
    Frame()->OnCommand(cmd::kDelete);
    QApplication::processEvents();
    ASSERT_EQ(TreePanel()->FindItemById("d1"), nullptr) << "deleted";
    EXPECT_TRUE(Home().isVisible());
    EXPECT_EQ(picker->text().toStdString(), "") << "the box still names the deleted unit";
    SaveScreen(*Frame(), "home_picker_after_delete");
    picker->clear();
    picker->setFocus();
    QTest::keyClicks(picker, "k");
    // With the unit gone there may be nothing left to offer, so a missing list is as good as one
    // without the unit.
    if (CPopupFrame* shown = picker->GetDropList()) {
        for (const int row : shown->GetView()->VisibleRows()) {
            EXPECT_NE(picker->m_rows.Cell(row, 0), "d1") << "the list still offers the deleted unit";
        }
    }
}

TEST_F(MainWindowParts, AClickBesideThePickersOpenListClosesItWithoutAChoice) {
    Start();
    auto* picker = Home().GetDlgItemAs<CEditSearch>(IDC_HOME_PICKER);
    picker->setFocus();
    // The asterisk opens the list without naming anyone, so nothing about the text could explain a
    // selection made afterwards.
    QTest::keyClicks(picker, "*");
    ASSERT_TRUE(picker->IsDropListOpen());
    QTest::mouseClick(&View(), Qt::LeftButton, {}, QPoint(20, View().height() - 20));
    // Deferred deletions are sent explicitly, because processEvents can leave them waiting when no
    // event loop is running. Further rounds take in what the earlier ones have posted.
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QApplication::processEvents();
    }
    EXPECT_FALSE(picker->IsDropListOpen());
    EXPECT_EQ(TreePanel()->GetSelectedNode(), nullptr);
}

TEST_F(MainWindowParts, StatusNotesRotateAndTheExitQuestionGuardsTheWindow) {
    Start();
    EXPECT_EQ(Frame()->PaneText(2), CMainFrame::StatusNotes()[0]);
    std::vector<std::string> shown;
    for (int i = 0; i < 4; ++i) {
        // Calls the timer's handler directly, so the rotation is checked without waiting for the
        // real interval.
        Frame()->OnTimer(CMainFrame::kTimerStatus);
        shown.push_back(Frame()->PaneText(2));
    }
    const auto& notes = CMainFrame::StatusNotes();
    // Three notes with the first already shown: four ticks give the second, the third, the first
    // again and the second, which takes the rotation past its end once.
    EXPECT_EQ(shown, (std::vector<std::string>{notes[1], notes[2], notes[0], notes[1]}));
    EXPECT_EQ(Frame()->PaneText(0), "当前选中:/");

    ui::MessageBoxSeam seam;
    seam.QueueAnswer(ui::IDNO);
    // close() returns false when the window refuses it. The answer No has to keep the frame open,
    // and No is also the default button, so a hasty Return does not end the program.
    EXPECT_FALSE(Frame()->close());
    EXPECT_EQ(seam.Last().text, "确定要退出吗？");
    EXPECT_EQ(seam.Last().title, "程序退出");
    EXPECT_EQ(seam.Last().DefaultButton(), ui::IDNO);
    EXPECT_TRUE(Frame()->isVisible());
}

TEST_F(MainWindowParts, TheFoldButtonsSwapTheTreeBarAndTheFoldBar) {
    Start();
    CDlgMenu* tree = TreePanel();
    // Folding is a command of the tree panel, while unfolding is one of the frame, since the tree
    // panel is hidden by then.
    tree->OnCommand(217);
    EXPECT_EQ(Frame()->BarMode(), 0);
    EXPECT_FALSE(tree->isVisible());
    Frame()->OnCommand(cmd::kUnfoldTree);
    EXPECT_EQ(Frame()->BarMode(), CMainFrame::kBarModeTree);
    EXPECT_TRUE(tree->isVisible());
}

TEST_F(MainWindowParts, DroppedFoldersGoAloneOrTheFilesWithoutThem) {
    std::vector<std::pair<bool, std::vector<std::string>>> imports;
    Dialogs().runAutoImport = [&imports](WindowServices&, bool folders, const std::vector<std::string>& paths) {
        imports.emplace_back(folders, paths);
    };
    Start();
    std::filesystem::create_directories(P("drop/a"));
    std::filesystem::create_directories(P("drop/b"));
    std::ofstream(P("drop/c.doc")) << "x";
    // As soon as one file is among the dropped paths, the folders are left out and only the file
    // is imported. Folders are passed on, with the flag set, when nothing else was dropped.
    Frame()->OnDropFiles({P("drop/a"), P("drop/b"), P("drop/c.doc")});
    Frame()->OnDropFiles({P("drop/a"), P("drop/b")});
    ASSERT_EQ(imports.size(), 2u);
    EXPECT_FALSE(imports[0].first);
    EXPECT_EQ(imports[0].second, (std::vector<std::string>{P("drop/c.doc")}));
    EXPECT_TRUE(imports[1].first);
    EXPECT_EQ(imports[1].second.size(), 2u);
}

// The clerk learns which file failed and which were stored before it (they stay stored).
TEST_F(MainWindowParts, TemplateImportStopsAtTheFirstFileWithoutAnId) {
    Start();
    std::string error;
    std::ofstream(P("first.tmp")) << "form";
    ASSERT_TRUE(forms::WriteTemplateFileId(P("first.tmp"), "TMP09000-0000-0000-0000-0000000TEST1", error)) << error;
    // Left without an id on purpose. It stands between two good files, so the test can tell what
    // was stored before the failure from what was not reached after it.
    std::ofstream(P("second.tmp")) << "form";
    std::ofstream(P("third.tmp")) << "form";
    ASSERT_TRUE(forms::WriteTemplateFileId(P("third.tmp"), "TMP09000-0000-0000-0000-0000000TEST3", error)) << error;
    ui::MessageBoxSeam seam;
    CMainFrame::SetTemplateFileChooser([] { return std::vector<std::string>{}; });
    Frame()->OnImportTableTemplates();
    EXPECT_EQ(seam.Last().text, "需要选中一个廉政电子表格模板文件！");
    CMainFrame::SetTemplateFileChooser([this] {
        return std::vector<std::string>{P("first.tmp"), P("second.tmp"), P("third.tmp")};
    });
    Frame()->OnImportTableTemplates();
    // The chooser is static and outlives the test, and the lambda holds this fixture, so it is
    // taken out before the fixture is gone.
    CMainFrame::SetTemplateFileChooser({});
    // The failing file is named with its full path, while those already imported are listed by
    // file name only.
    EXPECT_EQ(seam.Last().text, "导入廉政电子表格模板文件失败！\r\n错误原因：文件格式错误，读取文件ID失败\r\n文件：" +
                                    P("second.tmp") + "\r\n已导入：first.tmp");
    EXPECT_EQ(seam.Last().Icon(), ui::MB_ICONERROR);
    EXPECT_EQ(
        m_app->m_pDataAccess->QueryValue("select count(*) from AT01 where TID='TMP09000-0000-0000-0000-0000000TEST1'"),
        "1");
    // The third file has a valid id, so a count of 0 shows that the import stopped at the second
    // and did not just skip it.
    EXPECT_EQ(
        m_app->m_pDataAccess->QueryValue("select count(*) from AT01 where TID='TMP09000-0000-0000-0000-0000000TEST3'"),
        "0");

    // The database refuses the third: its reason is told.
    ASSERT_TRUE(m_app->m_pDataAccess->Execute("create trigger refuse_third before insert on AT01 when new.TID like "
                                              "'%TEST3' begin select raise(abort, '模板表已锁定'); end"));
    // The first file is already stored from the run before. Importing it again has to succeed, as
    // the message below lists it as imported once more.
    CMainFrame::SetTemplateFileChooser([this] { return std::vector<std::string>{P("first.tmp"), P("third.tmp")}; });
    Frame()->OnImportTableTemplates();
    CMainFrame::SetTemplateFileChooser({});
    const std::string refused = seam.Last().text;
    // rfind with position 0 looks at the start of the text only, so this checks the beginning of
    // the message and leaves the database's own words to the next check.
    EXPECT_EQ(refused.rfind("导入廉政电子表格模板文件失败！\r\n错误原因", 0), 0u) << refused;
    EXPECT_NE(refused.find("模板表已锁定"), std::string::npos) << refused;
    EXPECT_NE(refused.find("\r\n文件：" + P("third.tmp") + "\r\n已导入：first.tmp"), std::string::npos) << refused;
}

TEST_F(MainWindowParts, TemplateImportWithoutADatabaseIsAFailure) {
    Start();
    std::string error;
    std::ofstream(P("first.tmp")) << "form";
    ASSERT_TRUE(forms::WriteTemplateFileId(P("first.tmp"), "TMP09000-0000-0000-0000-0000000TEST1", error)) << error;
    CMainFrame::SetTemplateFileChooser([this] { return std::vector<std::string>{P("first.tmp")}; });
    CDataAccess* database = m_app->m_pDataAccess;
    // Only the pointer is taken away; the database stays open and is put back right after the
    // command, before the rest of the program or the teardown needs it.
    m_app->m_pDataAccess = nullptr;
    ui::MessageBoxSeam seam;
    Frame()->OnImportTableTemplates();
    m_app->m_pDataAccess = database;
    CMainFrame::SetTemplateFileChooser({});
    ASSERT_EQ(seam.Shown().size(), 1u);
    // No file is named here, unlike in the other failures, because the reason concerns the whole
    // import and not one of its files.
    EXPECT_EQ(seam.Last().text, "导入廉政电子表格模板文件失败！\r\n错误原因：没有打开数据库");
    EXPECT_EQ(seam.Last().Icon(), ui::MB_ICONERROR);
}

TEST_F(MainWindowParts, TheHiddenGenerateCommandWritesEveryTemplateFileAndStoresIt) {
    Start();
    ui::MessageBoxSeam seam;
    Frame()->OnCommand(cmd::kGenerateTemplates);
    // The text of the last message is asked for only when the expectation fails, which is when
    // there is one.
    EXPECT_TRUE(seam.Shown().empty()) << seam.Last().text;
    const auto& titles = forms::GeneratedTemplateTitles();
    for (const std::string& title : titles) {
        EXPECT_TRUE(std::filesystem::exists(P("program/Templates/" + title + ".tmp"))) << title;
    }
    // Compares the number of rows and not just their presence, so a template stored twice or left
    // out would show.
    EXPECT_EQ(m_app->m_pDataAccess->QueryValue("select count(*) from AT01 where LX=0"), std::to_string(titles.size()));
}

TEST_F(MainWindowParts, SwitchingUserRebuildsMenuHomeLinksAndTaskLinks) {
    AddUser("clerk", "pw", 1 | 2);
    Start();
    const std::vector<std::string> adminBar = BarTexts();
    EXPECT_NE(std::find(adminBar.begin(), adminBar.end(), "数据管理(&M)"), adminBar.end());
    EXPECT_EQ(TreePanel()->MenuView()->ItemCount(), 7);
    // Changed only after the start, which has logged in as the administrator; the switch opens the
    // login window again and types these in.
    Services().user = "clerk";
    Services().password = "pw";
    Frame()->OnSwitchUser();
    EXPECT_EQ(m_app->m_strLoginUser, "clerk");
    // Read anew, because the switch rebuilds the bar. The first list is a copy of the texts, so it
    // stays usable after the old actions are gone.
    const std::vector<std::string> bar = BarTexts();
    EXPECT_EQ(std::find(bar.begin(), bar.end(), "数据管理(&M)"), bar.end());
    EXPECT_EQ(TreePanel()->MenuView()->ItemCount(), 6);
    EXPECT_FALSE(Frame()->Dispatcher().IsOffered(cmd::kDataBackup));
    ASSERT_NE(View().Home(), nullptr);
    EXPECT_TRUE(Frame()->isVisible());
}

// What the administrator sees: the persons pull-down of the pruned main menu and the tree's context menu
// of a person, as the program shows them.
TEST_F(MainWindowParts, ScreensOfTheMainMenuAndTheTreesContextMenu) {
    Start();
    QMenuBar* bar = Frame()->menuBar();
    QAction* first = bar->actions().front();
    QMenu* persons = first->menu();
    ASSERT_NE(persons, nullptr);
    // popup returns at once, unlike a menu run with its own loop, so the actions can be read and
    // the screen saved right here.
    persons->popup(bar->mapToGlobal(bar->actionGeometry(first).bottomLeft()));
    QApplication::processEvents();
    std::vector<std::string> items;
    for (QAction* a : persons->actions()) {
        if (!a->isSeparator()) {
            items.push_back(a->text().toStdString());
        }
    }
    EXPECT_EQ(items.front(), "新增单位");
    SaveScreen(*persons, "main_menu_persons");
    persons->hide();

    // The context menu runs its own loop: it is looked at and closed from a timer.
    std::vector<std::string> context;
    // Armed before the right click, because that call comes back only once the menu is closed.
    // Should no menu appear, the list stays empty and the comparison at the end fails.
    QTimer::singleShot(200, [&context] {
        if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
            for (QAction* a : menu->actions()) {
                context.push_back(a->isSeparator() ? "-" : a->text().toStdString());
            }
            SaveScreen(*menu, "tree_context_menu");
            menu->close();
        }
    });
    QTreeWidget* tree = TreePanel()->Tree();
    QTreeWidgetItem* person = TreePanel()->FindItemById("p1");
    // The item's rectangle is a usable place to click only while the item is within the visible
    // part of the tree.
    tree->scrollToItem(person);
    QTest::mouseClick(tree->viewport(), Qt::RightButton, {}, tree->visualItemRect(person).center());
    EXPECT_EQ(context, (std::vector<std::string>{"修改...", "-", "删除...", "-", "新建廉政电子档案...", "-", "调出",
                                                 "-", "排序"}));
}

TEST_F(MainWindowParts, CancellingTheUserSwitchClosesWithoutAsking) {
    Start();
    // Closing may delete the frame. The guarded pointer then turns null, so the check below can
    // accept a deleted frame as well as a hidden one.
    QPointer<CMainFrame> frame = Frame();
    Services().password = "wrong";
    ui::MessageBoxSeam seam;
    // Answers the message about the wrong password, which would otherwise have no reply waiting.
    seam.QueueAnswer(ui::IDOK);
    // The login window refuses the password; the test's script then leaves it open, which cancels it.
    Frame()->OnSwitchUser();
    QApplication::processEvents();
    EXPECT_TRUE(frame.isNull() || !frame->isVisible());
    for (const ui::ShownMessage& m : seam.Shown()) {
        EXPECT_NE(m.text, "确定要退出吗？");
    }
}

// What the creation dialog hands back is what the archive window it opens is handed: a scanned archive's pages, in
// their order, a PDF archive's document; a dialog that is cancelled opens no window.
TEST_F(MainWindowParts, ANewArchiveOpensTheWindowOnWhatItsDialogHandedBack) {
    // Captured by reference, so the same replaced dialog can be made to cancel later in the test.
    int answer = ui::IDOK;
    Dialogs().runNewArchiveDialog = [&answer](WindowServices&, int kind, std::vector<std::string>& scannedPages,
                                              std::string& documentFile) {
        if (kind == kArchiveScan) {
            // Not in the order of their names, so a window that was handed a sorted list would be
            // noticed.
            scannedPages = {"/scans/2.jpg", "/scans/1.jpg"};
        } else {
            EXPECT_EQ(kind, kArchivePdf);
            documentFile = "/docs/处分决定.pdf";
        }
        return answer;
    };
    using Handed = std::pair<std::vector<std::string>, std::string>;
    std::vector<Handed> handed;
    Dialogs().runArchiveWindow = [&handed](WindowServices&, std::vector<std::string> scannedPages,
                                           std::string documentFile) {
        handed.emplace_back(std::move(scannedPages), std::move(documentFile));
        return ui::IDOK;
    };
    Start();
    TreePanel()->SelectNodeById("p1");
    Frame()->OnCommand(cmd::kNewScanArchive);
    Frame()->OnCommand(cmd::kNewPdfArchive);
    // Each kind fills its own argument and the other one stays empty, so nothing of the scanned
    // pages is left over in the PDF archive opened after them.
    EXPECT_EQ(handed, (std::vector<Handed>{{{"/scans/2.jpg", "/scans/1.jpg"}, ""}, {{}, "/docs/处分决定.pdf"}}));
    // The dialog still fills in its pages and its document when cancelled. The count staying at 2
    // shows that its answer decides, and not whether there is something to open.
    answer = ui::IDCANCEL;
    Frame()->OnCommand(cmd::kNewScanArchive);
    Frame()->OnCommand(cmd::kNewPdfArchive);
    EXPECT_EQ(handed.size(), 2u);
}

TEST_F(MainWindowParts, CommandsWithoutTheEditRightAreRefusedWithTheMessage) {
    AddUser("reader", "pw", 0);
    Services().user = "reader";
    Services().password = "pw";
    int dialogs = 0;
    // Counts its calls, because the refusal has to come before the dialog: a user without the
    // right should not fill it in for nothing.
    Dialogs().runNewArchiveDialog = [&dialogs](WindowServices&, int, std::vector<std::string>&, std::string&) {
        ++dialogs;
        return ui::IDCANCEL;
    };
    Dialogs().runArchiveWindow = [](WindowServices&, std::vector<std::string>, std::string) { return ui::IDOK; };
    Start();
    TreePanel()->SelectNodeById("p1");
    ui::MessageBoxSeam seam;
    Frame()->OnCommand(cmd::kNewPdfArchive);
    ASSERT_EQ(seam.Shown().size(), 1u);
    EXPECT_EQ(seam.Last().text, "该用户没有编辑档案权限！");
    EXPECT_EQ(dialogs, 0);
}

namespace {

// Searches by the beginning of the text, since a label may show its text shortened in the middle
// and would not match as a whole. Gives null when no pane starts that way.
QLabel* PaneShowing(QStatusBar* bar, const QString& start) {
    for (QLabel* label : bar->findChildren<QLabel*>()) {
        if (label->text().startsWith(start)) {
            return label;
        }
    }
    return nullptr;
}

} // namespace

TEST_F(MainWindowParts, TheStatusBarKeepsLongTextsInTheirPanesAndFollowsTheHeadCount) {
    Start();
    CDlgMenu* tree = TreePanel();
    EXPECT_EQ(Frame()->PaneText(1), "在职:2  调离:0  离职:0  退休:0");
    // A person added to the tree counts at once, and no longer once taken away.
    OrgNode person;
    person.ID = "p3";
    person.PID = "d1";
    person.MC = "王五";
    person.LX = 1;
    person.ZT = "退休";
    // The tree takes over a node of its own, made as a copy, so the local person is not tied to
    // it.
    QTreeWidgetItem* item = tree->AddNode(tree->FindItemById("d1"), std::make_unique<OrgNode>(person));
    QApplication::processEvents();
    EXPECT_EQ(Frame()->PaneText(1), "在职:2  调离:0  离职:0  退休:1");
    tree->ClearSelection();
    {
        // Keeps the removal from being handled as a change of selection. The guard ends with the
        // block, so handling is on again before the events are processed.
        const SelectionHandlingOff off(tree);
        delete item;
        // The node is dropped after its item, so that no item in the tree is left with a node that
        // has been freed.
        std::erase_if(tree->m_arrNodes, [](const std::unique_ptr<OrgNode>& n) { return n->ID == "p3"; });
    }
    QApplication::processEvents();
    EXPECT_EQ(Frame()->PaneText(1), "在职:2  调离:0  离职:0  退休:0");

    // A long path is shown elided within pane 0, a long note whole in pane 2; no pane leaves the bar.
    std::string path = "当前选中:/";
    for (int i = 0; i < 30; ++i) {
        path += "第" + std::to_string(i) + "纪检监察室/";
    }
    path += "张三";
    Frame()->SetStatusPaneText(0, path);
    const std::string note = " 服务器连接失败，正在第12次重试... ";
    Frame()->SetStatusPaneText(2, note);
    QApplication::processEvents();
    // The pane gives back the full text even when its label shows less, so the other tests can
    // compare paths without regard to the width of the window.
    EXPECT_EQ(Frame()->PaneText(0), path);
    QStatusBar* bar = Frame()->statusBar();
    QLabel* pane0 = PaneShowing(bar, QStringLiteral("当前选中:/"));
    QLabel* pane1 = PaneShowing(bar, QStringLiteral("在职:"));
    QLabel* pane2 = PaneShowing(bar, QString::fromStdString(note));
    ASSERT_TRUE(pane0 != nullptr && pane1 != nullptr && pane2 != nullptr);
    EXPECT_TRUE(pane0->text().contains(QStringLiteral("…"))) << pane0->text().toStdString();
    // The shortening has to spare the end of the path, where the selected person's name stands;
    // the whole path remains in the tooltip.
    EXPECT_TRUE(pane0->text().endsWith(QStringLiteral("张三")));
    EXPECT_EQ(pane0->toolTip().toStdString(), path);
    EXPECT_EQ(pane2->text().toStdString(), note);
    // QRect::right() is the last pixel inside the rectangle, so being at or before the neighbour's
    // left edge leaves the two panes at most that one pixel in common.
    EXPECT_LE(pane0->geometry().right(), pane1->geometry().left());
    EXPECT_LE(pane1->geometry().right(), pane2->geometry().left());
    EXPECT_LE(pane2->geometry().right(), bar->width());
    SaveScreen(*Frame(), "main_window_long_status");
}

TEST_F(MainWindowParts, TheHeadCountOfAnOrganisationsSizeIsShownWhole) {
    Start();
    // Counts wider than the pane's first size, with few narrow digits: the pane grows to its text exactly.
    const std::string counts = "在职:19235  调离:654  离职:699  退休:715";
    Frame()->SetStatusPaneText(1, counts);
    // Forty wide letters make pane 0 ask for far more room than there is, so the counts must keep
    // their width against a neighbour that presses on them.
    Frame()->SetStatusPaneText(0, "当前选中:/" + std::string(40, 'W') + "/张三");
    QApplication::processEvents();
    QStatusBar* bar = Frame()->statusBar();
    int panes = 0;
    for (QLabel* pane : bar->findChildren<QLabel*>()) {
        if (pane->isVisible() && !pane->text().isEmpty()) {
            ++panes;
            // What the label needs to draw its text, indent and frame included, is what it has.
            EXPECT_LE(pane->sizeHint().width(), pane->width()) << pane->text().toStdString();
        }
    }
    // Makes sure that the loop has really measured the three panes; with no visible label it would
    // have passed without checking anything.
    EXPECT_EQ(panes, 3);
    EXPECT_EQ(PaneShowing(bar, QStringLiteral("在职:"))->text().toStdString(), counts);
}
