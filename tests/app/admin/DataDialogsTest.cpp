// The data and administration windows on a started program, driven through the real dialogs, the file
// dialog seam and the message seam: backup and restore, report data out and in, users, the password,
// the settings and the report rights.
#include "tests/app/AppTestSupport.h"
#include "tests/app/mainwin/MainWindowTestSupport.h"

#include "admin/DataExport.h"
#include "admin/DataFile.h"
#include "admin/PasswordChange.h"
#include "app/admin/AdminWindows.h"
#include "app/admin/CDlgDataFile.h"
#include "app/admin/CDlgImportReport.h"
#include "app/admin/CDlgReportExport.h"
#include "app/admin/CDlgReportRight.h"
#include "app/admin/CDlgSystemSettings.h"
#include "app/admin/CDlgUserManage.h"
#include "app/admin/DataDialogTemplates.h"
#include "app/commands/CommandIds.h"
#include "app/org/CDlgMenu.h"
#include "platform/ui/FileDialog.h"
#include "tests/app/StallCheck.h"
#include "tests/app/work/LongWorkRoadSupport.h"

#include <QCheckBox>
#include <QRadioButton>
#include <QTimer>
#include <QTreeWidgetItemIterator>

#include <thread>

namespace {

void Shot(QWidget& widget, const std::string& name) {
    SaveScreen(widget, "admin/" + name);
}

// The program's database behind a slow door: each statement opened waits first, as on a database of tens of
// thousands of rows on a busy machine.
class SlowDoor : public CDataAccess {
public:
    SlowDoor(CDataAccess& inner, std::chrono::milliseconds delay) : m_inner(inner), m_delay(delay) {}

protected:
    [[nodiscard]] bool DoOpenRecordset(std::string sql, ado::RecordsetPtr rs) override {
        std::this_thread::sleep_for(m_delay);
        return Passed(m_inner.OpenRecordset(std::move(sql), std::move(rs)));
    }
    [[nodiscard]] bool DoExecute(std::string sql) override { return Passed(m_inner.Execute(std::move(sql))); }
    [[nodiscard]] bool DoExecuteBatch(const std::vector<std::string>& statements) override {
        return Passed(m_inner.ExecuteBatch(statements));
    }

public:
    std::string QueryValue(std::string sql) override { return m_inner.QueryValue(std::move(sql)); }

private:
    bool Passed(bool ok) {
        m_strError = m_inner.m_strError;
        return ok;
    }

    CDataAccess& m_inner;
    std::chrono::milliseconds m_delay;
};

class DataDialogs : public MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        m_folders.emplace(P("runtime"), P("cache"));
        // The staged system database: the built-in templates are in AT01.
        std::filesystem::copy_file(std::string(VELM_PROGRAM_DIR) + "/data/TORVANData.db",
                                   P("program/data/TORVANData.db"), std::filesystem::copy_options::overwrite_existing);
        Seed({Unit("r", "市纪委", "", 1), Unit("u1", "区局", "r", 1), Person("p1", "张三", "u1", 1),
              Person("p2", "李四", "u1", 2), "update AD01 set ZJ='正科级', SFZ='110101198001010011' where ID='p1'",
              "update AD01 set ZJ='科员' where ID='p2'",
              "insert into AD02 (WID,RID,WJM,NF,SBZT,LX) values ('w1','p1','记录',2020,0,3)"});
        ASSERT_TRUE(m_app->InitInstance());
        Frame()->showNormal();
        QApplication::processEvents();
    }
    void TearDown() override {
        MainWindowTest::TearDown();
        m_folders.reset();
    }

    // A lower office's report file made from its own database seeded with the statements.
    void MakeReportFile(const std::string& name, const std::vector<std::string>& statements) {
        CAdoDatabase lower;
        MakeDatabase(P("lower.db"));
        ASSERT_TRUE(Run(lower, P("lower.db"), statements));
        ASSERT_TRUE(admin::ConnectDataFile(lower, P("lower.db")));
        admin::DataFileWriter file(P(name));
        ASSERT_TRUE(file.Create());
        ASSERT_EQ(admin::ExportDataFile(lower, file, {}, nullptr, ""), "");
    }

    // Runs the command with the script inside its dialog.
    template <class D>
    void RunCommand(int id, std::function<void(D&)> script) {
        ui::DialogSeam seam;
        seam.QueueScript([&](ui::Dialog& d) { script(static_cast<D&>(d)); });
        ASSERT_TRUE(Frame()->Dispatcher().Execute(id)) << id;
        ASSERT_EQ(seam.Runs().size(), 1u);
    }
    std::string Query(const std::string& sql) { return m_app->m_adoDatabase.QueryValue(sql); }
    CDlgMenu& Tree() { return *TreePanel(); }
    static void ChooseFile(ui::FileDialogSeam& files, const std::string& path) {
        files.QueueAnswer(ui::FileChoice{path});
    }

    std::optional<TestPrivateFolders> m_folders;
};

