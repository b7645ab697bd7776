// The archive window over a stored main volume: toolbar by mode, saving and closing, warning mark,
// splitter, wheel, zoom and the search list.
#include "ArchiveWindowTestSupport.h"
#include "tests/app/forms/FormViewTestSupport.h"

#include "app/archive/window/ArchiveWindowTemplates.h"
#include "app/work/LongWork.h"
#include "forms/catalogue/BuiltInTemplates.h"
#include "platform/gdi/ResourceModule.h"
#include "platform/ui/ControlId.h"

#include <QComboBox>
#include <QLineEdit>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>

#include <sys/stat.h>

#include <algorithm>
#include <set>

namespace {

using archivewindowtest::ArchiveWindowTest;

// The ids of the toolbar's visible controls from left to right.
std::vector<int> ToolbarOrder(CDlgArchive& window) {
    // Pairs of x and id, so the sort goes by position and falls back to the id for controls at the
    // same x.
    std::vector<std::pair<int, int>> placed;
    // Direct children alone are taken; controls nested inside the list or the form view are not
    // part of the toolbar. isVisible is true in Qt only when the parents are shown too, so the
    // window must be open before this is called.
    for (QWidget* child : window.findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        const int id = ui::ControlId(child);
        if (id != 0 && child->isVisible() && child->y() < CDlgArchive::kToolbarHeight) {
            placed.emplace_back(child->x(), id);
        }
    }
    std::sort(placed.begin(), placed.end());
    std::vector<int> ids;
    for (const auto& [x, id] : placed) {
        ids.push_back(id);
    }
    return ids;
}

// Compares each id with the one before it, starting at index 1, so an empty list or a single
// control gives false. Print, mark separator, zoom separator gives true at the third entry.
bool TwoSeparatorsSideBySide(const std::vector<int>& ids) {
    const std::set<int> separators = {IDC_SEPARATOR_MARK, IDC_SEPARATOR_ZOOM, IDC_SEPARATOR_SAVE, IDC_SEPARATOR_CLOSE,
                                      IDC_SEPARATOR_END};
    for (std::size_t i = 1; i < ids.size(); ++i) {
        if (separators.count(ids[i]) != 0 && separators.count(ids[i - 1]) != 0) {
            return true;
        }
    }
    return false;
}

// Prepares the application for a window on a stored main volume. The tests change flags or records
// after that and then call OpenWindow, which reads them.
class ArchiveWindow : public ArchiveWindowTest {
protected:
    // Opens no window itself. Storing the volume leaves the shared context filled, so it is
    // cleared and given the WID alone; the window then has to read the rest from the database. The
    // three flags describe an existing, unmodified record.
    void OpenStored(bool edit) {
        m_wid = StoreMainVolume();
        m_app.m_curArchive.Clear();
        m_app.m_curArchive.m_strWID = m_wid;
        m_app.m_bEditable = edit ? 1 : 0;
        m_app.m_bNewArchive = 0;
        m_app.m_bArchiveModified = 0;
    }
    std::string m_wid;
};

// The edit window comes first because its print button gives the position that the view window's
// shifted toolbar is measured against.
TEST_F(ArchiveWindow, ViewModeDropsSavingAndMovesTheToolbarLeft) {
    OpenStored(true);
    auto edit = OpenWindow();
    ASSERT_TRUE(edit->FormView()->HasPages());
    const int printX = edit->GetDlgItem(IDC_ARCHIVE_PRINT)->x();
    EXPECT_TRUE(edit->GetDlgItem(IDC_ARCHIVE_SAVE)->isVisible());
    EXPECT_FALSE(TwoSeparatorsSideBySide(ToolbarOrder(*edit)));
    SaveScreen(*edit, "archive/window-edit");
    edit->DestroyWindow();

    // Just the flag changes between the two windows; the context still names the same record.
    m_app.m_bEditable = 0;
    auto view = OpenWindow();
    EXPECT_FALSE(view->GetDlgItem(IDC_ARCHIVE_SAVE)->isVisible());
    EXPECT_FALSE(view->GetDlgItem(IDC_TABLE_MENU)->isVisible());
    EXPECT_EQ(view->GetDlgItem(IDC_ARCHIVE_PRINT)->x(), printX - CDlgArchive::kViewModeShift);
    // No offline dialog yet: its button is there but disabled.
    EXPECT_TRUE(view->GetDlgItem(IDC_MAKE_OFFLINE)->isVisible());
    EXPECT_FALSE(view->GetDlgItem(IDC_MAKE_OFFLINE)->isEnabled());
    EXPECT_EQ(view->ListView()->SelectedRow(), 0);
    EXPECT_FALSE(TwoSeparatorsSideBySide(ToolbarOrder(*view))) << "the hidden buttons take a separator with them";
    SaveScreen(*view, "archive/window-view");
    // Reading: a click on a row of the list only selects it.
    m_messages.Clear();
    CReportViewZHJS& list = *view->ListView();
    ASSERT_FALSE(list.Results().empty());
    const gdi::Rect row = list.Results().front().rcRow;
    // The row rectangle is in the list's own coordinates, which is what mouseClick expects for the
    // widget it is given.
    QTest::mouseClick(&list, Qt::LeftButton, Qt::NoModifier, QPoint(row.left + 20, row.top + row.Height() / 2));
    EXPECT_TRUE(m_messages.Shown().empty()) << m_messages.Last().text;
    EXPECT_EQ(list.SelectedRow(), 0);
    // The mark refuses a warning.
    const QRect mark = view->GetDlgItem(1053)->geometry();
    // geometry() is relative to the window, so the centre can be passed on as a point in the
    // window.
    view->OnWarningMarkClick({mark.center().x(), mark.center().y()});
    EXPECT_EQ(m_messages.Last().text, "档案目前为查阅状态，需要在修改状态下才能进行人工预警操作！");
    view->DestroyWindow();
}

TEST_F(ArchiveWindow, NoClosesWithoutSavingAndAFailedSaveKeepsTheEdits) {
    OpenStored(true);
    // Taken before any window opens; the two columns together show later whether the refused save
    // touched the stored row.
    const std::string stored = Value("select zzrq||wcrc from ad02 where wid='" + m_wid + "'");
    auto window = OpenWindow();
    // The flag alone brings up the question on closing; no cell has to be edited. The answer is
    // queued beforehand because the box is asked and answered inside OnCommand.
    m_app.m_bArchiveModified = 1;
    m_messages.QueueAnswer(ui::IDNO);
    window->OnCommand(IDC_ARCHIVE_CLOSE);
    EXPECT_EQ(m_messages.Last().text, CDlgArchive::kSaveQuestion);
    EXPECT_FALSE(window->isVisible());
    window->DestroyWindow();

    auto second = OpenWindow();
    ASSERT_TRUE(second->FormView()->CurrentCell() != nullptr);
    archivewindowtest::TypeIntoCurrentCell(*second->FormView(), "改了");
    m_app.m_bArchiveModified = 1;
    // The trigger makes every insert into ad02 fail while reads still work, so the window opens
    // normally and the save is what breaks.
    ASSERT_TRUE(m_app.m_adoDatabase.Execute("create trigger refuse before insert on ad02 "
                                            "begin select raise(abort, 'refused'); end"));
    // Two boxes come in turn: Yes to the question whether to save, then OK to the one that follows
    // the refused save. The order of the queue must match.
    m_messages.QueueAnswer(ui::IDYES);
    m_messages.QueueAnswer(ui::IDOK);
    second->OnCommand(IDC_ICON_CLOSE);
    // A failed save must cancel the close and leave the flag and the cell text as they were, or
    // the clerk's edits would be lost along with the window.
    EXPECT_TRUE(second->isVisible());
    EXPECT_EQ(m_app.m_bArchiveModified, 1);
    EXPECT_EQ(second->FormView()->CurrentCell()->m_text, "改了");
    EXPECT_EQ(Value("select zzrq||wcrc from ad02 where wid='" + m_wid + "'"), stored);
    second->DestroyWindow();
}

TEST_F(ArchiveWindow, ARedWarningSavedShowsMarkTenAndTheListRowLevelThree) {
    OpenStored(true);
    // Replaces the manual warning prompt and returns the reason at once. That text is expected in
    // bjxx after the save.
    m_hooks.runManualWarning = [](const std::string&) { return std::optional<std::string>("违纪"); };
    auto window = OpenWindow();
    window->OnCommand(CDlgArchive::ID_WARNING_RED);
    EXPECT_EQ(m_app.m_bArchiveModified, 1);
    // Opening the window may already have counted evaluations, so the save is measured as a
    // difference from here.
    const int evaluationsBefore = m_evaluations;
    window->OnSave();
    // The three columns run together: zt 3, bjxx 违纪 and yjid 0 read as 3违纪0.
    EXPECT_EQ(Value("select zt||bjxx||yjid from ad02 where wid='" + m_wid + "'"), "3违纪0");
    EXPECT_EQ(m_evaluations, evaluationsBefore + 1) << "the main window's tree shows the new mark";
    const int row = window->ListView()->SelectedRow();
    // A negative row would turn into a huge index in the cast below, so the test stops here if
    // nothing is selected.
    ASSERT_GE(row, 0);
    EXPECT_EQ(window->ListView()->Results()[static_cast<std::size_t>(row)].nLevel, 3);

    // The mark is image 10 of the tree's strip.
    const QImage shot = window->grab().toImage();
    const QRect mark = window->GetDlgItem(1053)->geometry();
    const QImage strip = gdi::LoadBitmap(130).Image();
    int same = 0;
    int opaque = 0;
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) {
            // The strip holds 16-pixel images side by side, so image 10 covers columns 160 to 175.
            const QRgb want = strip.pixel(10 * 16 + x, y);
            // Magenta marks the strip's transparent pixels. The window's background shows there,
            // so they are left out of the comparison; the mask drops the alpha byte.
            if ((want & 0xFFFFFF) == 0xFF00FF) {
                continue;
            }
            ++opaque;
            same += (shot.pixel(mark.x() + x, mark.y() + y) & 0xFFFFFF) == (want & 0xFFFFFF);
        }
    }
    // The first check keeps a nearly empty image from passing. The second allows a few differing
    // pixels: with 100 opaque ones, at least 91 must match.
    EXPECT_GT(opaque, 20);
    EXPECT_GT(same, opaque * 9 / 10);
    window->OnCommand(CDlgArchive::ID_WARNING_CANCEL);
    EXPECT_EQ(window->FormView()->WarningLevel(), 0);
    window->DestroyWindow();
}

