// The warning dialogs, the import sheet and the data-maintenance commands.
#include "tests/app/org/OrgDialogsSupport.h"

#include "app/login/LoginCheck.h"
#include "app/login/LoginTemplates.h"
#include "app/org/CDlgAutoWarning.h"
#include "app/org/CDlgBatchAddPerson.h"
#include "app/org/CDlgImportResult.h"
#include "app/org/CDlgManualWarning.h"
#include "app/org/CDlgRunWarning.h"
#include "app/org/CDlgSelectUnit.h"
#include "app/org/PersonTemplates.h"
#include "app/org/SheetFiles.h"
#include "app/shell/StartupServices.h"
#include "org/warnings/AutoWarningRules.h"
#include "platform/office/XlsxReader.h"
#include "platform/sys/SettingsStore.h"
#include "tests/app/StallCheck.h"
#include "tests/app/work/LongWorkRoadSupport.h"
#include "tests/platform/office/TestWorkbook.h"

#include <QCheckBox>
#include <QClipboard>
#include <xlsxwriter.h>
#include <QComboBox>
#include <QFontMetrics>
#include <filesystem>
#include <fstream>

namespace {

std::string Fixture(const std::string& name) {
    return std::string(VELM_FIXTURES_DIR) + "/import/" + name;
}

// Answers the file dialogs of the import sheet with the paths given, in order.
struct Chooser {
    explicit Chooser(std::vector<std::string> paths) : m_paths(std::move(paths)) {
        // The bool is ignored: dialogs to open and to save draw from the same list, so the paths
        // must stand in the order in which the test reaches the dialogs. The function holds this
        // object's address until the destructor removes it.
        sheetfiles::SetChooser([this](QWidget*, bool) {
            // A dialog beyond the given paths gets an empty path.
            if (m_paths.empty()) {
                return std::string();
            }
            std::string path = m_paths.front();
            m_paths.erase(m_paths.begin());
            return path;
        });
    }
    ~Chooser() { sheetfiles::SetChooser({}); }
    std::vector<std::string> m_paths;
};

} // namespace

// The stored warning starts at level 0. Saving the changed rules rewrites it to 2, which the tree
// then counts as one orange. The later sections press the same save button, 1031, with no change,
// with a database that refuses the update, and with a settings file that cannot be written.
TEST_F(OrgDialogs, AutoWarningSettingsRewriteTheLevelsAndAreKept) {
    const std::string petition = warnings::kPetitionTemplate;
    Start({Unit("u1", "市纪委", "", 1), Person("p1", "张三", "u1", 1),
           "insert into AD02 (WID,WCRC,RID,TID,ZT,FS,LX) values ('w1','','p1','" + petition + "',0,4,0)"});
    Command(cmd::kWarningSettings, {[&](ui::Dialog& d) {
                EXPECT_EQ(d.GetDlgItemText(1148), "5");
                d.GetDlgItemAs<QCheckBox>(1149)->setChecked(true);
                // Text that is not a whole number brings a message and is put back to the value in
                // force, 2. The dialog stays open, so the next try can enter 3.
                d.SetDlgItemText(1150, "x3");
                Press(d, 1031); // not a whole number
                EXPECT_EQ(d.GetDlgItemText(1150), "2");
                d.SetDlgItemText(1150, "3");
                SaveScreen(d, "auto_warning_dialog");
                Press(d, 1031);
            }});
    EXPECT_EQ(m_messages.Shown().at(0).text, "请输入一个整数。");
    EXPECT_EQ(Value("select zt from ad02 where wid='w1'"), "2");
    EXPECT_EQ(m_app->m_tagYJCS.YJCS, 256);
    // The rules are held twice, in the application's memory and in the settings, and the two have
    // to agree after a save.
    EXPECT_EQ(m_app->m_tagYJCS.iQBCS, 3);
    EXPECT_EQ(m_app->GetProfileInt("Settings", "m_tagYJCS.iQBCS", 0), 3);
    EXPECT_EQ(m_app->GetProfileInt("Settings", "m_tagYJCS.YJCS", 0), 256);
    EXPECT_EQ(Tree()->m_nOrangeCount, 1); // evaluated again

    // Saving without a change runs no statement but keeps the settings all the same.
    RecordingDb recording(*m_app->m_pDataAccess);
    // The real pointer is kept because the recording object lives only in this test and has to be
    // taken out again before the next commands.
    CDataAccess* real = m_app->m_pDataAccess;
    m_app->m_pDataAccess = &recording;
    // The stored value is changed to 99 while the memory still holds 5. Finding 5 afterwards
    // proves that saving wrote the settings although no rule had changed.
    EXPECT_TRUE(m_app->WriteProfileInt("Settings", "m_tagYJCS.iGZLX", 99));
    Command(cmd::kWarningSettings, {[&](ui::Dialog& d) { Press(d, 1031); }});
    m_app->m_pDataAccess = real;
    EXPECT_TRUE(recording.batches.empty());
    EXPECT_EQ(m_app->GetProfileInt("Settings", "m_tagYJCS.iGZLX", 0), 5);

    // A batch that fails stores no setting and keeps the dialog open.
    EXPECT_TRUE(m_app->m_pDataAccess->Execute(
        "create trigger stop before update on AD02 begin select raise(abort,'不允许修改'); end"));
    // Ticking 1151 changes the rules, so the levels in AD02 are to be rewritten, and the trigger
    // aborts that update.
    Command(cmd::kWarningSettings, {[&](ui::Dialog& d) {
                d.GetDlgItemAs<QCheckBox>(1151)->setChecked(true);
                Press(d, 1031);
                EXPECT_TRUE(d.isVisible());
                Press(d, ui::IDCANCEL);
            }});
    EXPECT_NE(m_messages.Last().text.find("不允许修改"), std::string::npos) << m_messages.Last().text;
    // Neither copy of the rules may have moved: 256 is still the value of the first successful
    // save.
    EXPECT_EQ(m_app->m_tagYJCS.YJCS, 256);
    EXPECT_EQ(m_app->GetProfileInt("Settings", "m_tagYJCS.YJCS", 0), 256);

    // Rules that cannot be kept in the settings file change no level: the next start would not know them.
    EXPECT_TRUE(m_app->m_pDataAccess->Execute("drop trigger stop"));
    const std::string file = m_app->Services()->Settings().FilePath();
    // A folder with something in it takes the place of the file, so the settings can neither be
    // written at that path nor be renamed over it.
    std::filesystem::remove(file);
    std::filesystem::create_directories(file + "/in-the-way");
    Command(cmd::kWarningSettings, {[&](ui::Dialog& d) {
                d.GetDlgItemAs<QCheckBox>(1151)->setChecked(true);
                Press(d, 1031);
                EXPECT_TRUE(d.isVisible());
                Press(d, ui::IDCANCEL);
            }});
    std::filesystem::remove_all(file);
    EXPECT_EQ(m_messages.Last().text, std::string(CVELMApp::kSettingsNotWritten) + file);
    EXPECT_EQ(m_app->m_tagYJCS.YJCS, 256);
    // Still the level of the first save: when the rules cannot be kept, the warnings must not be
    // rewritten by them.
    EXPECT_EQ(Value("select zt from ad02 where wid='w1'"), "2");
}

