// The batch import of folders and documents dropped on the main window, and the offline archive of the
// selected person, opened again through the program's offline start.
#include "tests/app/AppTestSupport.h"
#include "tests/app/mainwin/MainWindowTestSupport.h"

#include "admin/DataFile.h"
#include "admin/UserLogin.h"
#include "app/archive/ArchiveFileTemplates.h"
#include "app/archive/ArchiveFileWindows.h"
#include "app/archive/CDlgAutoImport.h"
#include "app/archive/CDlgMakeOffline.h"
#include "app/org/CDlgMenu.h"
#include "app/shell/WindowServices.h"
#include "common/text/CFuncString.h"
#include "platform/ui/FileDialog.h"
#include "tests/app/StallCheck.h"
#include "tests/app/WindowServicesDouble.h"
#include "tests/app/work/LongWorkRoadSupport.h"

#include <QCheckBox>
#include <QLabel>

namespace {

void Shot(QWidget& widget, const std::string& name) {
    SaveScreen(widget, "admin/" + name);
}

// The fixture is a started main window over a small tree: unit r holding person p1, who already
// has one record. Dropped paths reach the real import through the runAutoImport hook.
class ArchiveFileDialogs : public MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        m_folders.emplace(P("runtime"), P("cache"));
        // Set before InitInstance, so that a drop on the frame runs the same RunAutoImport that
        // one test below calls directly.
        Dialogs().runAutoImport = [this](WindowServices& windows, bool folderMode,
                                         const std::vector<std::string>& paths) {
            RunAutoImport(*m_app, windows, folderMode, paths);
        };
        // The one seeded record is why later counts for p1 start from 1: one imported document
        // gives 2, two give 3.
        Seed({Unit("r", "市纪委", "", 1), Person("p1", "张三", "r", 1),
              "insert into AD02 (WID,RID,WJM,NF,LX,SJ) values ('w1','p1','记录',2020,3,x'00ff')"});
        ASSERT_TRUE(m_app->InitInstance());
        Frame()->showNormal();
        QApplication::processEvents();
    }
    // The base is torn down first, and the private folders are released only after it.
    void TearDown() override {
        MainWindowTest::TearDown();
        m_folders.reset();
    }
    // The text written names the file itself, so a stored document can be matched to its source by
    // its content.
    void Touch(const std::string& relative) {
        std::filesystem::create_directories(std::filesystem::path(P(relative)).parent_path());
        std::ofstream(P(relative)) << "document " << relative;
    }
    // Reads through m_adoDatabase and not through m_pDataAccess, which one of the tests replaces.
    std::string Query(const std::string& sql) { return m_app->m_adoDatabase.QueryValue(sql); }
    CDlgMenu& Tree() { return *TreePanel(); }

    std::optional<TestPrivateFolders> m_folders;
};