TEST_F(ArchiveWindow, ARecordOpenedFromTheListAndSavedKeepsWhatTheUserDidNotChange) {
    OpenStored(true);
    // Two of the three values switched on here, 256 and 65536, are the yjid values of the records
    // below, so both of those kinds are active while the records are saved.
    m_app.m_tagYJCS.YJCS = 256 | 512 | 65536;
    const struct {
        const char* wid;
        const char* tid;
        const char* zdjh;
        const char* yjid;
        const char* fs;
        const char* zt;
    } records[] = {
        {"PENALTY", templates::kPenaltyRecordId, "2023-06-30|记过|违反规定|县纪委|纪发〔2023〕1号", "65536", "0", "3"},
        // Alone in its year it is no repeated petition, but it keeps the mark it was stored with.
        {"PETITION", templates::kPetitionsId, "", "256", "3", "2"},
    };
    for (const auto& r : records) {
        // Copies rid and sj from the stored volume, so each record belongs to the same person and
        // has contents to open. wjm is set to the WID, which is why the save message below names
        // the WID. The numeric fields go in unquoted.
        ASSERT_TRUE(m_app.m_adoDatabase.Execute(
            std::string("insert into ad02 (wid,rid,wjm,lx,tid,qsrq,nf,zdjh,yjid,fs,zt,sj) select '") + r.wid +
            "',rid,'" + r.wid + "',0,'" + r.tid + "','2023-06-30',2023,'" + r.zdjh + "'," + r.yjid + "," + r.fs + "," +
            r.zt + ",sj from ad02 where wid='" + m_wid + "'"))
            << m_app.m_adoDatabase.m_strError;
    }
    auto window = OpenWindow();
    CReportViewZHJS* list = window->ListView();
    for (const auto& r : records) {
        // The row is looked up again for each record, since saving the previous one can change the
        // list and its row positions.
        const auto& rows = list->Results();
        const auto row = std::find_if(rows.begin(), rows.end(), [&](const auto& hit) { return hit.strWID == r.wid; });
        ASSERT_NE(row, rows.end()) << r.wid;
        list->OnLButtonDown({row->rcRow.left + 20, row->rcRow.top + 20});
        // Checks that the click really switched the current archive; otherwise the save would go
        // to the record shown before.
        ASSERT_EQ(m_app.m_curArchive.m_strWID, r.wid);
        ASSERT_TRUE(window->FormView()->HasPages()) << r.wid;
        window->OnSave();
        EXPECT_EQ(m_messages.Last().text, std::string("'") + r.wid + "' 档案保存成功！");
        // Joins the four columns with slashes, so one comparison covers them all. The penalty
        // record must end in /65536/0/3 both before and after the save.
        EXPECT_EQ(Value(std::string("select zdjh||'/'||yjid||'/'||fs||'/'||zt from ad02 where wid='") + r.wid + "'"),
                  std::string(r.zdjh) + "/" + r.yjid + "/" + r.fs + "/" + r.zt)
            << r.wid;
    }
    window->DestroyWindow();
}