TEST_F(OrgDialogs, RunWarningListsALevelAndLeadsToThePerson) {
    // 李四 has a warning of level 2 and 王五 one of level 3; 张三 has none and must not be listed.
    Start({Unit("u1", "市纪委", "", 1), Person("p1", "张三", "u1", 1), Person("p2", "李四", "u1", 2),
           Person("p3", "王五", "u1", 3), Warning("w1", "p2", 2, 0), Warning("w2", "p3", 3, 0)});
    Command(cmd::kRunWarning, {[&](ui::Dialog& d) {
                auto& run = static_cast<CDlgRunWarning&>(d);
                EXPECT_EQ(d.GetDlgItemAs<QComboBox>(1054)->currentIndex(), 0);
                EXPECT_EQ(run.m_list.GetItemCount(), 2);
                // Entry 0 listed the warnings of both persons; entry 2 leaves only the one of
                // level 2.
                d.GetDlgItemAs<QComboBox>(1054)->setCurrentIndex(2);
                ASSERT_EQ(run.m_list.GetItemCount(), 1);
                EXPECT_EQ(run.m_list.GetItemText(0, 1), "李四");
                EXPECT_EQ(run.m_list.GetItemImage(0), 9);
                SaveScreen(d, "run_warning_dialog");
                run.m_list.SelectRow(0);
                // No mouse is used here, so the clicked signal of the list is emitted by hand to
                // make the dialog take the row.
                emit run.m_list.clicked(run.m_list.RowIndex(0));
                Press(d, ui::IDOK);
            }});
    EXPECT_EQ(Tree()->GetSelectedNode()->ID, "p2");

    // The manual warning's stock reasons.
    ui::DialogSeam seam;
    seam.QueueScript([this](ui::Dialog& d) {
        auto& manual = static_cast<CDlgManualWarning&>(d);
        EXPECT_EQ(d.GetDlgItemText(1040), "旧原因");
        manual.m_list.SelectRow(3);
        emit manual.m_list.clicked(manual.m_list.RowIndex(3, 2));
        EXPECT_EQ(d.GetDlgItemText(1040), "出现违纪违规问题，被通报批评");
        // Four characters stand before the emoji, so it is reported as the 5th: the position
        // counts characters and not the 12 bytes before it. OK is refused, and the dialog stays
        // open for the corrected text.
        d.SetDlgItemText(1040, "通报批评😀");
        d.OnCommand(ui::IDOK);
        EXPECT_EQ(m_messages.Last().text, "预警原因中的第5个字“😀”（U+1F600）无法保存，请修改！");
        d.SetDlgItemText(1040, "出现违纪违规问题，被通报批评（已整改）");
        SaveScreen(d, "manual_warning_dialog");
        d.OnCommand(ui::IDOK);
    });
    EXPECT_EQ(RunManualWarning("旧原因"), "出现违纪违规问题，被通报批评（已整改）");
    seam.QueueAnswer(ui::IDCANCEL);
    // A cancelled dialog gives a result that tests false, so the caller can tell it from a reason
    // that was entered.
    EXPECT_FALSE(RunManualWarning("x"));
}