TEST_F(DataDialogs, BackupThenRestoreThroughTheirDialogs) {
    ui::MessageBoxSeam boxes;
    ui::FileDialogSeam files;
    ChooseFile(files, P("saved"));
    RunCommand<CDlgBackup>(cmd::kDataBackup, [&](CDlgBackup& d) {
        EXPECT_FALSE(d.GetDlgItem(IDC_RUN)->isEnabled());
        d.OnCommand(IDC_BROWSE);
        EXPECT_EQ(d.GetDlgItemText(IDC_FILE_PATH), P("saved.bak")); // the extension appended
        // The 200 ms timer enables the action.
        EXPECT_TRUE(QTest::qWaitFor([&] { return d.GetDlgItem(IDC_RUN)->isEnabled(); }, 5000));
        Shot(d, "backup");
        d.OnCommand(IDC_RUN);
    });
    EXPECT_EQ(files.Requests().at(0).title, "请选择数据备份文件保存路径");
    EXPECT_TRUE(files.Requests().at(0).save);
    EXPECT_EQ(boxes.Last().text, "备份数据成功！");
    ASSERT_TRUE(std::filesystem::exists(P("saved.bak")));

    ASSERT_TRUE(m_app->m_adoDatabase.Execute("delete from AD01 where ID='p2'"));
    // No to the question: nothing happens and the dialog stays.
    boxes.QueueAnswer(ui::IDNO);
    ChooseFile(files, P("saved.bak"));
    RunCommand<CDlgRestore>(cmd::kDataRestore, [&](CDlgRestore& d) {
        d.OnCommand(IDC_BROWSE);
        d.OnCommand(IDC_RUN);
        EXPECT_TRUE(d.isVisible());
        EXPECT_EQ(Query("select count(*) from AD01 where ID='p2'"), "0");
        boxes.QueueAnswer(ui::IDYES);
        Shot(d, "restore");
        d.OnCommand(IDC_RUN);
    });
    EXPECT_FALSE(files.Requests().at(1).save);
    EXPECT_EQ(boxes.Last().text, "备份还原成功！");
    EXPECT_EQ(Query("select count(*) from AD01 where ID='p2'"), "1");
    EXPECT_NE(Tree().FindItemById("p2"), nullptr); // the tree was read again

    // A file that is no data file: the restore fails, changes nothing, and the dialog stays for another try.
    std::ofstream(P("notes.bak")) << "not a backup";
    ChooseFile(files, P("notes.bak"));
    RunCommand<CDlgRestore>(cmd::kDataRestore, [&](CDlgRestore& d) {
        d.OnCommand(IDC_BROWSE);
        boxes.QueueAnswer(ui::IDYES);
        d.OnCommand(IDC_RUN);
        EXPECT_TRUE(d.isVisible());
        d.EndDialog(ui::IDCANCEL);
    });
    EXPECT_EQ(boxes.Last().text,
              "备份还原失败！\r\n打开数据文件失败！\r\n错误原因：文件不是数据文件，或不是以本系统的密码加密的");
    EXPECT_EQ(Query("select count(*) from AD01"), "4");
}

// On a busy disk the backup's file (its empty image, then the enciphered file) is written behind the wait window.
TEST_F(DataDialogs, ABackupWritesItsFileWithTheWindowThreadFree) {
    ui::MessageBoxSeam boxes;
    ui::FileDialogSeam files;
    ChooseFile(files, P("slow"));
    longworktest::SlowDisk disk({admin::PrivateCopyFolder(), P("slow.bak")}, apptest::StallCheck::kHeavyStep);
    RunCommand<CDlgBackup>(cmd::kDataBackup, [&](CDlgBackup& d) {
        d.OnCommand(IDC_BROWSE);
        apptest::StallCheck stalls;
        d.OnCommand(IDC_RUN);
        EXPECT_TRUE(stalls.NoStall());
    });
    EXPECT_EQ(boxes.Last().text, "备份数据成功！");
    EXPECT_GE(disk.writes.load(), 2) << "the image and the enciphered file took their time";
    EXPECT_TRUE(std::filesystem::exists(P("slow.bak")));
}