TEST_F(ArchiveFileDialogs, DroppedFolderBecomesUnitsPersonsAndRecordsUnderTheSelectedUnit) {
    Touch("drop/科室A/王五/述职.docx");
    Touch("drop/科室A/王五/审计.PDF");
    // Of the three files only two are counted below: the picture is left out, while the upper-case
    // .PDF is accepted.
    Touch("drop/科室A/王五/照片.jpg");
    ui::MessageBoxSeam boxes;
    ui::DialogSeam seam;
    // A person selected: refused, the button enabled again.
    Tree().SelectNodeById("p1");
    // The script is queued before the drop because the dialog runs inside OnDropFiles, which
    // returns only when the dialog has ended.
    seam.QueueScript([&](ui::Dialog& dialog) {
        auto& d = static_cast<CDlgAutoImport&>(dialog);
        d.OnCommand(IDC_START_IMPORT);
        EXPECT_EQ(boxes.Last().text, "当前选中的是人员 '市纪委/张三'，请重新选择一个单位/部门！");
        EXPECT_TRUE(d.GetDlgItem(IDC_START_IMPORT)->isEnabled());
        // The refusal leaves the dialog open, so the script has to close it.
        d.EndDialog(ui::IDCANCEL);
    });
    Frame()->OnDropFiles({P("drop/科室A")});

    Tree().SelectNodeById("r");
    seam.QueueScript([&](ui::Dialog& dialog) {
        auto& d = static_cast<CDlgAutoImport&>(dialog);
        EXPECT_EQ(d.GetDlgItemText(IDC_SELECTED_PATH), "市纪委");
        EXPECT_EQ(d.GetDlgItemText(IDC_UNIT_COUNT), "1");
        EXPECT_EQ(d.GetDlgItemText(IDC_PERSON_COUNT), "1");
        EXPECT_EQ(d.GetDlgItemText(IDC_FILE_COUNT), "2");
        Shot(d, "auto_import");
        // The answer has to be waiting before the command, as the confirmation is asked while the
        // command runs.
        boxes.QueueAnswer(ui::IDYES);
        d.OnCommand(IDC_START_IMPORT);
    });
    Frame()->OnDropFiles({P("drop/科室A")});
    // Two boxes were shown in this run, the question and then the result, so the question is the
    // last but one.
    EXPECT_EQ(boxes.Shown()[boxes.Shown().size() - 2].text, "确认在 '市纪委' 下面导入电子档案吗？");
    EXPECT_EQ(boxes.Last().text, "自动批量导入文件成功！\r\n导入档案 2 份，新增单位 1 个、人员 1 人");
    const std::string unit = Query("select ID from AD01 where MC='科室A'");
    EXPECT_EQ(Query("select PID from AD01 where MC='科室A'"), "r");
    EXPECT_EQ(Query("select PID from AD01 where MC='王五'"), unit);
    const std::string person = Query("select ID from AD01 where MC='王五'");
    EXPECT_EQ(Query("select count(*) from AD02 where RID='" + person + "'"), "2");
    // The .PDF in capitals is stored as kind 4, so the extension is matched whatever its case.
    EXPECT_EQ(Query("select LX from AD02 where WJM='审计'"), "4");
    EXPECT_EQ(Query("select cast(SJ as text) from AD02 where WJM='述职'"), "document drop/科室A/王五/述职.docx");
    // Stored as the archive window stores a document: dated today, its texts empty rather than missing.
    const std::string today = CFuncString::GetCurrentTimeString(false);
    // The fields are joined by slashes: today, its year, admin, four empty texts, then three zeros
    // run together. A missing text would show as a dash, because coalesce replaces it; a null in a
    // field without coalesce would make the whole value null and fail the comparison as well.
    EXPECT_EQ(Query("select ZZRQ||'/'||NF||'/'||LRR||'/'||coalesce(TID,'-')||'/'||coalesce(TCRC,'-')||'/'||"
                    "coalesce(BJXX,'-')||'/'||coalesce(ZDJH,'-')||'/'||ZT||YJID||FS from AD02 where WJM='述职'"),
              today + "/" + today.substr(0, 4) + "/admin/////000");
    EXPECT_NE(Tree().FindItemById(person), nullptr);
    // The last node added is the selected one, in the panel and in the control alike.
    ASSERT_NE(Tree().GetSelectedNode(), nullptr);
    EXPECT_EQ(Tree().GetSelectedNode()->ID, person);
    // Selecting in the panel and selecting in the control are separate states, so both are
    // checked; a leftover selection of the unit would make this 2.
    EXPECT_EQ(Tree().Tree()->selectedItems().size(), 1);

    // Documents dropped alone become records of the selected person.
    Tree().SelectNodeById("p1");
    // A document and a folder are dropped together, yet the count is 1: the folder is passed over
    // and only the document goes to the person.
    seam.QueueScript([&](ui::Dialog& dialog) {
        EXPECT_EQ(dialog.GetDlgItemText(IDC_FILE_COUNT), "1");
        boxes.QueueAnswer(ui::IDYES);
        dialog.OnCommand(IDC_START_IMPORT);
    });
    Frame()->OnDropFiles({P("drop/科室A/王五/述职.docx"), P("drop/科室A")});
    // The seeded record and the one just dropped.
    EXPECT_EQ(Query("select count(*) from AD02 where RID='p1'"), "2");
}