// A whole round: a workbook is loaded, a row pasted after it, the sheet imported, the refused rows
// saved, mended and imported again. Answers and scripts are queued before the button that needs
// them, because the dialogs they serve run while that button is being handled.
TEST_F(OrgDialogs, ImportSheetStoresRowsKeepsRefusedOnesAndSavesThem) {
    Start({Unit("u1", "市纪委", "", 1), Person("old", "甲", "u1", 1)});
    char pattern[] = "/tmp/velm-import-XXXXXX";
    // mkdtemp writes the final name of the folder into the array, which is why the pattern is not
    // a string constant.
    const std::string folder = mkdtemp(pattern);
    // The first path is the workbook the sheet opens, the second is where the result dialog saves
    // the refused rows.
    Chooser chooser({Fixture("persons_calc.xlsx"), folder + "/failed.xlsx"});
    Select("old"); // a person below the top: the rows go to its unit
    m_messages.QueueAnswer(ui::IDYES);
    Command(cmd::kBatchAddPersons, {[&](ui::Dialog& d) {
                auto& sheet = static_cast<CDlgBatchAddPerson&>(d);
                EXPECT_EQ(sheet.m_grid.Sheet()->Cell(1, 2), "姓名");
                // Every title shows whole on one line.
                const QFontMetrics metrics(sheet.m_grid.font());
                // Sheet columns count from 1 and the grid's from 0, so the title in column 1 is
                // measured against width 0.
                for (int column = 1; column <= 22; ++column) {
                    const QString title = QString::fromStdString(std::string(sheet.m_grid.Sheet()->Cell(1, column)));
                    EXPECT_GT(sheet.m_grid.columnWidth(column - 1), metrics.horizontalAdvance(title))
                        << title.toStdString();
                }
                Press(d, 1004);
                EXPECT_EQ(sheet.m_grid.Sheet()->Cell(3, 2), "张三");
                EXPECT_EQ(sheet.m_grid.Sheet()->Cell(3, 6), "1963-04-12");
                // The leading tab leaves the department empty, so 孙七 belongs to the last
                // department named above, 纪检二室.
                sheet.m_grid.PasteText("\t孙七\t\t女\r\n", 10, 1); // a pasted row after the file's
                SaveScreen(d, "import_sheet");
                m_dialogs.QueueScript([&](ui::Dialog& result) {
                    // The five rows are two for departments and three for persons; together with
                    // the two refused ones that makes seven.
                    EXPECT_EQ(result.GetDlgItemText(1142), "成功导入 5 行（新增部门 2 个，人员 3 人），2 行未导入");
                    auto& list = static_cast<CDlgImportResult&>(result).m_list;
                    EXPECT_EQ(list.GetItemText(0, 0), "5");
                    EXPECT_EQ(list.GetItemText(1, 2), "zhangsan 登录用户名已经存在！");
                    SaveScreen(result, "import_result");
                    // In the result dialog 1004 saves the refused rows, while in the sheet the
                    // same number opens a file.
                    Press(result, 1004);
                    Press(result, ui::IDCANCEL);
                });
                Press(d, ui::IDOK);
                EXPECT_TRUE(d.isVisible());
                // The stored rows have left the sheet. The titles and the two refused rows remain,
                // moved up to rows 2 and 3.
                EXPECT_EQ(sheet.m_grid.Sheet()->LastUsedRow(), 3);
                EXPECT_EQ(sheet.m_grid.Sheet()->Cell(3, 2), "王五");
                // The kept rows, mended and added again, go where they would have gone: below the same base,
                // in the department of their rows above.
                ASSERT_NE(Tree()->GetSelectedNode(), nullptr);
                // The selection is back on the base unit. With another node selected, the second
                // import would take that one as its base.
                EXPECT_EQ(Tree()->GetSelectedNode()->MC, "市纪委");
                // The department's own row is stored and gone from the sheet, so its name has to
                // stand in the first kept row; without it both persons would lose their
                // department.
                EXPECT_EQ(sheet.m_grid.Sheet()->Cell(2, 1), "纪检一室");
                // Row 2 was refused for its empty name and row 3 for a login name already in use,
                // which stands in column 21.
                sheet.m_grid.Sheet()->SetCell(2, 2, "钱八");
                sheet.m_grid.Sheet()->SetCell(3, 21, "wangwu");
                m_messages.QueueAnswer(ui::IDYES);
                m_dialogs.QueueScript([&](ui::Dialog& result) {
                    // No department is new this time: 纪检一室 is found below the base by its name and
                    // used again.
                    EXPECT_EQ(result.GetDlgItemText(1142), "成功导入 2 行（新增部门 0 个，人员 2 人），0 行未导入");
                    Press(result, ui::IDCANCEL);
                });
                Press(d, ui::IDOK);
            }});
    EXPECT_EQ(Value("select pid from ad01 where mc='钱八'"), Value("select id from ad01 where mc='纪检一室'"));
    EXPECT_EQ(Value("select pid from ad01 where mc='王五'"), Value("select id from ad01 where mc='纪检一室'"));
    EXPECT_EQ(m_messages.Shown().at(0).text, "确实要将保存吗？");
    EXPECT_EQ(Value("select pid from ad01 where mc='纪检一室'"), "u1");
    // 甲 holds place 1 in the unit, so the first new department gets 2.
    EXPECT_EQ(Value("select xh from ad01 where mc='纪检一室'"), "2");
    EXPECT_EQ(Value("select pid from ad01 where mc='孙七'"), Value("select id from ad01 where mc='纪检二室'"));
    EXPECT_EQ(ChildNames("u1"), (std::vector<std::string>{"甲", "纪检一室", "纪检二室"}));
    office::Workbook saved;
    ASSERT_TRUE(office::ReadXlsxFile(folder + "/failed.xlsx", saved).ok);
    // The reason is added as column 23, after the 22 columns of the sheet, and the department's
    // name is filled in here too.
    EXPECT_EQ(saved.At(1)->Cell(1, 23), "未导入原因");
    EXPECT_EQ(saved.At(1)->Cell(2, 23), "姓名不能为空！");
    EXPECT_EQ(saved.At(1)->Cell(2, 1), "纪检一室");
    std::filesystem::remove_all(folder);
}