TEST_F(DataDialogs, TheReportExportReadsTheOrganisationOnAWorker) {
    // Reading every unit and person of an organisation of tens of thousands takes long.
    CDataAccess* own = m_app->m_pDataAccess;
    longworktest::SlowDataAccess slow(*own, apptest::StallCheck::kHeavyStep, "from ad01 order by");
    m_app->m_pDataAccess = &slow;
    apptest::StallCheck stalls;
    RunCommand<CDlgReportExport>(cmd::kReportData, [&](CDlgReportExport& d) {
        d.m_pTree->expandAll();
        EXPECT_EQ(d.m_pTree->topLevelItemCount(), 1);
        d.EndDialog(ui::IDCANCEL);
    });
    EXPECT_TRUE(stalls.NoStall());
    m_app->m_pDataAccess = own;
}

// The choice tree of an organisation of tens of thousands of persons is made on the worker that reads it: the
// window thread only hands the finished items to the tree.
TEST_F(DataDialogs, TheReportExportMakesTheTreeOfAnOrganisationOffTheWindowThread) {
    constexpr int kPersons = 30000;
    std::vector<std::string> rows;
    rows.reserve(kPersons);
    for (int i = 0; i < kPersons; ++i) {
        rows.push_back(Person("q" + std::to_string(i), "人员" + std::to_string(i), "u1", i + 3));
    }
    ASSERT_TRUE(m_app->m_adoDatabase.ExecuteBatch(rows)) << m_app->m_adoDatabase.m_strError;
    int items = 0;
    {
        apptest::StallCheck stalls;
        RunCommand<CDlgReportExport>(cmd::kReportData, [&](CDlgReportExport& d) {
            for (QTreeWidgetItemIterator it(d.m_pTree); *it != nullptr; ++it) {
                ++items;
            }
            d.EndDialog(ui::IDCANCEL);
        });
        EXPECT_TRUE(stalls.NoStall());
    }
    EXPECT_EQ(items, kPersons + 4);
}

TEST_F(DataDialogs, ReportExportOfChosenPersonsCarriesTheirUnits) {
    ui::MessageBoxSeam boxes;
    ui::FileDialogSeam files;
    ChooseFile(files, P("report.VRX"));
    RunCommand<CDlgReportExport>(cmd::kReportData, [&](CDlgReportExport& d) {
        EXPECT_FALSE(d.m_pTree->isEnabled());
        d.GetDlgItemAs<QRadioButton>(IDC_MODE_CHOSEN)->click();
        EXPECT_TRUE(d.m_pTree->isEnabled());
        d.OnCommand(IDC_BROWSE);
        EXPECT_EQ(d.m_strPath, P("report.VRX"));
        // Nothing checked: refused before anything is written.
        d.OnCommand(IDC_RUN);
        EXPECT_EQ(boxes.Last().text, "至少要选择一个人员才能进行上报数据操作！");
        EXPECT_FALSE(std::filesystem::exists(P("report.VRX")));
        // "选中副科以上" checks 张三 (正科级) and his units, not 李四 (科员).
        d.OnCommand(IDC_SELECT_ABOVE_DEPUTY);
        d.m_pTree->expandAll();
        Shot(d, "report_export");
        // No to the question: nothing written.
        boxes.QueueAnswer(ui::IDNO);
        d.OnCommand(IDC_RUN);
        EXPECT_EQ(boxes.Last().text, "确认本次共上报 1 人吗 ？");
        EXPECT_FALSE(std::filesystem::exists(P("report.VRX")));
        boxes.QueueAnswer(ui::IDYES);
        d.OnCommand(IDC_RUN);
    });
    EXPECT_EQ(boxes.Last().text, "上报数据生成成功！");
    admin::DataFileReader reader;
    ASSERT_TRUE(reader.Open(P("report.VRX"), false)) << reader.GetError();
    EXPECT_EQ(reader.Database().QueryValue("select count(*) from AD01 where ID in ('r','u1','p1')"), "3");
    EXPECT_EQ(reader.Database().QueryValue("select count(*) from AD01"), "3");
    EXPECT_EQ(reader.Database().QueryValue("select count(*) from AD02"), "1");
}

