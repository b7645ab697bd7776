// Every road that writes, with each table it writes refusing (a trigger raising on insert, update and delete), in
// local mode and through the real data service in network mode: no success is shown, the clerk reads the
// database's reason, the rows are as before (or the partial outcome the road declares is told) and the window
// keeps the clerk's edits. One body, a table of roads.
#include "tests/app/AppTestSupport.h"
#include "tests/app/admin/NetworkModeSupport.h"
#include "tests/app/archive/window/ArchiveWindowTestSupport.h"
#include "tests/app/mainwin/MainWindowTestSupport.h"
#include "tests/app/org/OrgDialogsSupport.h"

#include "admin/DataExport.h"
#include "admin/DataFile.h"
#include "app/admin/AdminWindows.h"
#include "app/admin/CDlgDataFile.h"
#include "app/admin/CDlgImportReport.h"
#include "app/admin/CDlgUserManage.h"
#include "app/admin/DataDialogTemplates.h"
#include "app/archive/ArchiveDialogs.h"
#include "app/archive/create/CDlgArchiveFormat.h"
#include "app/archive/create/CDlgLRDR2.h"
#include "app/archive/create/CDlgNewArchive.h"
#include "app/archive/create/CDlgNewFileArchive.h"
#include "app/archive/page/CDlgGLZLView.h"
#include "app/archive/window/ArchiveEntryPoints.h"
#include "app/commands/CommandIds.h"
#include "app/org/CDlgBatchAddPerson.h"
#include "app/org/CDlgImportResult.h"
#include "app/org/CDlgLeave.h"
#include "app/org/CDlgMenu.h"
#include "app/org/CDlgSortOrder.h"
#include "common/crypto/BuiltInSecrets.h"
#include "common/file/FolderBrowser.h"
#include "forms/catalogue/BuiltInTemplates.h"
#include "forms/model/CObjLayer.h"
#include "forms/model/CObjPageItem.h"
#include "forms/model/CellBindings.h"
#include "forms/store/ArchiveStore.h"
#include "forms/store/RecordReads.h"
#include "forms/templates/TemplateFileId.h"
#include "platform/office/DocumentConverter.h"
#include "platform/office/viewer/OfficeViewer.h"
#include "platform/ui/FileDialog.h"
#include "tests/server/ServerProcess.h"

#include <QCheckBox>
#include <QDir>

#include <algorithm>
#include <fstream>
#include <map>
#include <stdexcept>

namespace {

using archivewindowtest::TypeIntoCurrentCell;

const std::string kFixtures = VELM_FIXTURES_DIR "/archives/";
// What the refusing triggers raise: the clerk must read it.
constexpr const char* kRefusal = "拒绝写入";
// The person dialog's name box, and the scanned archive dialog's buttons (beside the data dialogs' own ids).
constexpr int kPersonName = 1004;
constexpr int kChooseFolder = 1033;
constexpr int kDirectSave = 1031;

// The data menu (restore, report-data import) is offered only in the local modes; 打回 only in network mode.
enum Mode : unsigned { kLocal = 1, kNetwork = 2, kBoth = 3 };

// Declared ahead because a Road holds a function taking the fixture, while the fixture in turn
// hands out a Road.
class RefusedWrites;

struct Road {
    // Joined with the mode to make the parameter's name, so it has to be unique and keep to
    // letters, digits and underscores, as GoogleTest demands.
    const char* id;                  // the test's name
    // Also becomes part of a file name when the told reason is written out, so it must not hold a
    // path separator.
    const char* name;                // the road, as the closing table names it
    std::vector<std::string> tables; // the tables whose writes are refused
    // Bits of Mode, tested one by one in Params: kBoth is 3 and gives two tests, kNetwork is 2 and
    // gives the network test alone.
    unsigned modes;
    std::function<void(RefusedWrites&)> run; // drives the road; the window's own checks live inside
};

// Declared here because the fixture and Params need the table, while the bodies of the roads in
// its definition need the complete fixture.
const std::vector<Road>& Roads();

// Builds one trigger for each kind of write. For AD02 and insert the trigger is refuse_AD02_insert
// and it raises "拒绝写入AD02"; raise(abort) undoes the statement and hands that text back as the
// error. SQLite fires a trigger once for each row touched, so an update or delete that matches no
// row is not refused.
std::vector<std::string> RefusingTriggers(const std::string& table) {
    std::vector<std::string> statements;
    for (const char* event : {"insert", "update", "delete"}) {
        statements.push_back(std::string("create trigger refuse_") + table + "_" + event + " before " + event + " on " +
                             table + " begin select raise(abort,'" + kRefusal + table + "'); end");
    }
    return statements;
}

using Snapshot = std::map<std::string, std::vector<std::string>>;

// The rows are sorted because a select without an order may return them in a different order after
// a write, which would look like a change. Indexing the map makes an entry even for a table
// without rows, so a table that loses all its rows still compares as different.
Snapshot Take(CAdoDatabase& db, const std::vector<std::string>& tables) {
    Snapshot rows;
    for (const std::string& table : tables) {
        db.QueryRows("select * from " + table, rows[table]);
        std::sort(rows[table].begin(), rows[table].end());
    }
    return rows;
}

// The parameter is an index into Roads() together with a mode. SetUp stages the database and
// starts the program on it, the test body runs the road and judges the messages, and After reads
// the rows to set against m_before.
class RefusedWrites : public OrgDialogs, public ::testing::WithParamInterface<std::tuple<std::size_t, Mode>> {
public:
    const Road& TheRoad() const { return Roads()[std::get<0>(GetParam())]; }
    Mode TheMode() const { return std::get<1>(GetParam()); }

    // --- what the roads use ---
    CVELMApp& App() { return *m_app; }
    CDlgMenu& TreePanel() { return *Frame()->Tree(); }
    ui::DialogSeam& Dialogs() { return m_dialogs; }
    ui::MessageBoxSeam& Messages() { return m_messages; }
    ui::FileDialogSeam& Files() { return m_files; }
    FolderBrowserSeam& Folders() { return m_folderChoices; }
    std::string Path(const std::string& relative) const { return P(relative); }