TEST_F(OrgDialogs, ImportSheetRefusesAnUnreadableWorkbookAndClosesWhenAllIsStored) {
    Start({Unit("u1", "市纪委", "", 1)});
    char pattern[] = "/tmp/velm-import-XXXXXX";
    const std::string folder = mkdtemp(pattern);
    {
        std::ofstream bad(folder + "/bad.xlsx");
        bad << "not a workbook";
    }
    // Two cells far apart: a small file whose cells span a billion.
    lxw_workbook* far = workbook_new((folder + "/far.xlsx").c_str());
    lxw_worksheet* farSheet = workbook_add_worksheet(far, nullptr);
    worksheet_write_string(farSheet, 0, 0, "部门", nullptr);
    worksheet_write_string(farSheet, 0, 1, "姓名", nullptr);
    // Rows and columns count from 0 here, so the cells span 65536 by 16384, which is
    // 1,073,741,824, though only three are written. The sheet has to be refused by its range and
    // not by the size of the file.
    worksheet_write_string(farSheet, 65535, 16383, "b", nullptr);
    ASSERT_EQ(workbook_close(far), LXW_NO_ERROR);
    Chooser chooser({folder + "/bad.xlsx", folder + "/far.xlsx"});
    Select("u1");
    // One answer for each of the two refused workbooks, then the yes to the import.
    m_messages.QueueAnswer(ui::IDOK);
    m_messages.QueueAnswer(ui::IDOK);
    m_messages.QueueAnswer(ui::IDYES);
    Command(cmd::kBatchAddPersons, {[&](ui::Dialog& d) {
                auto& sheet = static_cast<CDlgBatchAddPerson&>(d);
                // Pasted before the two files are tried, so that a failed load can be seen to
                // leave the contents of the sheet alone.
                sheet.m_grid.PasteText("\t钱八\n", 2, 1);
                Press(d, 1004);
                Press(d, 1004);
                EXPECT_EQ(sheet.m_grid.Sheet()->Cell(2, 2), "钱八"); // unchanged
                // Every import ends with what was added and what was not.
                m_dialogs.QueueScript([](ui::Dialog& result) {
                    EXPECT_EQ(result.GetDlgItemText(1142), "成功导入 1 行（新增部门 0 个，人员 1 人），0 行未导入");
                    EXPECT_EQ(static_cast<CDlgImportResult&>(result).m_list.GetItemCount(), 0);
                    EXPECT_FALSE(result.GetDlgItem(1004)->isEnabled()) << "保存... with no row to save";
                    Press(result, ui::IDCANCEL);
                });
                Press(d, ui::IDOK);
            }});
    ASSERT_GE(m_dialogs.Runs().size(), 2u);
    // A run is listed when its dialog closes: the result dialog, opened from the sheet and closed
    // first, stands last but one, and the sheet stands last.
    EXPECT_EQ(m_dialogs.Runs()[m_dialogs.Runs().size() - 2].templateId, IDD_DLG_IMPORT_RESULT);
    EXPECT_EQ(m_messages.Shown().at(0).text, "工作簿无法读取！\n文件不是.xlsx工作簿，或已损坏");
    EXPECT_EQ(m_messages.Shown().at(1).text, "工作簿无法读取！\n工作表的单元格范围过大");
    // The script presses no cancel: once every row is stored, the sheet closes by itself with OK.
    EXPECT_EQ(m_dialogs.Runs().back().result, ui::IDOK);
    EXPECT_EQ(Value("select pid from ad01 where mc='钱八'"), "u1");
    std::filesystem::remove_all(folder);
}

// A clerk's sheet: a caption above the titles, column A left empty, an identity-card number typed into a
// General cell.
TEST_F(OrgDialogs, ImportSheetTakesEachColumnBelowItsTitleAndSaysWhichRowHeldTheTitles) {
    Start({Unit("u1", "市纪委", "", 1)});
    char pattern[] = "/tmp/velm-import-XXXXXX";
    const std::string folder = mkdtemp(pattern);
    lxw_workbook* book = workbook_new((folder + "/clerk.xlsx").c_str());
    lxw_worksheet* ws = workbook_add_worksheet(book, nullptr);
    worksheet_write_string(ws, 0, 1, "2013年度领导干部基本情况表", nullptr);
    const std::vector<std::string>& titles = persons::ImportColumnTitles();
    for (std::size_t c = 0; c < titles.size(); ++c) {
        // The caption takes the first row and c + 1 leaves column A empty, so the titles stand one
        // row and one column away from where the sheet keeps its own.
        worksheet_write_string(ws, 1, static_cast<lxw_col_t>(c + 1), titles[c].c_str(), nullptr);
    }
    worksheet_write_string(ws, 2, 1, "纪检一室", nullptr);
    worksheet_write_string(ws, 3, 2, "张三", nullptr);
    // A double cannot hold these 18 digits exactly, and a General cell shows 15 of them,
    // 1.10101199001011E+17. The last three are lost, so the row can only be refused. 李四 has the
    // same number as text and keeps it whole.
    worksheet_write_number(ws, 3, 3, 110101199001011234.0, nullptr);
    worksheet_write_string(ws, 4, 2, "李四", nullptr);
    worksheet_write_string(ws, 4, 3, "110101199001011234", nullptr);
    ASSERT_EQ(workbook_close(book), LXW_NO_ERROR);
    Chooser chooser({folder + "/clerk.xlsx"});
    Select("u1");
    // For the notice that the second row was taken as the title row; the yes after it is for the
    // import.
    m_messages.QueueAnswer(ui::IDOK);
    m_messages.QueueAnswer(ui::IDYES);
    Command(cmd::kBatchAddPersons, {[&](ui::Dialog& d) {
                auto& sheet = static_cast<CDlgBatchAddPerson&>(d);
                Press(d, 1004);
                // Column B of the file has moved to column 1 of the sheet, below the title it
                // belongs to.
                EXPECT_EQ(sheet.m_grid.Sheet()->Cell(1, 1), "部门");
                EXPECT_EQ(sheet.m_grid.Sheet()->Cell(2, 1), "纪检一室");
                EXPECT_EQ(sheet.m_grid.Sheet()->Cell(3, 2), "张三");
                EXPECT_EQ(sheet.m_grid.Sheet()->Cell(3, 3), "1.10101199001011E+17");
                m_dialogs.QueueScript([](ui::Dialog& result) {
                    EXPECT_EQ(result.GetDlgItemText(1142), "成功导入 2 行（新增部门 1 个，人员 1 人），1 行未导入");
                    auto& list = static_cast<CDlgImportResult&>(result).m_list;
                    EXPECT_NE(list.GetItemText(0, 2).find("请将身份证列设为文本格式"), std::string::npos);
                    Press(result, ui::IDCANCEL);
                });
                Press(d, ui::IDOK);
                // The refused row keeps the sheet open, so it has to be closed by hand.
                Press(d, ui::IDCANCEL);
            }});
    EXPECT_EQ(m_messages.Shown().at(0).text, "已将第2行作为标题行，其上的行未读入。");
    EXPECT_EQ(Value("select pid from ad01 where mc='李四'"), Value("select id from ad01 where mc='纪检一室'"));
    EXPECT_EQ(Value("select sfz from ad01 where mc='李四'"), "110101199001011234");
    // The title row must not become a department or a person, and the refused 张三 is not stored
    // either.
    EXPECT_EQ(Value("select count(*) from ad01 where mc in ('部门', '张三')"), "0");
    std::filesystem::remove_all(folder);
}