TEST_F(DataDialogs, ImportReportFindsTheEarlierReceivingUnitAndRefusesOneInsideTheFile) {
    // A lower office's file whose root "u1" came here before under "r".
    ASSERT_NO_FATAL_FAILURE(MakeReportFile(
        "lower.vrx", {Unit("u1", "区局", "", 1), Person("p3", "王五", "u1", 1),
                      "insert into AD02 (WID,RID,WJM,NF,SBZT,LX) values ('w3','p3','新记录',2021,0,3)"}));
    std::ofstream(P("broken.vrx")) << "broken";

    ui::MessageBoxSeam boxes;
    ui::FileDialogSeam files;
    ChooseFile(files, P("broken.vrx"));
    ChooseFile(files, P("lower.vrx"));
    RunCommand<CDlgImportReport>(cmd::kImportReportData, [&](CDlgImportReport& d) {
        d.OnCommand(IDC_BROWSE);
        EXPECT_EQ(boxes.Last().text, "导入上报文件读取库失败！");
        EXPECT_EQ(d.m_pFileTree->topLevelItemCount(), 0);
        d.OnCommand(IDC_BROWSE);
        EXPECT_EQ(d.m_pFileTree->topLevelItemCount(), 1);
        EXPECT_EQ(d.ReceivingPath(), "/市纪委");
        EXPECT_EQ(d.GetDlgItemText(IDC_HINT), "提示：智能找到接收单位 - /市纪委");
        Shot(d, "import_report");
        // The file's own root as the receiving unit is refused.
        d.SelectReceivingUnit("u1");
        d.OnCommand(IDC_RUN);
        EXPECT_EQ(boxes.Last().text, "不能选择目标单位: /市纪委/区局，请选择父一级单位重试！");
        // Without a receiving unit the question names the tree's root, as its button does.
        d.SelectReceivingUnit("");
        boxes.QueueAnswer(ui::IDNO);
        d.OnCommand(IDC_RUN);
        EXPECT_EQ(boxes.Last().text, "确认是否导入到\"根目录\"吗？");
        d.SelectReceivingUnit("r");
        boxes.QueueAnswer(ui::IDYES);
        d.OnCommand(IDC_RUN);
    });
    EXPECT_FALSE(files.Requests().at(0).save); // chosen with the open form of the file dialog
    EXPECT_EQ(boxes.Shown()[boxes.Shown().size() - 2].text, "确认是否导入到\"/市纪委\"吗？");
    EXPECT_EQ(boxes.Last().text, "导入上报数据成功！");
    EXPECT_EQ(Query("select PID from AD01 where ID='u1'"), "r");
    EXPECT_EQ(Query("select count(*) from AD02 where WID='w3' and SBZT=2"), "1");
    EXPECT_NE(Tree().FindItemById("p3"), nullptr);
}

// The hint names the unit it found: the top of the tree by the name the clerk knows, and a unit that is gone is not
// shown as the root.
TEST_F(DataDialogs, TheReportHintNamesTheRootAndTellsOfAReceivingUnitThatIsGone) {
    ASSERT_NO_FATAL_FAILURE(MakeReportFile("top.vrx", {Unit("t1", "上级局", "", 1)}));
    std::filesystem::remove(P("lower.db"));
    ASSERT_NO_FATAL_FAILURE(MakeReportFile("gone.vrx", {Unit("g1", "下级局", "", 1)}));
    ASSERT_TRUE(m_app->m_adoDatabase.Execute("insert into AD01 (ID,MC,PID,LX,XH) values ('t1','上级局','',0,9)"));
    ASSERT_TRUE(
        m_app->m_adoDatabase.Execute("insert into AD01 (ID,MC,PID,LX,XH) values ('g1','下级局','nowhere',0,9)"));
    ui::MessageBoxSeam boxes;
    ui::FileDialogSeam files;
    ChooseFile(files, P("top.vrx"));
    ChooseFile(files, P("gone.vrx"));
    RunCommand<CDlgImportReport>(cmd::kImportReportData, [&](CDlgImportReport& d) {
        d.OnCommand(IDC_BROWSE);
        EXPECT_EQ(d.GetDlgItemText(IDC_HINT), "提示：智能找到接收单位 - 根目录");
        d.OnCommand(IDC_BROWSE);
        EXPECT_EQ(d.GetDlgItemText(IDC_HINT), "提示：上次的接收单位已不存在，请选择接收单位！");
        Shot(d, "import_report_unit_gone");
        d.EndDialog(ui::IDCANCEL);
    });
}