// A window opened on a person's stored scanned record reads the person's list and the record, page 1's picture with
// it, in one trip to a worker begun as the window is made: it shows the row selected and page 1 with its picture at
// once.
TEST_F(ArchiveWindow, AStoredRecordsListAndRecordAreReadInOneHandOffWhileTheWindowBuildsItself) {
    OpenStored(false);
    ASSERT_TRUE(formviewtest::StoreScannedRecord(
        m_app.m_adoDatabase, "SCAN2", {formviewtest::SheetJpeg(Qt::red), formviewtest::SheetJpeg(Qt::blue)}));
    m_app.m_curArchive.Clear();
    m_app.m_curArchive.m_nKind = kArchiveScan;
    m_app.m_curArchive.m_strWID = "SCAN2";
    // The counter is not reset between tests, so the difference across the opening is what counts.
    const std::size_t before = LongWork::HandOffs();
    auto window = OpenWindow();
    EXPECT_EQ(LongWork::HandOffs() - before, 1u);
    const auto& rows = window->ListView()->Results();
    // The main volume from OpenStored and the scanned record, both belonging to the same person.
    ASSERT_EQ(rows.size(), 2u);
    ASSERT_GE(window->ListView()->SelectedRow(), 0);
    EXPECT_EQ(rows[static_cast<std::size_t>(window->ListView()->SelectedRow())].strWID, "SCAN2");
    ASSERT_EQ(window->FormView()->PageCount(), 2);
    EXPECT_GT(window->FormView()->Pages().front()->PictureBytesHeld(), 0u) << "page 1 came with its record";
    EXPECT_TRUE(m_app.m_adoDatabase.Execute("update ad02 set bz='x' where wid='SCAN2'"))
        << "the connection is the window thread's again: " << m_app.m_adoDatabase.m_strError;
    window->DestroyWindow();

    // A window gone before its opening took the reads (never shown here) waits for them as it goes.
    m_app.m_curArchive.m_strWID = m_wid;
    m_app.m_curArchive.m_nKind = kArchiveForm;
    { CDlgArchive unshown(m_app, m_hooks, &m_windows, nullptr, {}, {}); }
    EXPECT_TRUE(m_app.m_adoDatabase.Execute("update ad02 set bz='y' where wid='SCAN2'"))
        << m_app.m_adoDatabase.m_strError;
}