TEST_F(OrgDialogs, ImportSheetKeepsPaintingWhileAWorkbookIsRead) {
    Start({Unit("u1", "市纪委", "", 1)});
    Chooser chooser({Fixture("persons_calc.xlsx")});
    longworktest::BusyBarWatch counter;
    Command(cmd::kBatchAddPersons, {[&](ui::Dialog& d) {
                auto& sheet = static_cast<CDlgBatchAddPerson&>(d);
                // A workbook that takes its time to read, as a large one does.
                sheet.m_readWorkbook = [](const std::string& path, const std::function<void()>& tick) {
                    // 30 times 20 ms make 0.6 seconds in which tick is never called, so the wait
                    // window can keep painting only if that does not depend on the reader.
                    for (int i = 0; i < 30; ++i) {
                        std::this_thread::sleep_for(std::chrono::milliseconds(20));
                    }
                    return persons::ReadImportWorkbook(path, tick);
                };
                // Made just before the press, so that opening the dialog is not part of what is
                // checked for a stall.
                apptest::StallCheck stalls;
                Press(d, 1004);
                EXPECT_TRUE(stalls.NoStall());
                EXPECT_EQ(sheet.m_grid.Sheet()->Cell(3, 2), "张三");
                Press(d, ui::IDCANCEL);
            }});
    EXPECT_GE(counter.paints, 5) << "a wait window showed and kept painting";
    EXPECT_NE(counter.lastBand, counter.firstBand) << "the band moved between the paints";
}

TEST_F(OrgDialogs, ClearAllDataKeepsUsersAndTemplates) {
    StartWithTree();
    // Counted before the clearing, to show at the end that no template was lost.
    const int templates = Count("select count(*) from at01");
    auto password = [](ui::Dialog& d) {
        d.SetDlgItemText(IDC_ADMIN_PASSWORD, "1");
        d.OnCommand(ui::IDOK);
    };
    // The first run is declined at the question: the right password alone must not delete
    // anything, and all 8 rows stay.
    m_messages.QueueAnswer(ui::IDNO);
    Command(cmd::kClearAllData, {password});
    EXPECT_EQ(Count("select count(*) from ad01"), 8);
    m_messages.QueueAnswer(ui::IDYES);
    Command(cmd::kClearAllData, {password});
    EXPECT_EQ(m_messages.Last().text, "成功清空所有数据！");
    EXPECT_EQ(Count("select count(*) from ad01"), 0);
    EXPECT_EQ(Count("select count(*) from at01"), templates);
    EXPECT_EQ(Tree()->Tree()->topLevelItemCount(), 0);
    // An empty answer means that the login was accepted, so the administrator's account survived
    // the clearing.
    EXPECT_EQ(login::CheckLogin(*m_app, "admin", "1"), "");
}

TEST_F(OrgDialogs, OtherKindTemplateRowsAreTwelveNewOnesEachRun) {
    StartWithTree();
    Command(cmd::kGenerateJpgTemplates);
    const std::string first = Value("select tid from at01 where lx=2 and xh=3");
    EXPECT_EQ(Count("select count(*) from at01 where lx between 1 and 3"), 12);
    Command(cmd::kGenerateJpgTemplates);
    // Twelve again and not 24: a second run replaces the rows of the first, which is why the ids
    // differ below.
    EXPECT_EQ(Count("select count(*) from at01 where lx between 1 and 3"), 12);
    EXPECT_EQ(Value("select tmc from at01 where lx=2 and xh=3"), "领导干部个人有关事项报告表");
    EXPECT_NE(Value("select tid from at01 where lx=2 and xh=3"), first);

    // The local Access mode has no connection settings: nothing happens.
    m_messages.Clear();
    Command(cmd::kServerConfig);
    EXPECT_TRUE(m_messages.Shown().empty());
}

TEST_F(OrgDialogs, UnitPickerReturnsTheClickedUnit) {
    StartWithTree();
    ui::DialogSeam seam;
    // OnSelect is called first with nothing clicked, which brings the message checked at the end
    // and leaves the dialog open. The second call, after ClickAt, takes the unit and closes the
    // dialog.
    seam.QueueScript([](ui::Dialog& d) {
        auto& picker = static_cast<CDlgSelectUnit&>(d);
        ASSERT_EQ(picker.m_tree->topLevelItemCount(), 2);
        QTreeWidgetItem* top = picker.m_tree->topLevelItem(0);
        EXPECT_TRUE(top->isExpanded());
        EXPECT_EQ(top->childCount(), 2); // units only
        picker.OnSelect();
        // The second child is 一室 with the id d2; the label then shows its path from the top, with
        // a leading slash.
        picker.ClickAt(top->child(1));
        EXPECT_EQ(d.GetDlgItemText(IDC_PATH_LABEL), "/市纪委/一室");
        SaveScreen(d, "select_unit_dialog");
        picker.OnSelect();
    });
    ui::MessageBoxSeam messages;
    CDlgSelectUnit picker(nullptr, *m_app);
    EXPECT_EQ(picker.DoModal(), ui::IDOK);
    EXPECT_EQ(picker.m_strUnitId, "d2");
    EXPECT_EQ(picker.m_strUnitName, "一室");
    EXPECT_EQ(messages.Shown().at(0).text, "必须要选中一个单位才能进行此操作！");
}