    using OrgDialogs::Command;
    using OrgDialogs::Select;
    // The archive page of the person selected, drawn: its links are where it last drew them.
    CDlgGLZLView& Page() {
        CDlgGLZLView* page = nullptr;
        for (QWidget* widget : Frame()->findChildren<QWidget*>()) {
            // Keeps the first page found; once the pointer is set, later widgets are not even
            // cast.
            page = page != nullptr ? page : dynamic_cast<CDlgGLZLView*>(widget);
        }
        if (page == nullptr) {
            ADD_FAILURE() << "no archive page";
            // A reference has to be returned, so there is no way to carry on without a page. The
            // failure is recorded first and the exception then leaves the road.
            throw std::runtime_error("no archive page");
        }
        // Layout and painting are done at once rather than left to the event loop, because callers
        // read the link rectangles straight after this call.
        page->RecalcLayout();
        page->repaint();
        QApplication::processEvents();
        return *page;
    }
    void ClickOnPage(const gdi::Rect& link) {
        // An empty rectangle is a link that was not drawn. Its centre would be a meaningless
        // point, and the click would then prove nothing about the road.
        ASSERT_FALSE(link.IsRectEmpty());
        // Clicks the centre of the link: a rectangle from (10, 20) to (30, 40) is hit at (20, 30).
        Page().OnLButtonDown({(link.left + link.right) / 2, (link.top + link.bottom) / 2});
        QApplication::processEvents();
    }
    // Opens the stored archive in the archive window, edit mode, with the script inside the window.
    void OpenStored(const std::string& wid, int kind, std::function<void(CDlgArchive&)> script) {
        CArchiveContext& c = m_app->m_curArchive;
        // Clears what an earlier archive left in the shared context, and so has to come before the
        // kind and the id are set.
        c.Clear();
        c.m_nKind = kind;
        c.m_strWID = wid;
        m_app->m_bEditable = 1;
        m_app->m_bNewArchive = 0;
        // Queued before the window is run, since the call below returns only after the script has
        // ended the window. The cast to a reference throws if some other dialog opens in its
        // place.
        m_dialogs.QueueScript([script](ui::Dialog& d) { script(dynamic_cast<CDlgArchive&>(d)); });
        // The class name is needed here: the plain Dialogs() of this fixture is the seam for
        // scripts, not the table of functions that open windows.
        MainWindowTest::Dialogs().runArchiveWindow(*Frame(), {}, {});
        QApplication::processEvents();
    }
    // The archive window's script for a new archive: save it, see it kept, close.
    static ui::DialogSeam::Script SaveInWindow(RefusedWrites& t, const std::string& typed = {}) {
        // The text is captured by copy and the fixture by reference, because the script runs
        // later, when the window opens. An empty text, or a form without a current cell, skips
        // both the typing and the check of the cell, so a road that depends on its edit has to
        // make sure of the cell itself.
        return [&t, typed](ui::Dialog& d) {
            auto& window = dynamic_cast<CDlgArchive&>(d);
            EXPECT_TRUE(window.ShowsArchive());
            if (!typed.empty() && window.FormView()->CurrentCell() != nullptr) {
                TypeIntoCurrentCell(*window.FormView(), typed);
            }
            // Set by hand so that the check after OnSave means something even when nothing was
            // typed: a save that took itself for successful would have cleared the flag.
            t.App().m_bArchiveModified = 1;
            window.OnSave();
            EXPECT_EQ(t.App().m_bArchiveModified, 1) << "a refused save leaves the archive modified";
            if (!typed.empty() && window.FormView()->CurrentCell() != nullptr) {
                EXPECT_EQ(window.FormView()->CurrentCell()->m_text, typed);
            }
            window.EndDialog(ui::IDCANCEL);
        };
    }
    std::string Value(const std::string& sql) { return m_app->m_pDataAccess->QueryValue(sql); }
    // What a road tells in a window of its own rather than a message (an import's result).
    void Told(const std::string& text) { m_toldElsewhere = text; }
    CMainFrame& MainFrame() { return *Frame(); }

protected:
    // The order of steps matters. The services for the mode come first, then the database file is
    // copied and seeded while nobody else has it open, then the service starts, and only then does
    // InitInstance connect to it.
    void SetUp() override {
        OrgDialogs::SetUp();
        m_folders.emplace(P("runtime"), P("cache"));
        // The converter program and the viewer's cache folder are settings of the whole process,
        // not of this fixture, so TearDown has to put them back.
        office::SetConverterProgram(kFixtures + "fake-soffice.sh");
        office::OfficeViewer::SetCacheFolder(P("pdf-cache"));

        std::string database = P("program/data/TORVANData.db");
        if (TheMode() == kNetwork) {
            // The network start-up's services take over the dialogs registered so far.
            const WindowDialogs dialogs = MainWindowTest::Dialogs();
            // The application lets go of its old services before the new ones are made, and gets
            // the new ones as soon as they exist.
            m_app->SetServices(nullptr);
            m_services =
                std::make_unique<networktest::NetworkServices>(P("program/"), P("settings/VELM.conf"), P("tmp/VELM/"));
            m_app->SetServices(m_services.get());
            WriteIni({{"AppType", "0"}, {"DbType", "Access"}, {"DbAccessType", "DbSocket"}, {"AppUser", "AdminUser"}});
            // A short retry period keeps a reconnect from slowing the test, while the 20-second
            // reply limit leaves room for a slow machine. The exit function does nothing, because
            // a real exit would end the test process along with the program.
            admin::NetworkModeOptions options;
            options.retryPeriodMs = 100;
            options.replyTimeout = std::chrono::milliseconds(20000);
            options.strProgramFileName = "VELM";
            options.strOwnVersion = "4.7.1.0";
            options.exitProcess = [](int) {};
            admin::SetNetworkModeOptions(options);
            MainWindowTest::Dialogs() = dialogs;
            // Only created here, not started: its folder is needed now to know where the database
            // goes, and the service must find the finished file when it starts.
            m_server = std::make_unique<ServerProcess>(m_root / "service");
            database = (m_server->Folder() / "data" / "TORVANData.db").string();
        }
        // The staged database: the built-in templates are in AT01.
        std::filesystem::copy_file(std::string(VELM_PROGRAM_DIR) + "/data/TORVANData.db", database,
                                   std::filesystem::copy_options::overwrite_existing);
        // Kept for After, which in network mode opens the file again by this path.
        m_database = database;
        // A failed ASSERT inside SeedDatabase only leaves that function. The wrapper carries the
        // failure over, so SetUp does not go on with a half-filled database.
        ASSERT_NO_FATAL_FAILURE(SeedDatabase(database));
        if (TheMode() == kNetwork) {
            ASSERT_TRUE(m_server->Start()) << m_server->Log();
            EXPECT_TRUE(m_services->settings.WriteProfileString("Settings", "m_strSocketIP", "127.0.0.1"));
            // The port is asked of the running service, so the address settings can be written
            // only after Start and have to be in place before InitInstance reads them.
            EXPECT_TRUE(m_services->settings.WriteProfileInt("Settings", "m_iSocketPort", m_server->Port()));
        }
        ASSERT_TRUE(m_app->InitInstance()) << (m_messages.Shown().empty() ? "" : m_messages.Last().text);
        // Guards the point of the mode: without it, a network test that had fallen back to the
        // local file could pass while testing the wrong road.
        ASSERT_EQ(m_app->m_pDataAccess->IsRemote(), TheMode() == kNetwork);
        Frame()->showNormal();
        Frame()->resize(1280, 800);
        QApplication::processEvents();
        TreePanel().ExpandAll(nullptr, 1);
        // Drops whatever the start-up showed, so the test body judges only the messages of the
        // road.
        m_messages.Clear();
    }