// A record whose read the database refuses, read while the window builds itself: the clerk is told why, whole, and
// the window shows no archive; the connection is the window thread's again.
TEST_F(ArchiveWindow, ARecordTheDatabaseCannotReadAheadIsToldAndTheWindowShowsNone) {
    OpenStored(false);
    // With the table renamed, the connection stays good but reading records fails. The name comes
    // back at the end, and that statement also proves the connection can be used from this thread.
    ASSERT_TRUE(m_app.m_adoDatabase.Execute("alter table ad02 rename to ad02_away"));
    const std::size_t before = LongWork::HandOffs();
    auto window = OpenWindow();
    // The failure must not lead to a second trip to the worker.
    EXPECT_EQ(LongWork::HandOffs() - before, 1u);
    EXPECT_FALSE(window->FormView()->HasPages());
    ASSERT_FALSE(m_messages.Shown().empty());
    EXPECT_NE(m_messages.Last().text.find("ad02"), std::string::npos) << m_messages.Last().text;
    window->DestroyWindow();
    EXPECT_TRUE(m_app.m_adoDatabase.Execute("alter table ad02_away rename to ad02")) << m_app.m_adoDatabase.m_strError;
}

TEST_F(ArchiveWindow, TheSplitterKeepsItsPlaceAndTheWheelAlwaysScrollsTheForm) {
    OpenStored(false);
    auto window = OpenWindow();
    EXPECT_EQ(static_cast<int>(window->Splitter().m_dPosition), CDlgArchive::kDefaultSplitter);
    // The position is a percentage. DestroyWindow puts it into the settings, and the next window
    // takes it from there.
    window->Splitter().m_dPosition = 35;
    window->DestroyWindow();
    auto again = OpenWindow();
    EXPECT_EQ(static_cast<int>(again->Splitter().m_dPosition), 35);
    // A window 1000 pixels wide should give the list about 350; the 8 pixels leave room for the
    // splitter and rounding.
    EXPECT_NEAR(again->ListView()->width(), again->width() * 35 / 100, 8);

    CReportView* form = again->FormView();
    // With nothing to scroll, the wheel check below could not succeed whatever the window did.
    ASSERT_GT(form->GetScrollLimit(), 0);
    const int before = form->GetScrollPosition().y;
    CReportViewZHJS* list = again->ListView();
    const QPointF at(list->width() / 2.0, list->height() / 2.0);
    // A delta of -120 is one notch towards the user. The event goes to the list, yet it is the
    // form that has to move down.
    QWheelEvent wheel(at, list->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(list, &wheel);
    QApplication::processEvents();
    EXPECT_GT(form->GetScrollPosition().y, before);
    again->DestroyWindow();
}

TEST_F(ArchiveWindow, ClosingWithTheSplitterWhereItWasWritesNoSettings) {
    OpenStored(false);
    const std::string file = m_services.Settings().FilePath();
    // The window is created, closed and released within this one statement, with the splitter
    // untouched.
    OpenWindow()->DestroyWindow();
    EXPECT_FALSE(m_services.Settings().HasEntry("Settings", CDlgArchive::kSplitterSetting));

    // Moves the splitter once so that a settings file exists; the next window is then closed
    // without a move and the file compared.
    auto moved = OpenWindow();
    moved->Splitter().m_dPosition = 35;
    moved->DestroyWindow();
    struct stat before {};
    ASSERT_EQ(::stat(file.c_str(), &before), 0);
    OpenWindow()->DestroyWindow();
    struct stat after {};
    ASSERT_EQ(::stat(file.c_str(), &after), 0);
    // A file put in place of the old one would have another inode number.
    EXPECT_EQ(after.st_ino, before.st_ino) << "the settings file was written again";
    EXPECT_EQ(m_services.Settings().GetProfileInt("Settings", CDlgArchive::kSplitterSetting, 0), 35);
}

TEST_F(ArchiveWindow, TheZoomBoxTakesChoicesAndTypedPercentages) {
    OpenStored(false);
    auto window = OpenWindow();
    CFlatComboBox& zoom = window->ZoomBox();
    EXPECT_EQ(zoom.currentText().toStdString(), "100%");
    // The index is set from code and the handler called by hand, as if the first entry had been
    // chosen. That entry shrinks the form to fit.
    zoom.setCurrentIndex(0);
    window->OnComboSelChange();
    const double fit = window->FormView()->Zoom();
    EXPECT_LT(fit, 1.0);
    // The box shows the zoom cut down to whole percent, so 0.876 reads 87%.
    EXPECT_EQ(zoom.currentText().toStdString(), std::to_string(static_cast<int>(fit * 100)) + "%");
    zoom.lineEdit()->setFocus();
    zoom.setEditText("150");
    QTest::keyClick(zoom.lineEdit(), Qt::Key_Return);
    EXPECT_DOUBLE_EQ(window->FormView()->Zoom(), 1.5);
    zoom.setEditText("abc");
    QTest::keyClick(zoom.lineEdit(), Qt::Key_Return);
    // Text that is no number sets the zoom to 100%; it does not keep the 1.5 from before.
    EXPECT_DOUBLE_EQ(window->FormView()->Zoom(), 1.0);
    EXPECT_TRUE(window->isVisible()); // Enter never reaches a default button
    window->DestroyWindow();
}

TEST_F(ArchiveWindow, ASearchListsItsHitsAndOpensTheFirst) {
    // This text has the keyword twice and the other volume has it nowhere, so one row with a count
    // of 2 is expected.
    StoreMainVolume("廉政建设与廉政教育");
    const std::string second = StoreMainVolume("其他内容");
    m_app.m_strSearchKeyword = "廉政";
    // No archive is named, so the one shown has to come from the search result.
    m_app.m_curArchive.Clear();
    auto window = OpenWindow();
    auto& hits = window->ListView()->Results();
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].strHits, "2");
    EXPECT_EQ(hits[0].strMC, "张三");
    EXPECT_EQ(window->ListView()->SelectedRow(), 0);
    EXPECT_TRUE(window->FormView()->HasPages());
    EXPECT_EQ(m_app.m_curArchive.m_strWID, hits[0].strWID);
    EXPECT_NE(window->ListView()->FormatSummary().find("个档案"), std::string::npos);
    SaveScreen(*window, "archive/search");
    window->DestroyWindow();
    m_app.m_strSearchKeyword.clear();
    (void)second;
}