TEST_F(OrgDialogs, CtrlVPastesCopiedRowsIntoTheImportSheet) {
    Start({Unit("u1", "市纪委", "", 1)});
    Select("u1");
    Command(cmd::kBatchAddPersons, {[&](ui::Dialog& d) {
                auto& sheet = static_cast<CDlgBatchAddPerson&>(d);
                // focusWidget() is null unless a window of the application is active, and the key
                // presses are sent to that widget.
                QApplication::setActiveWindow(&d);
                QApplication::clipboard()->setText(QStringLiteral("\t钱八\t\t男\r\n\t孙九\t\t女\r\n"));
                // The sheet has the keys from the start, at the first cell below the titles.
                ASSERT_EQ(QApplication::focusWidget(), &sheet.m_grid);
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_V, Qt::ControlModifier);
                // The leading tab leaves column 1 empty, so from row 2 on the names land in column
                // 2 and 男 or 女 in column 4.
                EXPECT_EQ(sheet.m_grid.Sheet()->Cell(2, 2), "钱八");
                EXPECT_EQ(sheet.m_grid.Sheet()->Cell(3, 4), "女");
                // A click on a cell keeps them there, after a button had them.
                d.GetDlgItem(ui::IDOK)->setFocus();
                // Model rows count from 0, so row 4 is row 5 of the sheet, where the next paste
                // begins. The clipboard still holds the same two rows.
                const QModelIndex cell = sheet.m_grid.model()->index(4, 0);
                QTest::mouseClick(sheet.m_grid.viewport(), Qt::LeftButton, Qt::NoModifier,
                                  sheet.m_grid.visualRect(cell).center());
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_V, Qt::ControlModifier);
                EXPECT_EQ(sheet.m_grid.Sheet()->Cell(5, 2), "钱八");
                EXPECT_EQ(sheet.m_grid.Sheet()->Cell(6, 2), "孙九");
                // A copied cell with a line break comes quoted; it stays one cell of its row.
                QApplication::clipboard()->setText(
                    QStringLiteral("\t周十\t\t男\t\t\t\t\t\t\t\t\t\t\t\t\"某某胡同\n1号\"\r\n"
                                   "\t吴一\r\n"));
                // The paste goes over the rows of the one before. 15 tabs stand before the
                // address, which puts it in column 16; if the break inside the quotes ended the
                // row, 1号 would land in column 1 of row 6.
                sheet.m_grid.setCurrentIndex(sheet.m_grid.model()->index(4, 0));
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_V, Qt::ControlModifier);
                EXPECT_EQ(sheet.m_grid.Sheet()->Cell(5, 16), "某某胡同\n1号");
                EXPECT_EQ(sheet.m_grid.Sheet()->Cell(6, 1), "");
                EXPECT_EQ(sheet.m_grid.Sheet()->Cell(6, 2), "吴一");
                Press(d, ui::IDCANCEL);
            }});
}

// The three deletions are one batch: when the last cannot run, the first two are undone and no success is told.
TEST_F(OrgDialogs, AClearThatFailsHalfWayKeepsEveryRowAndSaysSo) {
    StartWithTree();
    ASSERT_TRUE(m_app->m_pDataAccess->Execute("drop table ad03"));
    auto password = [](ui::Dialog& d) {
        d.SetDlgItemText(IDC_ADMIN_PASSWORD, "1");
        d.OnCommand(ui::IDOK);
    };
    m_messages.QueueAnswer(ui::IDYES);
    Command(cmd::kClearAllData, {password});
    // The clerk reads why, without the statement.
    EXPECT_EQ(m_messages.Last().text, "清空所有数据失败！\r\n错误原因：数据库中没有数据表ad03");
    EXPECT_EQ(Count("select count(*) from ad01"), 8);
    // The tree has to go on showing the rows that are still stored.
    EXPECT_GT(Tree()->Tree()->topLevelItemCount(), 0);
}

// A clerk's workbook: instructions first, the roster with 部门 on the first person's row and an error value
// in 手机. The sheet read is named, the person on the department's row is stored in it, and the result says
// all of it in full.
TEST_F(OrgDialogs, ImportSheetNamesTheSheetReadAndStoresThePersonOfADepartmentsRow) {
    Start({Unit("u1", "市纪委", "", 1)});
    char pattern[] = "/tmp/velm-import-XXXXXX";
    const std::string folder = mkdtemp(pattern);
    testbook::BookSpec spec;
    // The first sheet names 部门 and 姓名 inside a single cell, which makes no title row, so the
    // second sheet is read. Its titles have spaces inside, or say 手机号码 for 手机, and are recognised
    // all the same.
    spec.sheets = {{"填表说明", testbook::TextRow(1, {"部门、姓名各占一列"})},
                   {"人员名册", testbook::TextRow(1, {"部  门", "姓  名", "手机号码"}) +
                                    testbook::TextRow(2, {"办公室", "张三", "13800138000"}) +
                                    R"(<row r="3"><c r="B3" t="inlineStr"><is><t>李四</t></is></c>)"
                                    R"(<c r="C3" t="e"><v>#N/A</v></c></row>)"}};
    testbook::WriteFile(folder + "/clerk.xlsx", testbook::Package(testbook::Book(spec)));
    Chooser chooser({folder + "/clerk.xlsx"});
    Select("u1");
    m_messages.QueueAnswer(ui::IDOK);
    m_messages.QueueAnswer(ui::IDYES);
    Command(cmd::kBatchAddPersons, {[&](ui::Dialog& d) {
                auto& sheet = static_cast<CDlgBatchAddPerson&>(d);
                Press(d, 1004);
                // The error stood in the third column of the file. It follows its title to column
                // 20, 手机, and keeps its mark there.
                EXPECT_EQ(sheet.m_grid.Sheet()->Flaw(3, 20), office::CellFlaw::Error);
                m_dialogs.QueueScript([](ui::Dialog& result) {
                    // One row brings two nodes, because row 2 names both the department and its
                    // first person.
                    EXPECT_EQ(result.GetDlgItemText(1142), "成功导入 1 行（新增部门 1 个，人员 1 人），1 行未导入");
                    auto& list = static_cast<CDlgImportResult&>(result).m_list;
                    EXPECT_EQ(list.GetItemText(0, 1), "办公室 / 李四") << "the department of the row above";
                    EXPECT_EQ(list.GetItemText(0, 2), "“手机”是错误值#N/A：请在表格程序中改正后再导入");
                    EXPECT_TRUE(result.GetDlgItem(1004)->isEnabled()) << "保存... with a row to save";
                    // The summary's label holds every line of it.
                    QWidget* summary = result.GetDlgItem(1142);
                    // heightForWidth gives the height the wrapped text needs at the label's
                    // present width; a lower label would cut off its last line.
                    EXPECT_GE(summary->height(), summary->heightForWidth(summary->width()));
                    SaveScreen(result, "import_result_department_rows");
                    Press(result, ui::IDCANCEL);
                });
                Press(d, ui::IDOK);
                // The refused row stays, the error cell still marked.
                EXPECT_EQ(sheet.m_grid.Sheet()->Cell(2, 2), "李四");
                // The row moved up from 3 to 2 and its mark moved along; were the mark lost, the
                // next import would no longer know the cell as an error.
                EXPECT_EQ(sheet.m_grid.Sheet()->Flaw(2, 20), office::CellFlaw::Error);
                Press(d, ui::IDCANCEL);
            }});
    EXPECT_EQ(m_messages.Shown().at(0).text, "已读入工作表“人员名册”。");
    EXPECT_EQ(Value("select pid from ad01 where mc='张三'"), Value("select id from ad01 where mc='办公室'"));
    EXPECT_EQ(Value("select count(*) from ad01 where mc='李四'"), "0");
    std::filesystem::remove_all(folder);
}