    // The base fixture is torn down while the service object still exists, and the service goes
    // after it. In local mode m_server is null and the reset does nothing.
    void TearDown() override {
        office::SetConverterProgram({});
        office::OfficeViewer::SetCacheFolder({});
        OrgDialogs::TearDown();
        m_server.reset();
        admin::SetNetworkModeOptions({});
        m_folders.reset();
    }

    // The organisation every road starts from, the stored archives it acts on, and the triggers of the road.
    void SeedDatabase(const std::string& file) {
        // Uses a connection of its own, closed at the end, so the program or the service later
        // opens a file nobody holds.
        CAdoDatabase db;
        ASSERT_TRUE(
            db.Connect(kDbAccessOdbc, file, "", "Admin", crypto::BuiltInSecret(crypto::Secret::DatabasePassword)))
            << db.m_strError;
        // U1 holds D1 with P1 and P2, and D2 with P3. P1 gets the single penalty row that
        // PenaltyDelete counts on, and the two names of LX 1 give FormNames a second row to
        // select. The deletes, moves and edits below rely on just this layout.
        ASSERT_TRUE(db.ExecuteBatch({
            Unit("U1", "市纪委", "", 1),
            Unit("D1", "办公室", "U1", 1),
            Unit("D2", "一室", "U1", 2),
            Person("P1", "张三", "D1", 1),
            Person("P2", "李四", "D1", 2),
            Person("P3", "王五", "D2", 1),
            "update AD01 set ZJ='科员',XL='大学本科',JG='江北',MZ='汉族' where LX=1",
            "insert into AD02 (WID,RID,WJM,TID,LX,SBZT,ZDJH,QSRQ,NF,ZT,YJID) values ('WP','P1','受处分情况','" +
                std::string(templates::kPenaltyRecordId) +
                "',0,0,'2020-01-01|警告|违纪|市纪委|001','2020-01-01',2020,0,0)",
            "insert into AT01 (XH,TID,TMC,QX,LX,TCRC) values (1,'S1','纸质档案',0,1,'')",
            "insert into AT01 (XH,TID,TMC,QX,LX,TCRC) values (2,'S2','纸质档案二',0,1,'')",
            "insert into AT01 (XH,TID,TMC,QX,LX,TCRC) values (1,'K2','谈话材料',0,2,'')",
            "insert into AT01 (XH,TID,TMC,QX,LX,TCRC) values (1,'K3','谈话材料',0,3,'')",
            "insert into AT01 (XH,TID,TMC,QX,LX,TCRC) values (1,'K4','谈话材料',0,4,'')",
        })) << db.m_strError;
        // A stored main volume and a stored form of 张三, made of their templates as a new archive is.
        const std::string form = db.QueryValue("select tid from at01 where lx=0 and tid<>'" +
                                               std::string(templates::kMainVolumeId) + "' order by xh");
        // W0 becomes the main volume and W1 a form of LX 0 with some other template. Roads refer
        // to the two archives by these ids, so they must not change here alone.
        for (const auto& [wid, tid] : {std::pair{std::string("W0"), std::string(templates::kMainVolumeId)},
                                       std::pair{std::string("W1"), form}}) {
            std::optional<forms::TemplateRow> row;
            ASSERT_TRUE(forms::ReadTemplateRow(db, tid, row)) << db.m_strError;
            ASSERT_TRUE(row) << tid;
            forms::ArchiveRecord record;
            record.rid = "P1";
            record.wid = wid;
            record.wjm = db.QueryValue("select tmc from at01 where tid='" + tid + "'");
            record.tid = tid;
            record.tcrc = row->tcrc;
            record.lrr = "admin";
            record.qsrq = "2024-03-01";
            record.lx = "0";
            record.zt = "0";
            record.nf = "2024";
            record.sbzt = "1"; // submitted: network mode offers "打回"
            // The template's document is copied into shared bytes, so the record starts with the
            // content of its template and does not depend on the row that was read.
            auto bytes = std::make_shared<std::vector<std::uint8_t>>(row->document.begin(), row->document.end());
            // Goes through the program's own archive store rather than a plain insert, so the
            // roads later open archives laid out as the program lays them out. The tables still
            // accept writes at this point.
            ASSERT_TRUE(forms::StoreArchiveRow(db, record, forms::RecordDocument{bytes, {}}).Stored()) << wid;
        }
        // The same five tables are compared for all roads, not just the tables a road refuses, so
        // a write that slipped into a neighbouring table is found too.
        m_backupTables = {"AD01", "AD02", "AD03", "AT01", "AS01"};
        // A backup of this organisation, for the restore.
        {
            // The block ends the writer's life before anything else happens to the file. An empty
            // string from the export means it succeeded. The backup is taken of the same rows as
            // m_before, so a restore that deleted rows and then failed shows up as a difference.
            admin::DataFileWriter backup(P("saved.bak"));
            ASSERT_TRUE(backup.Create());
            ASSERT_EQ(admin::ExportDataFile(db, backup, {}, nullptr, ""), "");
        }
        // The triggers come last of all writes, because the seeding above would be refused by them
        // as well.
        for (const std::string& table : TheRoad().tables) {
            ASSERT_TRUE(db.ExecuteBatch(RefusingTriggers(table))) << db.m_strError;
        }
        // Read after the triggers are in place; creating them changes no row, so this is the state
        // the road begins with.
        m_before = Take(db, m_backupTables);
        db.Close();
    }

public:
    // The rows of the tables now: through the program's own connection in local mode, from the service's file once
    // the service has ended in network mode.
    Snapshot After() {
        if (TheMode() == kLocal) {
            return Take(m_app->m_adoDatabase, m_backupTables);
        }
        // The program ends before the service and the service before the file is opened, so no
        // other process is still writing when the rows are read. This also means that in network
        // mode nothing can be asked of the program after this call.
        m_app->ExitInstance();
        m_server->Stop();
        CAdoDatabase db;
        EXPECT_TRUE(
            db.Connect(kDbAccessOdbc, m_database, "", "Admin", crypto::BuiltInSecret(crypto::Secret::DatabasePassword)))
            << db.m_strError;
        Snapshot rows = Take(db, m_backupTables);
        db.Close();
        return rows;
    }