// Each document goes to the store whole, and the store's commit waits for the disk: on a worker.
TEST_F(ArchiveFileDialogs, DroppedDocumentsAreStoredOnAWorker) {
    Touch("drop/述职.docx");
    Touch("drop/审计.pdf");
    CDataAccess* own = m_app->m_pDataAccess;
    // Wraps the real data access with no delay on statements; recordDelay then makes the storing
    // of each record a heavy step, long enough to be noticed if it ran on the window thread.
    longworktest::SlowDataAccess slow(*own, std::chrono::milliseconds(0), "no statement holds this");
    slow.recordDelay = apptest::StallCheck::kHeavyStep;
    m_app->m_pDataAccess = &slow;
    ui::MessageBoxSeam boxes;
    ui::DialogSeam seam;
    Tree().SelectNodeById("p1");
    seam.QueueScript([&](ui::Dialog& dialog) {
        boxes.QueueAnswer(ui::IDYES);
        dialog.OnCommand(IDC_START_IMPORT);
    });
    // Created right before the drop and asked right after it, so only the import is watched.
    apptest::StallCheck stalls;
    Frame()->OnDropFiles({P("drop/述职.docx"), P("drop/审计.pdf")});
    EXPECT_TRUE(stalls.NoStall());
    // Put back before the queries and before slow goes out of scope, or the application would be
    // left with a pointer to a destroyed object. Nothing between the swap and this line may return
    // early, which is why the checks there are EXPECT and not ASSERT.
    m_app->m_pDataAccess = own;
    EXPECT_EQ(boxes.Last().text, "自动批量导入文件成功！\r\n导入档案 2 份");
    EXPECT_EQ(Query("select count(*) from AD02 where RID='p1'"), "3");
}

// The import ends as every store does, with the main window evaluating the warnings again; a refused or
// unconfirmed import stores nothing and asks nothing.
TEST_F(ArchiveFileDialogs, AnImportEndsWithTheWarningsEvaluatedAgain) {
    Touch("drop/述职.docx");
    WindowServicesDouble windows;
    // The import finds the selected node through the services, so the double has to lend it the
    // real tree.
    windows.tree = TreePanel();
    ui::MessageBoxSeam boxes;
    ui::DialogSeam seam;
    struct Case {
        const char* selected;
        int answer;
        int evaluations;
        const char* records;
    };
    // The rows are, in order, a unit selected (refused, as loose documents need a person), a
    // person with the question answered no, and a person with it answered yes. The records add up
    // over the loop, so the case that stores has to be last: the count stays at 1 twice and then
    // becomes 2.
    for (const Case c : {Case{"r", ui::IDYES, 0, "1"}, Case{"p1", ui::IDNO, 0, "1"}, Case{"p1", ui::IDYES, 1, "2"}}) {
        SCOPED_TRACE(std::string(c.selected) + " " + std::to_string(c.answer));
        windows.warningEvaluations = 0;
        Tree().SelectNodeById(c.selected);
        seam.QueueScript([&](ui::Dialog& dialog) {
            boxes.QueueAnswer(c.answer);
            dialog.OnCommand(IDC_START_IMPORT);
            // An enabled button means that the import was refused or declined and the dialog is
            // still open; after a successful import the dialog has ended by itself.
            if (dialog.GetDlgItem(IDC_START_IMPORT)->isEnabled()) {
                dialog.EndDialog(ui::IDCANCEL);
            }
        });
        // Called directly and not through the frame, so that the request to evaluate the warnings
        // arrives at the double and can be counted.
        RunAutoImport(*m_app, windows, false, {P("drop/述职.docx")});
        EXPECT_EQ(windows.warningEvaluations, c.evaluations);
        EXPECT_EQ(Query("select count(*) from AD02 where RID='p1'"), c.records);
    }
}