// A search that finds nothing shows no archive: the commands that act on one are disabled, and 保存 reached all the
// same (its key) does nothing, though the context still names the archive the last window showed.
TEST_F(ArchiveWindow, AWindowThatShowsNoArchiveActsOnNone) {
    const std::string wid = StoreMainVolume("廉政");
    const std::string stored = Value("select zzrq||wcrc||lrr from ad02 where wid='" + wid + "'");
    // Names a real stored record, so a save that trusted the context would change it and the
    // comparison at the end would notice.
    m_app.m_curArchive.m_strWID = wid;
    m_app.m_curArchive.m_strWJM = "01.经济责任审计报告";
    m_app.m_strSearchKeyword = "找不到的词";
    // Editing is allowed, so the save button is disabled because no archive is shown and not
    // because of the mode.
    m_app.m_bEditable = 1;
    auto window = OpenWindow();
    EXPECT_TRUE(window->ListView()->Results().empty());
    EXPECT_FALSE(window->ShowsArchive());
    for (int id : {IDC_ARCHIVE_SAVE, IDC_ARCHIVE_PRINT, IDC_ARCHIVE_MENU, IDC_TABLE_MENU, IDC_MAKE_IMAGES}) {
        ASSERT_NE(window->GetDlgItem(id), nullptr) << id;
        EXPECT_FALSE(window->GetDlgItem(id)->isEnabled()) << id;
    }
    SaveScreen(*window, "archive/search-nothing-found");
    m_messages.Clear();
    // With the flag raised, saving and closing would normally act. The commands are called
    // directly because a disabled button cannot pass them on, so the handlers must check for
    // themselves.
    m_app.m_bArchiveModified = 1;
    window->OnCommand(IDC_ARCHIVE_SAVE);
    window->OnCommand(IDC_ARCHIVE_PRINT);
    window->OnSave();
    EXPECT_TRUE(m_messages.Shown().empty()) << m_messages.Last().text;
    EXPECT_TRUE(m_dialogs.Runs().empty()) << "no print selection";
    EXPECT_EQ(Value("select zzrq||wcrc||lrr from ad02 where wid='" + wid + "'"), stored);
    // Closing asks nothing: there is nothing to save.
    window->OnCommand(IDC_ARCHIVE_CLOSE);
    EXPECT_TRUE(m_messages.Shown().empty()) << m_messages.Last().text;
    window->DestroyWindow();
    m_app.m_strSearchKeyword.clear();
}