// Rosters copied with their title row, as the spreadsheet programs put them on the clipboard, pasted at the
// first cell below the sheet's titles: each column lands below the sheet's title of its field, the title row
// is no data, and the columns that are no import's are named.
TEST_F(OrgDialogs, APastedRosterWithItsTitleRowIsPlacedByItsTitles) {
    struct Case {
        const char* name;
        std::string text;
        const char* person;
        std::vector<std::pair<int, std::string>> row2; // sheet columns of row 2 and their texts
        // The message the paste has to bring; empty when it must bring none.
        std::string told;
    };
    // In the second case each value goes by its title, so 身份证 moves from the roster's fifth column
    // to the sheet's third. In the last one the quote opening 住址 and the one closing 备注 are part
    // of the texts; read as quoting, they would join two cells into one.
    const Case cases[] = {
        {"the import's own columns, copied whole (CR LF rows)",
         "部门\t姓名\t身份证\t性别\r\n纪检一室\t\t\t\r\n\t张三\t110101196304121234\t男\r\n",
         "张三",
         {{1, "纪检一室"}, {2, ""}},
         ""},
        {"columns in the roster's own order, with a 序号",
         "序号\t部门\t姓名\t性别\t身份证\n1\t纪检二室\t李四\t男\t11010119650505123X\n",
         "李四",
         {{1, "纪检二室"}, {2, "李四"}, {3, "11010119650505123X"}, {4, "男"}},
         "以下列的标题不是导入表的列标题，未读入：序号"},
        {"LibreOffice's text: never quoted, a cell beginning with a quote and a later one ending with one",
         "姓名\t住址\t备注\t手机\n王五\t\"北京\t说的\"\t13800138000\n",
         "王五",
         {{2, "王五"}, {16, "\"北京"}, {18, "说的\""}, {20, "13800138000"}},
         ""},
    };
    Start({Unit("u1", "市纪委", "", 1)});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The database is shared by all cases and the import before may have moved the selection,
        // so the base unit is chosen anew.
        Select("u1");
        m_messages.Clear();
        Command(cmd::kBatchAddPersons, {[&](ui::Dialog& d) {
                    auto& sheet = static_cast<CDlgBatchAddPerson&>(d);
                    QApplication::setActiveWindow(&d);
                    QApplication::clipboard()->setText(QString::fromStdString(c.text));
                    // Queued only where a message comes: an answer left over would be used up by
                    // the question of the import further down.
                    if (!c.told.empty()) {
                        m_messages.QueueAnswer(ui::IDOK);
                    }
                    QTest::keyClick(QApplication::focusWidget(), Qt::Key_V, Qt::ControlModifier);
                    EXPECT_EQ(sheet.m_grid.Sheet()->Cell(1, 1), "部门") << "the sheet's titles stay";
                    for (const auto& [column, text] : c.row2) {
                        EXPECT_EQ(sheet.m_grid.Sheet()->Cell(2, column), text) << column;
                    }
                    if (c.told.empty()) {
                        EXPECT_TRUE(m_messages.Shown().empty());
                    } else {
                        ASSERT_EQ(m_messages.Shown().size(), 1u);
                        EXPECT_EQ(m_messages.Shown()[0].text, c.told);
                    }
                    SaveScreen(d, "import_pasted_roster");
                    m_messages.QueueAnswer(ui::IDYES);
                    m_dialogs.QueueScript([](ui::Dialog& result) { Press(result, ui::IDCANCEL); });
                    Press(d, ui::IDOK);
                }});
        EXPECT_EQ(Value("select count(*) from ad01 where lx=1 and mc='" + std::string(c.person) + "'"), "1");
    }
    // "1" is the 序号 value of the second case, which must not become a name any more than the
    // titles may.
    EXPECT_EQ(Value("select count(*) from ad01 where mc in ('部门', '序号', '姓名', '1')"), "0");
    EXPECT_EQ(Value("select zz from ad01 where mc='王五'"), "\"北京");
    EXPECT_EQ(Value("select sj from ad01 where mc='王五'"), "13800138000");
}