TEST_F(ArchiveFileDialogs, NodesAddedOneAfterAnotherLeaveOnlyTheLastSelected) {
    QTreeWidgetItem* personItem = nullptr;
    {
        // Selection handling is off only while the nodes are added; it is on again at the end of
        // the block, before the selection is checked.
        const SelectionHandlingOff off(Tree());
        OrgNode unit;
        unit.ID = "n1";
        unit.PID = "r";
        unit.MC = "新科室";
        // The tree is given its own copy, so unit stays usable as the pattern for the person
        // below.
        QTreeWidgetItem* unitItem = Tree().AddNode(Tree().FindItemById("r"), std::make_unique<OrgNode>(unit));
        OrgNode person = unit;
        person.ID = "n2";
        person.PID = "n1";
        person.MC = "新人员";
        // This is what turns the copied unit into a person.
        person.LX = 1;
        personItem = Tree().AddNode(unitItem, std::make_unique<OrgNode>(person));
    }
    // The comparison is with the whole list, so the unit's item still being selected would fail
    // it.
    EXPECT_EQ(Tree().Tree()->selectedItems(), QList<QTreeWidgetItem*>{personItem});
}

TEST_F(ArchiveFileDialogs, OfflineArchiveOfThePersonOpensThroughTheOfflineStart) {
    ui::MessageBoxSeam boxes;
    ui::FileDialogSeam files;
    // One answer for each browse in the script, in this order: a name with .vdq in its middle, a
    // bare name in a folder ending in .vdq, and a bare name. The first is kept as it is, the other
    // two get .vdq added.
    files.QueueAnswer(ui::FileChoice{P("张三.vdq.old")});
    files.QueueAnswer(ui::FileChoice{P("存档.vdq/张三")});
    files.QueueAnswer(ui::FileChoice{P("张三")});
    Tree().SelectNodeById("p1");
    // Set before the dialog opens, because the dialog offers the login password as its first
    // value.
    m_app->m_strLoginPassword = "pw";
    ui::DialogSeam seam;
    seam.QueueScript([&](ui::Dialog& dialog) {
        auto& d = static_cast<CDlgMakeOffline&>(dialog);
        // The login password is offered; it is used once the box is ticked.
        EXPECT_EQ(d.GetDlgItemText(IDC_OFFLINE_FILE_PASSWORD), "pw");
        const QList<QLabel*> labels = d.findChildren<QLabel*>();
        EXPECT_TRUE(std::any_of(labels.begin(), labels.end(),
                                [](QLabel* l) { return l->text() == QStringLiteral("( 缺省为系统登录密码 )"); }));
        d.GetDlgItemAs<QCheckBox>(IDC_NEEDS_PASSWORD)->setChecked(true);
        d.OnCommand(IDC_OFFLINE_BROWSE);
        EXPECT_EQ(d.m_strPath, P("张三.vdq.old")) << "a name holding .vdq anywhere stays";
        // With the box ticked an empty password is refused and the dialog stays open, so the
        // script can go on with the same dialog.
        d.SetDlgItemText(IDC_OFFLINE_FILE_PASSWORD, "");
        d.OnCommand(IDC_GENERATE);
        EXPECT_EQ(boxes.Last().text, "请输入密码！");
        d.SetDlgItemText(IDC_OFFLINE_FILE_PASSWORD, "pw");
        d.OnCommand(IDC_OFFLINE_BROWSE);
        EXPECT_EQ(d.m_strPath, P("存档.vdq/张三.vdq")) << "a folder's .vdq is not the file's";
        d.OnCommand(IDC_OFFLINE_BROWSE);
        EXPECT_EQ(d.m_strPath, P("张三.vdq"));
        EXPECT_TRUE(d.m_bNeedsPassword); // kept through browsing
        EXPECT_EQ(d.GetDlgItemText(IDC_OFFLINE_FILE_PASSWORD), "pw");
        Shot(d, "make_offline");
        d.OnCommand(IDC_GENERATE);
    });
    EXPECT_EQ(RunMakeOffline(*m_app, *Frame()), ui::IDOK);
    EXPECT_EQ(boxes.Last().text, "离线电子档案生成成功！");

    // The file opens as the program opens an offline archive: its password is asked, the person shown.
    std::filesystem::create_directories(P("offline/program/data"));
    // The second application gets its own program, settings and temporary folders, apart from
    // those of m_app, and finds the offline file as its start argument.
    FakeStartupServices services(P("offline/program/"), P("offline/settings/VELM.conf"), P("offline/tmp/VELM/"));
    services.arguments = {P("张三.vdq")};
    std::string personName;
    bool passwordMatches = false;
    // The values are picked up while the archive window would be showing, with the offline
    // database open, and are checked only after InitInstance has returned.
    services.onArchiveWindow = [&](CVELMApp& app) {
        personName = app.GetCurrentPersonName();
        // A wrong password is tried too, so a check that accepted everything would not pass.
        passwordMatches = admin::IsOfflineFilePassword(app.m_adoDatabase, "pw") &&
                          !admin::IsOfflineFilePassword(app.m_adoDatabase, "1");
    };
    CVELMApp offline;
    offline.SetServices(&services);
    // False here does not mean failure: the archive window has run inside InitInstance and nothing
    // is left to do. StartFailed tells the two apart.
    EXPECT_FALSE(offline.InitInstance());
    EXPECT_FALSE(offline.StartFailed());
    EXPECT_EQ(services.offlinePasswordRuns, 1);
    EXPECT_EQ(services.archiveWindowRuns, 1);
    EXPECT_EQ(personName, "张三");
    EXPECT_TRUE(passwordMatches);
    offline.ExitInstance();
    offline.SetServices(nullptr);
}