// Text of a row: dark or coloured characters, not the light fills, lines and frames of the list.
bool IsInk(QRgb p) {
    // qGray weighs the channels, so coloured text counts as well: pure red gives 87 and is ink,
    // while a light grey of 200 is not.
    return qGray(p) < 150;
}

// The rows of ink pixels of the image within the columns, as a first and last row; {-1, -1} for none.
std::pair<int, int> InkRows(const QImage& image, int left, int right, int top, int bottom) {
    // right and bottom are exclusive, and the ranges are clipped to the image. The first row is
    // set once and the last row at each hit, so ink at y 5 and 9 gives {5, 9} whatever lies
    // between.
    std::pair<int, int> rows{-1, -1};
    for (int y = std::max(0, top); y < std::min(image.height(), bottom); ++y) {
        for (int x = std::max(0, left); x < std::min(image.width(), right); ++x) {
            if (IsInk(image.pixel(x, y))) {
                rows.first = rows.first < 0 ? y : rows.first;
                rows.second = y;
                break;
            }
        }
    }
    return rows;
}

TEST_F(ArchiveWindow, ListRowsKeepTheirTextInsideAndTheSummaryOnOneLine) {
    const std::string longName = "欧阳长长长长长长长长名字";
    // The name is changed both in the table and in the selected node, so the two agree when the
    // volumes are stored.
    ASSERT_TRUE(m_app.m_adoDatabase.Execute("update ad01 set mc='" + longName + "' where id='P1'"));
    m_node.MC = longName;
    const std::string longRow = StoreMainVolume("廉政建设");
    const std::string plainRow = StoreMainVolume("廉政教育");
    ASSERT_TRUE(m_app.m_adoDatabase.Execute(
        "update ad02 set wjm='领导干部廉政档案正卷及其附属材料汇编', bz='一段很长很长很长很长的备注文字' where wid='" +
        longRow + "'"));
    // A short name with a name of archive a little too long for one line.
    ASSERT_TRUE(m_app.m_adoDatabase.Execute("insert into AD01 (ID,MC,PID,LX) values ('P2','张三','U1',1)"));
    // Moves the second volume to the new person, which puts a long and a short person's name in
    // the same result list.
    ASSERT_TRUE(m_app.m_adoDatabase.Execute("update ad02 set rid='P2', wjm='01.领导干部廉政档案正卷' where wid='" +
                                            plainRow + "'"));
    m_app.m_strSearchKeyword = "廉政";
    m_app.m_curArchive.Clear();
    auto window = OpenWindow();
    CReportViewZHJS& list = *window->ListView();
    ASSERT_EQ(list.Results().size(), 2u);
    const QImage rows = Render(list);
    for (const archive::SearchResult& r : list.Results()) {
        // The rightmost 19 pixels of a row belong to its two images and are left out of the text
        // check.
        const int textRight = r.rcRow.right - 19;
        const auto [first, last] = InkRows(rows, 0, textRight, r.rcRow.top, r.rcRow.bottom);
        ASSERT_GE(first, 0) << "the row shows its text";
        // For a row from 100 to 150 the ink must lie between 102 and 147, which leaves two clear
        // pixel rows at the top and at the bottom.
        EXPECT_GE(first, r.rcRow.top + 2) << "row " << r.rcRow.top;
        EXPECT_LE(last, r.rcRow.bottom - 3) << "row " << r.rcRow.top;
        // Long names stop before the column of the row's two images.
        EXPECT_EQ(InkRows(rows, textRight - 3, textRight, r.rcRow.top, r.rcRow.bottom).first, -1);
    }
    EXPECT_EQ(InkRows(rows, 0, rows.width(), list.Results().back().rcRow.bottom, rows.height()).first, -1)
        << "nothing below the last row";

    const QImage shown = Render(*window);
    const gdi::Rect header = window->HeaderRect();
    const auto [top, bottom] = InkRows(shown, header.left, header.right, header.top, header.bottom);
    ASSERT_GE(top, 0);
    // A difference of 16 means at most 17 pixel rows from the first ink to the last; a second line
    // of text would go beyond that.
    EXPECT_LE(bottom - top, 16) << "one line of text";
    SaveScreen(*window, "archive/search-long-names");
    window->DestroyWindow();
    m_app.m_strSearchKeyword.clear();
}