// A .csv's lines copied from a text editor and pasted below the titles, one of them a person stored already, one a
// totals line, a note merged across loaded from a workbook: the paste is split at its commas and told; the import
// asks once about the person there already, leaning to no; the result says what happened and shows each reason
// whole for the selected row; lines of commas without titles are refused naming why.
TEST_F(OrgDialogs, APastedCsvIsSplitTheRepeatedPersonAskedOnceAndEveryReasonReadWhole) {
    const std::string id = "110101196304121234";
    // 张三 is already stored in 纪检一室 with the number that the pasted text will repeat.
    Start({Unit("u1", "市纪委", "", 1), Unit("d1", "纪检一室", "u1", 1), Person("p1", "张三", "d1", 1),
           "update AD01 set SFZ='" + id + "' where ID='p1'"});
    Select("u1");
    m_messages.QueueAnswer(ui::IDOK);  // the paste refused
    m_messages.QueueAnswer(ui::IDOK);  // the paste split at its commas
    m_messages.QueueAnswer(ui::IDYES); // 确实要将保存吗？
    m_messages.QueueAnswer(ui::IDNO);  // the persons there already
    Command(cmd::kBatchAddPersons, {[&](ui::Dialog& d) {
                auto& sheet = static_cast<CDlgBatchAddPerson&>(d);
                QApplication::setActiveWindow(&d);
                // Commas alone are not enough: without a title row nothing tells which part
                // belongs in which column, so the paste is refused and the sheet keeps only its
                // titles.
                QApplication::clipboard()->setText(QStringLiteral("纪检一室,王五\r\n纪检二室,赵六\r\n"));
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_V, Qt::ControlModifier);
                EXPECT_EQ(sheet.m_grid.Sheet()->LastUsedRow(), 1) << "nothing pasted";
                // The apostrophe before the number is dropped, as the line is later found to
                // repeat the stored one. In the line of 李四 the quotes keep the comma of the remark
                // inside one cell, and the 60 letters make that remark long.
                const std::string csv = "部门,姓名,身份证,备注\r\n纪检一室,张三,'" + id +
                                        ",\r\n纪检二室,李四,,\"调入,原单位为某某县纪委，" + std::string(60, 'x') +
                                        "\"\r\n合计,2人,,\r\n";
                QApplication::clipboard()->setText(QString::fromStdString(csv));
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_V, Qt::ControlModifier);
                EXPECT_EQ(sheet.m_grid.Sheet()->Cell(3, 2), "李四");
                // substr counts bytes: two characters of 3 bytes each and the comma make 7.
                EXPECT_EQ(sheet.m_grid.Sheet()->Cell(3, 18).substr(0, 7), "调入,");
                SaveScreen(d, "import_pasted_csv");
                m_dialogs.QueueScript([&](ui::Dialog& result) {
                    // Two rows stay out for different reasons: 张三 is a repeat that was answered
                    // with no, and the last line is a total.
                    EXPECT_EQ(result.GetDlgItemText(1142), "成功导入 1 行（新增部门 1 个，人员 1 人），2 行未导入");
                    auto& list = static_cast<CDlgImportResult&>(result).m_list;
                    ASSERT_EQ(list.GetItemCount(), 2);
                    // The reason of the first row is shown before the test selects anything;
                    // moving to the second row has to change it.
                    EXPECT_EQ(result.GetDlgItemText(1143), "身份证号码与已有人员“张三”（纪检一室）相同，未导入");
                    list.setCurrentIndex(list.RowIndex(1));
                    EXPECT_EQ(result.GetDlgItemText(1143), "第4行是合计行，未导入");
                    EXPECT_FALSE(result.GetDlgItem(1004)->isEnabled()) << "nothing to mend and save";
                    SaveScreen(result, "import_result_repeats");
                    Press(result, ui::IDCANCEL);
                });
                Press(d, ui::IDOK);
            }});
    const std::vector<ui::ShownMessage>& shown = m_messages.Shown();
    // Four boxes, in the order of the queued answers: the refused paste, the split at commas, the
    // question before saving, and the repeated person.
    ASSERT_EQ(shown.size(), 4u);
    EXPECT_NE(shown[0].text.find("无法分列"), std::string::npos);
    EXPECT_EQ(shown[0].Icon(), ui::MB_ICONWARNING);
    EXPECT_EQ(shown[1].text, "粘贴的文字已按逗号分列。");
    EXPECT_EQ(shown[3].text, "以下 1 行人员的身份证号码已有人员使用：\n第2行 张三 " + id +
                                 "：已有人员“张三”（纪检一室）\n\n是否仍然导入这些行？选“否”则这些行不导入。");
    // The button taken by default is no, so that a hasty answer does not store the person twice.
    EXPECT_EQ(shown[3].DefaultButton(), ui::IDNO);
    // OK although two rows stayed out: a row without a name can be mended and keeps the sheet
    // open, but a declined repeat and a total leave nothing to mend.
    EXPECT_EQ(m_dialogs.Runs().back().result, ui::IDOK) << "closed: no row to try again";
    EXPECT_EQ(Value("select count(*) from ad01 where mc='张三'"), "1");
    EXPECT_EQ(Value("select pid from ad01 where mc='李四'"), Value("select id from ad01 where mc='纪检二室'"));
    EXPECT_EQ(Value("select count(*) from ad01 where mc in ('合计', '2人')"), "0");
}

// 打开文件... offers the kinds the import reads, and the kinds it names with what to do.
TEST_F(OrgDialogs, OpenFileOffersWorkbooksAndCsvAndNamesTheOtherKinds) {
    const std::string filter = sheetfiles::OpenFilter();
    for (const char* pattern : {"*.xlsx", "*.xlsm", "*.csv", "*.xls", "*.ods"}) {
        EXPECT_NE(filter.find(pattern), std::string::npos) << pattern;
    }
    Start({Unit("u1", "市纪委", "", 1)});
    char pattern[] = "/tmp/velm-import-XXXXXX";
    const std::string folder = mkdtemp(pattern);
    // The temporary stream is closed at the end of this statement, so all 512 bytes, 8 and 504,
    // are in the file before the sheet opens it.
    std::ofstream(folder + "/名册.xls", std::ios::binary)
        << std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) << std::string(504, '\0');
    Chooser chooser({folder + "/名册.xls"});
    m_messages.QueueAnswer(ui::IDOK);
    Command(cmd::kBatchAddPersons, {[&](ui::Dialog& d) {
                Press(d, 1004);
                Press(d, ui::IDCANCEL);
            }});
    EXPECT_EQ(m_messages.Shown().at(0).text,
              "工作簿无法读取！\n这是97-2003格式的工作簿（.xls）：请用表格程序打开它，另存为.xlsx工作簿后再打开");
    std::filesystem::remove_all(folder);
}