// On a busy disk the offline archive's file (its empty image, then the enciphered file) is written behind the
// wait window.
TEST_F(ArchiveFileDialogs, AnOfflineArchiveWritesItsFileWithTheWindowThreadFree) {
    ui::MessageBoxSeam boxes;
    ui::FileDialogSeam files;
    files.QueueAnswer(ui::FileChoice{P("张三")});
    Tree().SelectNodeById("p1");
    // Slows writes to both places the file passes through, the private copy folder and the target,
    // by a heavy step each.
    longworktest::SlowDisk disk({admin::PrivateCopyFolder(), P("张三.vdq")}, apptest::StallCheck::kHeavyStep);
    ui::DialogSeam seam;
    seam.QueueScript([&](ui::Dialog& dialog) {
        auto& d = static_cast<CDlgMakeOffline&>(dialog);
        d.OnCommand(IDC_OFFLINE_BROWSE);
        // Started after the browse, so only the generating is watched.
        apptest::StallCheck stalls;
        d.OnCommand(IDC_GENERATE);
        EXPECT_TRUE(stalls.NoStall());
    });
    EXPECT_EQ(RunMakeOffline(*m_app, *Frame()), ui::IDOK);
    EXPECT_EQ(boxes.Last().text, "离线电子档案生成成功！");
    // Shows that the slow disk was really met; without it the stall check could pass because
    // nothing was slow.
    EXPECT_GE(disk.writes.load(), 2) << "the image and the enciphered file took their time";
}

} // namespace

// A copy that fails half-way is told with its cause, claims no success and leaves no file where it was to go.
TEST_F(ArchiveFileDialogs, AnOfflineArchiveWhoseCopyFailsLeavesNoFileAndClaimsNoSuccess) {
    // With a table gone from the source, the copy cannot be completed, which brings on the failure
    // under test.
    ASSERT_TRUE(m_app->m_adoDatabase.Execute("drop table AD03"));
    ui::MessageBoxSeam boxes;
    ui::FileDialogSeam files;
    files.QueueAnswer(ui::FileChoice{P("张三")});
    Tree().SelectNodeById("p1");
    ui::DialogSeam seam;
    seam.QueueScript([&](ui::Dialog& dialog) {
        auto& d = static_cast<CDlgMakeOffline&>(dialog);
        d.OnCommand(IDC_OFFLINE_BROWSE);
        d.OnCommand(IDC_GENERATE);
    });
    RunMakeOffline(*m_app, *Frame());
    // A match at position 0 checks the beginning only, as the cause that follows the line break is
    // not fixed.
    EXPECT_EQ(boxes.Last().text.rfind("离线电子档案生成失败！\r\n", 0), 0u) << boxes.Last().text;
    EXPECT_FALSE(std::filesystem::exists(P("张三.vdq")));
}