TEST_F(ArchiveWindow, OfflineTheWindowReadsAndOffersTheAboutBox) {
    OpenStored(false);
    // The offline state is set in the application before the window is made, since the window
    // chooses its buttons from it while opening.
    m_app.m_tagOffline.strFile = m_dir.File("张三.vdq");
    m_app.m_tagOffline.strPersonId = "P1";
    m_app.m_tagOffline.strPersonName = "张三";
    auto window = OpenWindow();
    EXPECT_FALSE(window->GetDlgItem(IDC_MAKE_OFFLINE)->isVisible());
    EXPECT_TRUE(window->GetDlgItem(IDC_ABOUT)->isVisible());
    // Both buttons share one place in the toolbar, so exactly one of them may be visible.
    EXPECT_EQ(window->GetDlgItem(IDC_ABOUT)->pos(), window->GetDlgItem(IDC_MAKE_OFFLINE)->pos());
    EXPECT_FALSE(window->GetDlgItem(IDC_ARCHIVE_SAVE)->isVisible());
    EXPECT_TRUE(window->FormView()->HasPages());
    EXPECT_FALSE(TwoSeparatorsSideBySide(ToolbarOrder(*window)));
    SaveScreen(*window, "archive/offline");
    window->DestroyWindow();
}

} // namespace