    Snapshot m_before;
    // Looked at only when no message box held the reason.
    std::string m_toldElsewhere;

protected:
    std::vector<std::string> m_backupTables;
    std::string m_database;
    std::unique_ptr<ServerProcess> m_server;
    std::optional<TestPrivateFolders> m_folders;
    ui::FileDialogSeam m_files;
    FolderBrowserSeam m_folderChoices;
};

TEST_P(RefusedWrites, NoSuccessIsShownTheReasonIsToldAndTheRowsStay) {
    const Road& road = TheRoad();
    // The road drives the windows and makes its own checks first; what follows is judged the same
    // way for all roads from the messages shown and the rows stored.
    road.run(*this);
    std::string told;
    for (const ui::ShownMessage& message : m_messages.Shown()) {
        // "成功" is the word for success. Each message is searched, so one claim of success among
        // several refusals still fails the test.
        EXPECT_EQ(message.text.find("成功"), std::string::npos) << road.name << ": " << message.text;
        EXPECT_EQ(message.text.find("SQL:"), std::string::npos) << road.name << ": the statement is for the log only";
        if (message.text.find(kRefusal) != std::string::npos) {
            // When several messages hold the reason, the last one is kept for the written record.
            told = message.text;
        }
    }
    if (told.empty()) {
        told = m_toldElsewhere;
    }
    EXPECT_FALSE(told.empty()) << road.name << ": the database's reason is never told";
    // What the clerk read, for the closing note's table.
    QDir().mkpath(QStringLiteral(VELM_SCREENS_DIR "/refused-writes"));
    // One file for each road and mode, such as "附件-local.txt", overwritten on each run. It is
    // written even when the reason is empty, so a failed road leaves an empty line rather than the
    // text of an earlier run.
    std::ofstream(std::string(VELM_SCREENS_DIR "/refused-writes/") + road.name +
                  (TheMode() == kLocal ? "-local" : "-network") + ".txt")
        << told << "\n";
    // Has to stay the last step, since After shuts down the program and the service in network
    // mode.
    EXPECT_EQ(After(), m_before) << road.name << ": the rows changed";
}

// The first road in local mode is called "FormArchiveSave_Local". The mode is part of the name
// because a road with kBoth would otherwise give the same name twice, which GoogleTest rejects.
std::string RoadName(const ::testing::TestParamInfo<std::tuple<std::size_t, Mode>>& info) {
    return std::string(Roads()[std::get<0>(info.param)].id) +
           (std::get<1>(info.param) == kLocal ? "_Local" : "_Network");
}

// Pairs each road with the modes it allows. Submission yields only a network pair and Restore only
// a local one, while a road with kBoth yields two pairs next to each other.
std::vector<std::tuple<std::size_t, Mode>> Params() {
    std::vector<std::tuple<std::size_t, Mode>> params;
    for (std::size_t i = 0; i < Roads().size(); ++i) {
        for (Mode mode : {kLocal, kNetwork}) {
            if ((Roads()[i].modes & mode) != 0) {
                params.emplace_back(i, mode);
            }
        }
    }
    return params;
}

INSTANTIATE_TEST_SUITE_P(EveryRoad, RefusedWrites, ::testing::ValuesIn(Params()), RoadName);

// --- the roads ---

// The main volume opened to edit, a cell bound to a person field changed and saved.
void SaveMainVolume(RefusedWrites& t) {
    t.Select("P1");
    // A copy, not a reference: the record is the program's live one, and a reference would follow
    // the change this test looks for.
    const OrgNode before = *t.App().GetCurrentPersonRecord("P1");
    t.OpenStored("W0", kArchiveForm, [&t](CDlgArchive& window) {
        CReportView& view = *window.FormView();
        forms::CObjLayerCellItem* cell = nullptr;
        for (const char* id : {"JBQK0000-0000-0000-0000-0000000000JG", "JBQK0000-0000-0000-0000-0000000000MZ",
                               "JBQK0000-0000-0000-0000-00000000LXDH", "JBQK0000-0000-0000-0000-0000000000ZZ"}) {
            // Takes the first of the four ids the volume holds as an editable cell. The cast gives
            // null for an absent id or another kind of item, and the loop then goes on to the
            // next.
            cell = cell != nullptr ? cell : dynamic_cast<forms::CObjLayerCellItem*>(view.FindCellById(id));
        }
        ASSERT_NE(cell, nullptr) << "the main volume holds a cell written back to the person";
        // The typing helper works on the current cell, so the cell has to be made current and its
        // editor put in place before the text is typed.
        view.SetCurrentCell(cell);
        view.PlaceCellEditor();
        TypeIntoCurrentCell(view, "改动的值");
        t.App().m_bArchiveModified = 1;
        window.OnSave();
        EXPECT_EQ(cell->m_text, "改动的值") << "the window keeps the clerk's edit";
        EXPECT_EQ(t.App().m_bArchiveModified, 1);
        window.EndDialog(ui::IDCANCEL);
    });
    // Two roads share this body. With AD01 refused the person row itself fails; with AD02 and AD03
    // refused the person row could be written but the archive cannot. In both cases the person
    // must stay as before, so a save that kept one half would be caught.
    const OrgNode& after = *t.App().GetCurrentPersonRecord("P1");
    // The tree shows what is stored: the refused person row leaves the node as it was.
    EXPECT_EQ(after.JG, before.JG);
    EXPECT_EQ(after.MZ, before.MZ);
    EXPECT_EQ(after.LXDH, before.LXDH);
    EXPECT_EQ(after.ZZ, before.ZZ);
}

// Shared by the Word, Excel and PDF roads, which differ only in the command and the sample file.
// The command opens two windows in turn, so two scripts are given: one for the choice of form and
// file, one for the archive window that follows.
void NewFileArchive(RefusedWrites& t, int command, const char* file) {
    t.Select("P1");
    const std::string path = t.Path(file);
    // Works on a copy in the test's own folder, so the shared sample file is left alone whatever
    // the road does to it.
    std::filesystem::copy_file(kFixtures + file, path, std::filesystem::copy_options::overwrite_existing);
    // The answer has to be waiting before the choose button is pressed inside the script.
    t.Files().QueueAnswer(ui::FileChoice{path, 1});
    t.Command(command, {[](ui::Dialog& d) {
                            dynamic_cast<CDlgNewFileArchive&>(d).m_listForms.SetCurSel(0);
                            d.OnCommand(kChooseFolder);
                            d.OnCommand(ui::IDOK);
                        },
                        RefusedWrites::SaveInWindow(t)});
}

// The name box of the form names' dialog, answered with the name.
ui::DialogSeam::Script Name(const std::string& name) {
    // The name is captured by copy because the script runs later, when the input dialog opens.
    return [name](ui::Dialog& input) {
        input.SetDlgItemText(1040, name);
        input.OnCommand(ui::IDOK);
    };
}

void FormNames(RefusedWrites& t, int button, const std::string& name) {
    t.Command(cmd::kTableNames, {[&t, button, name](ui::Dialog& dialog) {
                  auto& d = dynamic_cast<CDlgArchiveFormat&>(dialog);
                  // The scanned forms: 纸质档案 and 纸质档案二.
                  d.m_btnKinds.SetCurSel(0);
                  // The selection is passed on to the dialog, so that the list shows the names of
                  // this kind before its rows are counted and selected.
                  d.m_btnKinds.NotifyParent();
                  const int rows = d.m_listNames.GetItemCount();
                  // The second row, so that a move up has somewhere to go.
                  d.m_listNames.SelectRow(1);
                  // An empty name marks a button that asks for none, as with move and delete.
                  // Queuing a script for those would leave it waiting for some later dialog.
                  if (!name.empty()) {
                      t.Dialogs().QueueScript(Name(name));
                  }
                  // Queued for all four buttons alike, so that one asking for confirmation gets
                  // its Yes and goes on to the write.
                  t.Messages().QueueAnswer(ui::IDYES);
                  dialog.OnCommand(button);
                  // For a move or a rename the count would stay the same even if the write had
                  // gone through, so there the comparison of the AT01 rows at the end of the test
                  // is what counts.
                  EXPECT_EQ(d.m_listNames.GetItemCount(), rows) << "the list stays as stored";
                  dialog.EndDialog(ui::IDCANCEL);
              }});
}

const std::vector<Road>& Roads() {
    // Built on the first call, so the table is ready whenever the tests are registered. It lives
    // until the program ends, which lets TheRoad hand out references into it.
    static const std::vector<Road> roads = {
        {"FormArchiveSave",
         "表单档案的保存",
         {"AD02", "AD03"},
         kBoth,
         [](RefusedWrites& t) {
             t.Select("P1");
             t.OpenStored("W1", kArchiveForm, [&t](CDlgArchive& window) {
                 // SaveInWindow skips its typing when there is no current cell, and the road would
                 // then save an unedited form without anyone noticing.
                 ASSERT_NE(window.FormView()->CurrentCell(), nullptr);
                 // SaveInWindow returns a script rather than running it, so it is called here at
                 // once on the window already open.
                 RefusedWrites::SaveInWindow(t, "改了")(window);
             });
         }},
        {"MainVolumePersonRow", "主卷的保存（人员行被拒）", {"AD01"}, kBoth, SaveMainVolume},
        {"MainVolumeRecord", "主卷的保存（档案行被拒）", {"AD02", "AD03"}, kBoth, SaveMainVolume},
        {"NewFormArchive",
         "新建电子档案",
         {"AD02", "AD03"},
         kBoth,
         [](RefusedWrites& t) {
             t.Select("P1");
             // Two windows follow each other: the choice of the form, confirmed with the first
             // entry, and then the archive window holding the new archive, where the text is typed
             // and the save refused.
             t.Command(cmd::kNewArchive, {[](ui::Dialog& d) {
                                              auto& dialog = dynamic_cast<CDlgNewArchive&>(d);
                                              dialog.m_listForms.SetCurSel(0);
                                              d.OnCommand(ui::IDOK);
                                          },
                                          RefusedWrites::SaveInWindow(t, "新写的")});
         }},
        {"ScannedDirectSave",
         "扫描档案的直接保存",
         {"AD02", "AD03"},
         kBoth,
         [](RefusedWrites& t) {
             t.Select("P1");
             std::filesystem::create_directories(t.Path("pages"));
             for (const char* page : {"pages/a.jpg", "pages/b.jpg"}) {
                 // The pages are drawn here as plain grey pictures; the road needs two readable
                 // JPG files, not any particular content.
                 QImage picture(120, 160, QImage::Format_RGB32);
                 picture.fill(Qt::gray);
                 ASSERT_TRUE(picture.save(QString::fromStdString(t.Path(page)), "JPG"));
             }
             // The folder's answer must be queued before the choose button in the script asks for
             // it.
             t.Folders().QueueAnswer(t.Path("pages"));
             t.Command(cmd::kNewScanArchive, {[](ui::Dialog& dialog) {
                           auto& d = dynamic_cast<CDlgLRDR2&>(dialog);
                           dialog.OnCommand(kChooseFolder);
                           // Makes sure both pages were taken in before the save; otherwise the
                           // same count afterwards would say nothing about what a refused save
                           // keeps.
                           ASSERT_EQ(d.m_listPages.GetItemCount(), 2);
                           // This button saves without opening the archive window, so the command
                           // gets a single script.
                           dialog.OnCommand(kDirectSave);
                           // The pages and the form stay for another try.
                           EXPECT_EQ(d.m_listPages.GetItemCount(), 2);
                           EXPECT_EQ(d.m_listForms.GetCurSel(), 0);
                           dialog.EndDialog(ui::IDCANCEL);
                       }});
         }},
        {"NewScannedArchive",
         "新建扫描档案",
         {"AD02", "AD03"},
         kBoth,
         [](RefusedWrites& t) {
             t.Select("P1");
             std::filesystem::create_directories(t.Path("pages"));
             QImage picture(120, 160, QImage::Format_RGB32);
             picture.fill(Qt::gray);
             ASSERT_TRUE(picture.save(QString::fromStdString(t.Path("pages/a.jpg")), "JPG"));
             t.Folders().QueueAnswer(t.Path("pages"));
             t.Command(cmd::kNewScanArchive, {[](ui::Dialog& dialog) {
                                                  dialog.OnCommand(kChooseFolder);
                                                  // OK, unlike the direct save, leads on to the
                                                  // archive window, which is why a second script
                                                  // follows. The refusal then comes from the save
                                                  // inside that window.
                                                  dialog.OnCommand(ui::IDOK);
                                              },
                                              RefusedWrites::SaveInWindow(t)});
         }},
        {"NewWordArchive",
         "新建Word档案",
         {"AD02", "AD03"},
         kBoth,
         [](RefusedWrites& t) { NewFileArchive(t, cmd::kNewWordArchive, "word.doc"); }},
        {"NewExcelArchive",
         "新建Excel档案",
         {"AD02", "AD03"},
         kBoth,
         [](RefusedWrites& t) { NewFileArchive(t, cmd::kNewExcelArchive, "sheet.xls"); }},
        {"NewPdfArchive",
         "新建PDF档案",
         {"AD02", "AD03"},
         kBoth,
         [](RefusedWrites& t) { NewFileArchive(t, cmd::kNewPdfArchive, "word.pdf"); }},
        {"Attachment",
         "附件",
         {"AD03"},
         kBoth,
         [](RefusedWrites& t) {
             // Only AD03 is refused here, so AD02 would still accept a write. The comparison at
             // the end therefore also shows that the archive row was not changed while its
             // attachment was turned away.
             t.Select("P1");
             std::ofstream(t.Path("谈话笔录.txt")) << "附件内容";
             bool found = false;
             // W1 is tried first and W0 only if W1 has no attachment list. Which of them has one
             // depends on the templates in the staged database, so neither is taken for granted.
             for (const char* wid : {"W1", "W0"}) {
                 if (found) {
                     break;
                 }
                 t.OpenStored(wid, kArchiveForm, [&t, &found](CDlgArchive& window) {
                     forms::CObjLayerCellItem* list = nullptr;
                     for (auto& page : window.FormView()->Pages()) {
                         page->m_rootLayer.ForEachCell([&list](forms::CObjLayerCellItem& cell) {
                             // Keeps the first list met over all pages and ignores later ones.
                             if (list == nullptr && cell.m_kind == forms::CObjLayerCellItem::kAttachmentList) {
                                 list = &cell;
                             }
                         });
                     }
                     if (list != nullptr) {
                         found = true;
                         // A row with a pending file is one chosen but not yet stored; it is the
                         // save that has to read the file and write it.
                         forms::AttachmentRow row;
                         row.fileName = "谈话笔录.txt";
                         row.fileId = "ATT1";
                         row.creator = "admin";
                         row.pendingFile = t.Path("谈话笔录.txt");
                         // A list starts with a header row. An empty one therefore ends up with
                         // two rows, the header and then the file, and a filled one just gains the
                         // file at its end.
                         if (list->m_attachments.empty()) {
                             list->m_attachments.push_back(forms::AttachmentRow::Header());
                         }
                         list->m_attachments.push_back(row);
                         t.App().m_bArchiveModified = 1;
                         window.OnSave();
                         // The file stays pending in its cell for another try.
                         EXPECT_EQ(list->m_attachments.back().pendingFile, t.Path("谈话笔录.txt"));
                         EXPECT_EQ(t.App().m_bArchiveModified, 1);
                     }
                     // Ends the window whether or not a list was found, so the loop can go on to
                     // the other archive.
                     window.EndDialog(ui::IDCANCEL);
                 });
             }
             ASSERT_TRUE(found) << "a stored form with an attachment list";
         }},
        {"ArchiveDelete",
         "档案的删除",
         {"AD02", "AD03"},
         kBoth,
         [](RefusedWrites& t) {
             t.Select("P1");
             const std::size_t rows = t.Page().Rows().archives.size();
             // back() on an empty list is undefined, so the road stops here if the page shows no
             // archive.
             ASSERT_GE(rows, 1u);
             t.Messages().QueueAnswer(ui::IDYES);
             t.ClickOnPage(t.Page().Rows().archives.back().rcDelete);
             // Page() draws the page anew before the rows are counted, so the count reflects what
             // is shown after the refusal.
             EXPECT_EQ(t.Page().Rows().archives.size(), rows);
         }},
        {"PenaltyDelete",
         "处分情况的删除",
         {"AD02", "AD03"},
         kBoth,
         [](RefusedWrites& t) {
             t.Select("P1");
             // The one row comes from SeedDatabase, and its index is used for the click below.
             ASSERT_EQ(t.Page().Rows().penalties.size(), 1u);
             t.Messages().QueueAnswer(ui::IDYES);
             t.ClickOnPage(t.Page().Rows().penalties[0].rcDelete);
             EXPECT_EQ(t.Page().Rows().penalties.size(), 1u);
         }},
        {"PersonDelete",
         "人员的删除",
         {"AD01", "AD02", "AD03"},
         kBoth,
         [](RefusedWrites& t) {
             // The seeded archives all belong to P1, so deleting P2 finds no archive rows for the
             // triggers to act on. The refusal has to come from his own row in AD01.
             t.Select("P2");
             t.Messages().QueueAnswer(ui::IDYES);
             t.Command(cmd::kDelete);
             EXPECT_NE(t.TreePanel().FindItemById("P2"), nullptr);
         }},
        {"UnitDelete",
         "单位的删除",
         {"AD01", "AD02", "AD03"},
         kBoth,
         [](RefusedWrites& t) {
             // D2 holds P3, so this deletes a unit together with a person below it. Both are
             // looked for afterwards, because removing one and keeping the other would be just as
             // wrong.
             t.Select("D2");
             t.Messages().QueueAnswer(ui::IDYES);
             t.Command(cmd::kDelete);
             EXPECT_NE(t.TreePanel().FindItemById("D2"), nullptr);
             EXPECT_NE(t.TreePanel().FindItemById("P3"), nullptr);
         }},
        {"Submission",
         "上报（打回）",
         {"AD02"},
         kNetwork,
         [](RefusedWrites& t) {
             t.Select("P1");
             const auto& rows = t.Page().Rows().archives;
             // Picks the row by its id rather than by position, since the order on the page is not
             // fixed here. W1 was stored with sbzt "1", the state in which its link can be used.
             const auto row = std::find_if(rows.begin(), rows.end(), [](const auto& r) { return r.strWID == "W1"; });
             ASSERT_NE(row, rows.end());
             t.Messages().QueueAnswer(ui::IDYES);
             t.ClickOnPage(row->rcSubmit);
         }},
        {"SortOrder",
         "调整排序",
         {"AD01"},
         kBoth,
         [](RefusedWrites& t) {
             t.Command(cmd::kSortOrder, {[](ui::Dialog& d) {
                           auto& sort = static_cast<CDlgSortOrder&>(d);
                           // P2 stands second in D1, so moving up would change places with P1. The
                           // window is left through cancel, not OK, so the refusal does not depend
                           // on a final confirmation.
                           sort.SelectById("P2");
                           QTest::mouseClick(d.GetDlgItem(CDlgSortOrder::kUp), Qt::LeftButton);
                           QTest::mouseClick(d.GetDlgItem(ui::IDCANCEL), Qt::LeftButton);
                       }});
         }},
        {"FormNameNew", "表格名称管理：新建", {"AT01"}, kBoth, [](RefusedWrites& t) { FormNames(t, 1042, "新表"); }},
        {"FormNameRename",
         "表格名称管理：重命名",
         {"AT01"},
         kBoth,
         [](RefusedWrites& t) { FormNames(t, 1034, "改名"); }},
        {"FormNameMove", "表格名称管理：移动", {"AT01"}, kBoth, [](RefusedWrites& t) { FormNames(t, 1063, ""); }},
        {"FormNameDelete",
         "表格名称管理：删除",
         {"AT01", "AD02"},
         kBoth,
         [](RefusedWrites& t) { FormNames(t, 1140, ""); }},
        {"PersonAdd",
         "人员信息：新增",
         {"AD01"},
         kBoth,
         [](RefusedWrites& t) {
             t.Select("D1");
             // Filled inside the script because the dialog is gone when the command returns. It is
             // read after OK was refused and before cancel, the moment when the form has to be
             // still open with its text.
             std::string kept;
             t.Command(cmd::kAddPerson, {[&kept](ui::Dialog& d) {
                           d.SetDlgItemText(kPersonName, "周八");
                           QTest::mouseClick(d.GetDlgItem(ui::IDOK), Qt::LeftButton);
                           kept = d.GetDlgItemText(kPersonName);
                           QTest::mouseClick(d.GetDlgItem(ui::IDCANCEL), Qt::LeftButton);
                       }});
             EXPECT_EQ(kept, "周八") << "the form keeps what was typed";
         }},
        {"PersonModify",
         "人员信息：修改",
         {"AD01"},
         kBoth,
         [](RefusedWrites& t) {
             t.Select("P2");
             std::string kept;
             t.Command(cmd::kModify, {[&kept](ui::Dialog& d) {
                           d.SetDlgItemText(kPersonName, "李四改");
                           QTest::mouseClick(d.GetDlgItem(ui::IDOK), Qt::LeftButton);
                           kept = d.GetDlgItemText(kPersonName);
                           QTest::mouseClick(d.GetDlgItem(ui::IDCANCEL), Qt::LeftButton);
                       }});
             EXPECT_EQ(kept, "李四改");
             // The tree is checked apart from the form: the form keeps the new name as typed,
             // while the tree goes on showing the stored one.
             EXPECT_EQ(t.TreePanel().FindItemById("P2")->text(0).toStdString(), "李四");
         }},
        {"PersonImport",
         "批量导入人员",
         {"AD01"},
         kBoth,
         [](RefusedWrites& t) {
             t.Select("D1");
             t.Messages().QueueAnswer(ui::IDYES);
             t.Command(cmd::kBatchAddPersons, {[&t](ui::Dialog& d) {
                           auto& sheet = static_cast<CDlgBatchAddPerson&>(d);
                           // Pasted at row 2, column 1. Each line starts with a tab, so column 1
                           // stays blank and the names land in column 2: "钱八" in row 2 and "孙九" in
                           // row 3. The check of cell (2, 2) below relies on this.
                           sheet.m_grid.PasteText("\t钱八\n\t孙九\n", 2, 1);
                           // The partial outcome is told: every row refused, each with the database's reason.
                           t.Dialogs().QueueScript([&t](ui::Dialog& result) {
                               auto& list = static_cast<CDlgImportResult&>(result).m_list;
                               EXPECT_EQ(list.GetItemCount(), 2);
                               for (int r = 0; r < list.GetItemCount(); ++r) {
                                   EXPECT_NE(list.GetItemText(r, 2).find(kRefusal), std::string::npos)
                                       << list.GetItemText(r, 2);
                                   // The reason stands in a list here, not in a message box, so it
                                   // is handed to the test body this way. The call is repeated for
                                   // each row and the last text stays.
                                   t.Told(list.GetItemText(r, 2));
                               }
                               // Nothing stored: no success is claimed.
                               EXPECT_EQ(result.GetDlgItemText(1142), "导入失败：2 行未导入");
                               QTest::mouseClick(result.GetDlgItem(ui::IDCANCEL), Qt::LeftButton);
                           });
                           // Runs the import, which opens the result window, so the script for
                           // that window had to be queued before this click.
                           QTest::mouseClick(d.GetDlgItem(ui::IDOK), Qt::LeftButton);
                           // The refused rows stay in the sheet for another try.
                           EXPECT_EQ(sheet.m_grid.Sheet()->Cell(2, 2), "钱八");
                           QTest::mouseClick(d.GetDlgItem(ui::IDCANCEL), Qt::LeftButton);
                       }});
         }},
        {"Retirement",
         "人员离职退休",
         {"AD01"},
         kBoth,
         [](RefusedWrites& t) {
             // Lives outside the script because the dialog can no longer be asked once the command
             // has returned. It is set between the refused OK and the cancel.
             bool stayed = false;
             t.Command(cmd::kRetire, {[&stayed](ui::Dialog& d) {
                           auto& leave = static_cast<CDlgLeave&>(d);
                           leave.m_listServing.SelectRow(0);
                           QTest::mouseClick(d.GetDlgItem(1236), Qt::LeftButton);
                           QTest::mouseClick(d.GetDlgItem(ui::IDOK), Qt::LeftButton);
                           stayed = d.isVisible();
                           QTest::mouseClick(d.GetDlgItem(ui::IDCANCEL), Qt::LeftButton);
                       }});
             EXPECT_TRUE(stayed);
         }},
        {"WarningRules",
         "预警规则",
         {"AD02"},
         kBoth,
         [](RefusedWrites& t) {
             // The rules held in memory are noted first: a refused save must leave them as they
             // were, or the program would warn by rules that are not stored.
             const int rules = t.App().m_tagYJCS.YJCS;
             t.Command(cmd::kWarningSettings, {[](ui::Dialog& d) {
                           auto* box = d.GetDlgItemAs<QCheckBox>(1151);
                           // Turned to the opposite of what it shows, so there is a real change to
                           // save whichever way the stored rule stands.
                           box->setChecked(!box->isChecked());
                           QTest::mouseClick(d.GetDlgItem(1031), Qt::LeftButton);
                           EXPECT_TRUE(d.isVisible());
                           QTest::mouseClick(d.GetDlgItem(ui::IDCANCEL), Qt::LeftButton);
                       }});
             EXPECT_EQ(t.App().m_tagYJCS.YJCS, rules);
         }},
        {"UserManagement",
         "用户管理",
         {"AS01"},
         kBoth,
         [](RefusedWrites& t) {
             t.Dialogs().QueueScript([&t](ui::Dialog& dialog) {
                 auto& list = static_cast<CDlgUserManage&>(dialog);
                 const int users = list.m_list.GetItemCount();
                 // Queued from inside the outer script, as the edit form opens only when the new
                 // button below is pressed, while the list is still on the screen.
                 t.Dialogs().QueueScript([](ui::Dialog& edit) {
                     edit.SetDlgItemText(IDC_USER_NAME, "zhang");
                     edit.SetDlgItemText(IDC_USER_PASSWORD, "secret");
                     edit.SetDlgItemText(IDC_USER_FULL_NAME, "张三");
                     edit.OnCommand(ui::IDOK);
                     EXPECT_TRUE(edit.isVisible()) << "the form stays with what was typed";
                     EXPECT_EQ(edit.GetDlgItemText(IDC_USER_NAME), "zhang");
                     edit.OnCommand(ui::IDCANCEL);
                 });
                 list.OnCommand(IDC_USER_NEW);
                 EXPECT_EQ(list.m_list.GetItemCount(), users);
                 list.EndDialog(ui::IDCANCEL);
             });
             // The call returns once the list window has been ended by its script, so both scripts
             // have to be queued before it.
             ASSERT_TRUE(t.MainFrame().Dispatcher().Execute(cmd::kUserManage));
         }},
        {"PasswordChange",
         "修改密码",
         {"AS01"},
         kBoth,
         [](RefusedWrites& t) {
             t.Dialogs().QueueScript([](ui::Dialog& d) {
                 d.SetDlgItemText(IDC_OLD_PASSWORD, "1");
                 d.SetDlgItemText(IDC_NEW_PASSWORD, "new-one");
                 // The new password is given twice alike, so that a mismatch does not stop the
                 // road before it reaches the database.
                 d.SetDlgItemText(IDC_CONFIRM_PASSWORD, "new-one");
                 d.OnCommand(ui::IDOK);
                 EXPECT_TRUE(d.isVisible());
                 d.OnCommand(ui::IDCANCEL);
             });
             // IDCANCEL as the result shows that the refused OK did not end the dialog and that
             // only the later cancel did.
             EXPECT_EQ(admin::RunChangePassword(t.App()), ui::IDCANCEL);
         }},
        {"TemplateImport",
         "导入廉政电子表格",
         {"AT01"},
         kBoth,
         [](RefusedWrites& t) {
             std::string error;
             std::ofstream(t.Path("first.tmp")) << "form";
             // The id is written into the file because the import has to tell which template a
             // file holds. The few bytes put in before are enough, as the road is about the
             // refused write and not about the form.
             ASSERT_TRUE(forms::WriteTemplateFileId(t.Path("first.tmp"), "TMP09000-0000-0000-0000-0000000TEST1", error))
                 << error;
             CMainFrame::SetTemplateFileChooser([&t] { return std::vector<std::string>{t.Path("first.tmp")}; });
             t.MainFrame().OnImportTableTemplates();
             // The chooser belongs to the class, not to one window, and the function set above
             // refers to this fixture. It has to be taken back before the fixture goes.
             CMainFrame::SetTemplateFileChooser({});
         }},
        {"Restore",
         "数据还原",
         {"AD01", "AD02", "AD03"},
         kLocal,
         [](RefusedWrites& t) {
             // The file is the backup that SeedDatabase wrote before the triggers were made.
             t.Files().QueueAnswer(ui::FileChoice{t.Path("saved.bak")});
             t.Dialogs().QueueScript([&t](ui::Dialog& d) {
                 d.OnCommand(IDC_BROWSE);
                 // The confirmation is queued after browsing and before the run, so it is there
                 // when the restore asks whether to go on.
                 t.Messages().QueueAnswer(ui::IDYES);
                 d.OnCommand(IDC_RUN);
                 EXPECT_TRUE(d.isVisible()) << "the dialog stays for another try";
                 d.EndDialog(ui::IDCANCEL);
             });
             ASSERT_TRUE(t.MainFrame().Dispatcher().Execute(cmd::kDataRestore));
         }},
        {"ReportDataImport",
         "导入上报数据",
         {"AD01", "AD02", "AD03"},
         kLocal,
         [](RefusedWrites& t) {
             // A lower office's file of its own unit and person.
             CAdoDatabase lower;
             ASSERT_TRUE(ado::Connection::CreateDatabaseFile(t.Path("lower.db")));
             std::filesystem::copy_file(std::string(VELM_PROGRAM_DIR) + "/data/TORVANData.db", t.Path("lower.db"),
                                        std::filesystem::copy_options::overwrite_existing);
             ASSERT_TRUE(lower.Connect(kDbAccessOdbc, t.Path("lower.db"), "", "Admin",
                                       crypto::BuiltInSecret(crypto::Secret::DatabasePassword)));
             // The ids L1 and L2 do not occur in the organisation of SeedDatabase, so finding
             // either afterwards can only mean that the import brought it in.
             ASSERT_TRUE(
                 lower.ExecuteBatch({"insert into AD01 (ID,MC,PID,LX,XH) values ('L1','区局','',0,1)",
                                     "insert into AD01 (ID,MC,PID,LX,XH,ZT) values ('L2','赵六','L1',1,1,'在职')"}));
             {
                 // The inner block ends the writer, and with it its hold on the file, before the
                 // import dialog opens the same file.
                 admin::DataFileWriter file(t.Path("lower.vrx"));
                 ASSERT_TRUE(file.Create());
                 ASSERT_EQ(admin::ExportDataFile(lower, file, {}, nullptr, ""), "");
             }
             lower.Close();
             t.Files().QueueAnswer(ui::FileChoice{t.Path("lower.vrx")});
             t.Dialogs().QueueScript([&t](ui::Dialog& dialog) {
                 auto& d = static_cast<CDlgImportReport&>(dialog);
                 d.OnCommand(IDC_BROWSE);
                 // The lower office's unit has to go under a unit of the program's own, and U1 is
                 // the top one from SeedDatabase.
                 d.SelectReceivingUnit("U1");
                 t.Messages().QueueAnswer(ui::IDYES);
                 d.OnCommand(IDC_RUN);
                 d.EndDialog(ui::IDCANCEL);
             });
             ASSERT_TRUE(t.MainFrame().Dispatcher().Execute(cmd::kImportReportData));
             // L2 lies below L1 in the imported data. Its absence shows that the tree was not
             // filled from rows the database had refused.
             EXPECT_EQ(t.TreePanel().FindItemById("L2"), nullptr);
         }},
    };
    return roads;
}

} // namespace