// Every reading and durable write of the users' rows goes behind the window: on a busy disk or through the data
// service each may take a while.
TEST_F(DataDialogs, UserCommandsOnASlowDiskRunBehindTheWindow) {
    CDataAccess* own = m_app->m_pDataAccess;
    longworktest::SlowDataAccess slow(*own, apptest::StallCheck::kHeavyStep, "as01");
    m_app->m_pDataAccess = &slow;
    ui::MessageBoxSeam boxes;
    ui::DialogSeam seam;
    apptest::StallCheck stalls;
    seam.QueueScript([&](ui::Dialog& dialog) {
        auto& list = static_cast<CDlgUserManage&>(dialog);
        list.OnCommand(IDC_USER_NEW);
        ASSERT_EQ(list.m_list.GetItemCount(), 1);
        list.OnCommand(IDC_USER_MODIFY);
        boxes.QueueAnswer(ui::IDYES);
        list.OnCommand(IDC_USER_DELETE);
        EXPECT_EQ(list.m_list.GetItemCount(), 0);
        list.EndDialog(ui::IDCANCEL);
    });
    seam.QueueScript([&](ui::Dialog& dialog) {
        dialog.SetDlgItemText(IDC_USER_NAME, "li");
        dialog.SetDlgItemText(IDC_USER_PASSWORD, "secret");
        dialog.SetDlgItemText(IDC_USER_FULL_NAME, "李四");
        dialog.OnCommand(ui::IDOK);
    });
    seam.QueueScript([&](ui::Dialog& dialog) {
        EXPECT_EQ(dialog.GetDlgItemText(IDC_USER_FULL_NAME), "李四");
        dialog.SetDlgItemText(IDC_USER_FULL_NAME, "李四光");
        dialog.OnCommand(ui::IDOK);
    });
    ASSERT_TRUE(Frame()->Dispatcher().Execute(cmd::kUserManage));
    EXPECT_TRUE(stalls.NoStall());
    m_app->m_pDataAccess = own;
    EXPECT_EQ(seam.Runs().size(), 3u);
    EXPECT_EQ(Query("select count(*) from as01 where yhm='li'"), "0");
}

TEST_F(DataDialogs, UsersAreCreatedChangedAndDeletedWithoutShowingPasswords) {
    ui::MessageBoxSeam boxes;
    ui::DialogSeam seam;
    seam.QueueScript([&](ui::Dialog& dialog) {
        auto& list = static_cast<CDlgUserManage&>(dialog);
        EXPECT_EQ(list.m_list.GetItemCount(), 0);
        list.OnCommand(IDC_USER_NEW); // the editor's script below runs
        ASSERT_EQ(list.m_list.GetItemCount(), 1);
        EXPECT_EQ(list.m_list.GetCellText(0, 2), "zhang");
        EXPECT_EQ(list.m_list.GetCellText(0, 4), "编辑档案");
        Shot(list, "users");
        list.OnCommand(IDC_USER_MODIFY);
        boxes.QueueAnswer(ui::IDYES);
        list.OnCommand(IDC_USER_DELETE);
        EXPECT_EQ(list.m_list.GetItemCount(), 0);
        list.EndDialog(ui::IDCANCEL);
    });
    seam.QueueScript([&](ui::Dialog& dialog) {
        auto& edit = static_cast<CDlgUserEdit&>(dialog);
        EXPECT_EQ(edit.m_strCaption, "新建用户");
        EXPECT_FALSE(edit.m_listTemplates.isEnabled());
        edit.SetDlgItemText(IDC_USER_NAME, "zhang");
        edit.OnCommand(ui::IDOK);
        EXPECT_EQ(boxes.Last().text, "用户名或密码不能为空！");
        edit.SetDlgItemText(IDC_USER_PASSWORD, "secret");
        edit.SetDlgItemText(IDC_USER_FULL_NAME, "张😀");
        edit.OnCommand(ui::IDOK);
        EXPECT_EQ(boxes.Last().text, "用户全名中的第2个字“😀”（U+1F600）无法保存，请修改！");
        EXPECT_TRUE(edit.isVisible());
        edit.SetDlgItemText(IDC_USER_FULL_NAME, "张三");
        edit.GetDlgItemAs<QCheckBox>(IDC_EDIT_ARCHIVES)->click();
        EXPECT_TRUE(edit.m_listTemplates.isEnabled());
        Shot(edit, "user_edit");
        edit.OnCommand(ui::IDOK);
    });
    seam.QueueScript([&](ui::Dialog& dialog) {
        auto& edit = static_cast<CDlgUserEdit&>(dialog);
        EXPECT_EQ(edit.m_strCaption, "修改用户资料");
        EXPECT_EQ(edit.GetDlgItemText(IDC_USER_NAME), "zhang");
        EXPECT_EQ(edit.GetDlgItemText(IDC_USER_PASSWORD), ""); // never read back
        EXPECT_EQ(edit.GetDlgItemText(IDC_USER_FULL_NAME), "张三");
        edit.OnCommand(ui::IDOK); // an empty password keeps the stored one
    });
    ASSERT_TRUE(Frame()->Dispatcher().Execute(cmd::kUserManage));
    EXPECT_EQ(boxes.Shown()[boxes.Shown().size() - 1].text, "确认是否删除 \"zhang\"？");
    EXPECT_EQ(Query("select count(*) from as01 where yhm='zhang'"), "0");
    EXPECT_EQ(seam.Runs().size(), 3u);
}

TEST_F(DataDialogs, PasswordSettingsAndReportRights) {
    ui::MessageBoxSeam boxes;
    {
        ui::DialogSeam seam;
        seam.QueueScript([&](ui::Dialog& d) {
            EXPECT_EQ(d.GetDlgItemText(IDC_USER_NAME), "admin");
            d.SetDlgItemText(IDC_OLD_PASSWORD, "1");
            d.SetDlgItemText(IDC_NEW_PASSWORD, "new-one");
            d.SetDlgItemText(IDC_CONFIRM_PASSWORD, "new-one");
            Shot(d, "change_password");
            d.OnCommand(ui::IDOK);
        });
        EXPECT_EQ(admin::RunChangePassword(*m_app), ui::IDOK);
    }
    EXPECT_EQ(Query("select yhmm from as01 where yhm='admin'"), Cipher("new-one"));
    {
        ui::DialogSeam seam;
        seam.QueueScript([&](ui::Dialog& d) {
            EXPECT_TRUE(d.GetDlgItemAs<QCheckBox>(IDC_SHOW_BASIC)->isChecked());
            d.GetDlgItemAs<QCheckBox>(IDC_SHOW_BASIC)->setChecked(false);
            d.GetDlgItemAs<QCheckBox>(IDC_SHOW_PENALTIES)->setChecked(false);
            Shot(d, "system_settings");
            d.OnCommand(ui::IDOK);
        });
        EXPECT_EQ(admin::RunSystemSettings(*m_app), ui::IDOK);
    }
    EXPECT_EQ(m_app->m_tagXTSZ.iJMXS, 2);
    EXPECT_EQ(m_services->settings.GetProfileInt("Settings", "m_tagXTSZ.iJMXS", 7), 2);
    {
        m_app->m_curArchive.m_strBZ = "旧备注";
        m_app->m_bArchiveModified = 0;
        ui::DialogSeam seam;
        seam.QueueScript([&](ui::Dialog& d) { d.OnCommand(ui::IDCANCEL); });
        seam.QueueScript([&](ui::Dialog& d) {
            EXPECT_EQ(d.GetDlgItemText(IDC_REMARK), "旧备注");
            Shot(d, "archive_remark");
            d.OnCommand(IDC_SAVE_REMARK);
        });
        admin::RunArchiveRemark(*m_app, nullptr);
        EXPECT_EQ(m_app->m_bArchiveModified, 0);
        admin::RunArchiveRemark(*m_app, nullptr);
        EXPECT_EQ(m_app->m_bArchiveModified, 1); // an unchanged remark still marks the archive changed
    }
    // The report rights are offered in network mode; the dialog is the same.
    ui::DialogSeam seam;
    seam.QueueScript([&](ui::Dialog& dialog) {
        auto& d = static_cast<CDlgReportRight&>(dialog);
        ASSERT_GT(d.m_list.GetItemCount(), 1);
        EXPECT_TRUE(d.m_list.GetCheck(0));
        d.m_list.SetCheck(1, false);
        Shot(d, "report_rights");
        d.OnCommand(ui::IDOK);
    });
    CDlgReportRight rights(*m_app);
    EXPECT_EQ(rights.DoModal(), ui::IDOK);
    EXPECT_EQ(Query("select count(*) from at01 where qx=1"), "1");
}

} // namespace

// A step that fails after the file was begun (a table the copy cannot read) is told with its cause; no success
// is claimed and nothing is left where the file was to go.
TEST_F(DataDialogs, ABackupOrReportWhoseCopyFailsClaimsNoSuccessAndLeavesNoFile) {
    ASSERT_TRUE(m_app->m_adoDatabase.Execute("drop table AD03"));
    ui::MessageBoxSeam boxes;
    ui::FileDialogSeam files;
    ChooseFile(files, P("failed"));
    RunCommand<CDlgBackup>(cmd::kDataBackup, [&](CDlgBackup& d) {
        d.OnCommand(IDC_BROWSE);
        d.OnCommand(IDC_RUN);
    });
    EXPECT_EQ(boxes.Last().text.rfind("备份数据失败！\r\n", 0), 0u) << boxes.Last().text;
    EXPECT_FALSE(std::filesystem::exists(P("failed.bak")));

    ChooseFile(files, P("failed.vrx"));
    RunCommand<CDlgReportExport>(cmd::kReportData, [&](CDlgReportExport& d) {
        d.OnCommand(IDC_BROWSE);
        d.OnCommand(IDC_RUN);
        EXPECT_TRUE(d.isVisible()) << "the dialog stays for another try";
        d.EndDialog(ui::IDCANCEL);
    });
    EXPECT_EQ(boxes.Last().text.rfind("上报数据生成失败！\r\n", 0), 0u) << boxes.Last().text;
    EXPECT_FALSE(std::filesystem::exists(P("failed.vrx")));
    for (const auto& box : boxes.Shown()) {
        EXPECT_EQ(box.text.find("成功"), std::string::npos) << box.text;
    }
}

// A backup whose folder does not exist names the folder it could not write and claims nothing.
TEST_F(DataDialogs, ABackupIntoAMissingFolderNamesItAndClaimsNoSuccess) {
    ui::MessageBoxSeam boxes;
    ui::FileDialogSeam files;
    ChooseFile(files, P("no/such/folder/saved"));
    RunCommand<CDlgBackup>(cmd::kDataBackup, [&](CDlgBackup& d) {
        d.OnCommand(IDC_BROWSE);
        d.OnCommand(IDC_RUN);
        if (d.isVisible()) {
            d.EndDialog(ui::IDCANCEL);
        }
    });
    EXPECT_EQ(boxes.Last().text.rfind("备份数据失败！\r\n", 0), 0u) << boxes.Last().text;
    EXPECT_NE(boxes.Last().text.find(P("no/such/folder")), std::string::npos) << boxes.Last().text;
    EXPECT_FALSE(std::filesystem::exists(P("no/such/folder/saved.bak")));
}

// Each reading of a report file deciphers and checks all of it: seconds for a large file. Choosing one and
// checking the receiving unit against it keep the window thread alive.
TEST_F(DataDialogs, ReadingALargeReportFileLeavesTheWindowThreadAlive) {
    ASSERT_NO_FATAL_FAILURE(MakeReportFile("large.vrx", {Unit("u7", "远区局", "", 1), Person("p7", "赵六", "u7", 1)}));
    // Longer than the watchdog allows, as for a file of some hundred megabytes.
    const auto slowly = [] { std::this_thread::sleep_for(2 * apptest::StallCheck::kLimit); };

    ui::MessageBoxSeam boxes;
    ui::FileDialogSeam files;
    ChooseFile(files, P("large.vrx"));
    RunCommand<CDlgImportReport>(cmd::kImportReportData, [&](CDlgImportReport& d) {
        d.m_readNodes = [&](const std::string& path, std::vector<std::unique_ptr<OrgNode>>& nodes, std::string& text) {
            slowly();
            return admin::ReadReportFileNodes(path, nodes, text);
        };
        d.m_countIds = [&](const std::string& path, const std::vector<std::string>& ids) {
            slowly();
            return admin::CountFileIds(path, ids);
        };
        apptest::StallCheck stalls;
        d.OnCommand(IDC_BROWSE);
        d.SelectReceivingUnit("u1");
        // The dialog's own timer, which enables 导入 once a file is shown, must not undo the runner's guard.
        bool runEnabledWhileReading = false;
        QTimer look;
        QObject::connect(&look, &QTimer::timeout, [&] { runEnabledWhileReading |= d.m_btnRun.isEnabled(); });
        look.start(CDlgImportReport::kTimerPeriodMs / 4);
        boxes.QueueAnswer(ui::IDNO);
        d.OnCommand(IDC_RUN);
        look.stop();
        EXPECT_TRUE(stalls.NoStall());
        EXPECT_FALSE(runEnabledWhileReading);
        EXPECT_EQ(d.m_pFileTree->topLevelItemCount(), 1);
        EXPECT_TRUE(d.m_btnBrowse.isEnabled()) << "the reading gives its controls back";
    });
    EXPECT_EQ(boxes.Last().text, "确认是否导入到\"/市纪委/区局\"吗？");
    EXPECT_EQ(Query("select count(*) from AD01 where ID='u7'"), "0");
}

// The receiving units are found among every row of AD01: on an organisation's database the dialog opens with
// the window thread alive.
TEST_F(DataDialogs, TheImportDialogFindsItsUnitsWithTheWindowThreadAlive) {
    SlowDoor door(m_app->m_adoDatabase, 2 * apptest::StallCheck::kLimit);
    m_app->m_pDataAccess = &door;
    int units = -1;
    {
        apptest::StallCheck stalls;
        RunCommand<CDlgImportReport>(cmd::kImportReportData, [&](CDlgImportReport& d) {
            units = 0;
            for (QTreeWidgetItemIterator it(d.m_pUnitTree); *it != nullptr; ++it) {
                ++units;
            }
            d.OnCommand(ui::IDCANCEL);
        });
        EXPECT_TRUE(stalls.NoStall());
    }
    m_app->m_pDataAccess = &m_app->m_adoDatabase;
    EXPECT_EQ(units, 2) << "市纪委 and 区局";
}

// An import whose rows cannot be stored (the receiving database lacks a table) leaves the database as it was.
TEST_F(DataDialogs, AReportImportThatFailsChangesNothingAndClaimsNoSuccess) {
    ASSERT_NO_FATAL_FAILURE(MakeReportFile("lower.vrx", {Unit("u9", "新区局", "", 1), Person("p9", "王五", "u9", 1)}));
    ASSERT_TRUE(m_app->m_adoDatabase.Execute("drop table AD03"));

    ui::MessageBoxSeam boxes;
    ui::FileDialogSeam files;
    ChooseFile(files, P("lower.vrx"));
    RunCommand<CDlgImportReport>(cmd::kImportReportData, [&](CDlgImportReport& d) {
        d.OnCommand(IDC_BROWSE);
        d.SelectReceivingUnit("r");
        boxes.QueueAnswer(ui::IDYES);
        d.OnCommand(IDC_RUN);
    });
    EXPECT_EQ(boxes.Last().text.rfind("导入上报数据失败！\r\n", 0), 0u) << boxes.Last().text;
    EXPECT_EQ(Query("select count(*) from AD01"), "4");
    EXPECT_EQ(Tree().FindItemById("p9"), nullptr);
}

// A wrong old password keeps the dialog and the stored password; the command then tells no success.
TEST_F(DataDialogs, APasswordChangeThatIsRefusedTellsNoSuccess) {
    const std::string stored = Query("select yhmm from as01 where yhm='admin'");
    ui::MessageBoxSeam boxes;
    ui::DialogSeam seam;
    seam.QueueScript([&](ui::Dialog& d) {
        d.SetDlgItemText(IDC_OLD_PASSWORD, "wrong");
        d.SetDlgItemText(IDC_NEW_PASSWORD, "new-one");
        d.SetDlgItemText(IDC_CONFIRM_PASSWORD, "new-one");
        d.OnCommand(ui::IDOK);
        EXPECT_TRUE(d.isVisible());
        d.OnCommand(ui::IDCANCEL);
    });
    // The view tells "登录密码修改成功！" only for IDOK.
    EXPECT_EQ(admin::RunChangePassword(*m_app), ui::IDCANCEL);
    EXPECT_EQ(boxes.Last().text, admin::kOldPasswordWrong);
    EXPECT_EQ(Query("select yhmm from as01 where yhm='admin'"), stored);
    for (const auto& box : boxes.Shown()) {
        EXPECT_EQ(box.text.find("成功"), std::string::npos) << box.text;
    }
}

// Settings that cannot reach their file are told, the dialog stays and the program keeps the values it had.
TEST_F(DataDialogs, SettingsThatCannotBeWrittenKeepTheDialogAndTheOldValues) {
    const std::string file = m_services->settings.FilePath();
    std::filesystem::remove(file);
    std::filesystem::create_directories(file + "/in-the-way"); // a folder where the file must go
    const int before = m_app->m_tagXTSZ.iJMXS;
    ui::MessageBoxSeam boxes;
    ui::DialogSeam seam;
    seam.QueueScript([&](ui::Dialog& d) {
        d.GetDlgItemAs<QCheckBox>(IDC_SHOW_BASIC)->setChecked(!d.GetDlgItemAs<QCheckBox>(IDC_SHOW_BASIC)->isChecked());
        d.OnCommand(ui::IDOK);
        EXPECT_TRUE(d.isVisible());
        d.OnCommand(ui::IDCANCEL);
    });
    EXPECT_EQ(admin::RunSystemSettings(*m_app), ui::IDCANCEL);
    EXPECT_EQ(boxes.Last().text, std::string(CVELMApp::kSettingsNotWritten) + file);
    EXPECT_EQ(m_app->m_tagXTSZ.iJMXS, before);
    std::filesystem::remove_all(file);
}
