// The automatic batch import: what a drop holds and the run that writes it.
#include "archive/AutoImport.h"
#include "platform/ui/core/MessageBox.h"
#include "tests/admin/AdminTestSupport.h"

#include <map>

namespace {

namespace fs = std::filesystem;

TEST(AutoImportKinds, KindComesFromTheFileNamesExtension) {
    // The last extension of the file name decides, in upper or lower case: 3 for Word, 2 for
    // Excel, 4 for PDF, -1 for the rest. A dot in a folder name does not count, a name without a
    // dot has no extension, and .docm does not pass as a longer .doc.
    const std::pair<const char*, int> cases[] = {
        {"/a/报告.doc", 3},   {"/a/B.DOCX", 3},  {"/a/c.Xls", 2},  {"/a/d.xlsx", 2}, {"/a/e.PDF", 4},
        {"/x.doc/a.jpg", -1}, {"/a/f.docm", -1}, {"/a/g.txt", -1}, {"/a/pdf", -1},   {"/a/.pdf.bak", -1},
    };
    for (const auto& [path, kind] : cases) {
        EXPECT_EQ(archive::ArchiveKindOfFile(path), kind) << path;
        EXPECT_EQ(archive::IsSupportedFile(path), kind >= 0) << path;
    }
}

// Each test starts with the same folder tree on disk and an import whose hooks write into the
// members below, so a run can be checked both by its calls and by the rows in the database.
class AutoImport : public admintest::AdminTest {
protected:
    void SetUp() override {
        AdminTest::SetUp();
        m_root = m_dir.File("drop");
        // Each path serves a case: c.txt is of an unsupported type, notes.doc lies beside a
        // sub-folder, the second 单位A has the name of the first under another parent, and O'Brien
        // brings a quote into the SQL.
        for (const char* file :
             {"单位A/科室1/张三/a.doc", "单位A/科室1/张三/b.pdf", "单位A/科室1/张三/c.txt", "单位A/科室1/李四/d.xlsx",
              "单位A/notes.doc", "其他/单位A/科室1/王五/e.PDF", "O'Brien/f.docx"}) {
            Touch(file);
        }
        // Touch makes folders only on the way to a file, so the empty folder has to be created by
        // itself.
        fs::create_directories(m_root + "/单位A/科室2");
    }
    void Touch(const std::string& relative) {
        const fs::path path = fs::path(m_root) / relative;
        fs::create_directories(path.parent_path());
        admintest::WriteBytes(path.string(), "content of " + relative);
    }
    std::string Path(const std::string& relative) const { return m_root + "/" + relative; }

    // Hooks that count the tree's children, keep the added nodes and the stored documents.
    archive::AutoImportHooks Hooks() {
        archive::AutoImportHooks hooks;
        // A parent not seen before counts as having 0 children, because the map's operator[]
        // creates the entry. The hooks hold the fixture's pointer and must not outlive it.
        hooks.childCount = [this](const std::string& parent) { return m_children[parent]; };
        hooks.addNode = [this](const std::string& parent, const OrgNode& node) {
            // Raising the count with each added node lets the next sibling get the following
            // number.
            ++m_children[parent];
            m_added.push_back(node);
        };
        hooks.storeDocument = [this](const archive::AutoImportDocument& document) {
            m_stored.push_back(document);
            // An empty text means that the document was stored; any other text is the cause of the
            // failure.
            return document.name != "refused" ? std::string() : std::string("错误原因：拒绝写入AD02");
        };
        hooks.progress = [this](long done, long total) { m_progress.emplace_back(done, total); };
        return hooks;
    }

    std::string m_root;
    std::map<std::string, int> m_children;
    std::vector<OrgNode> m_added;
    std::vector<archive::AutoImportDocument> m_stored;
    std::vector<std::pair<long, long>> m_progress;
};

TEST_F(AutoImport, FolderWithSubFoldersIsAUnitAndItsLeafFoldersPersons) {
    const archive::AutoImportPlan plan = archive::AnalyseDrop(true, {Path("单位A") + "/"});
    // A parent stands before its children, so its id exists when they are written. The paths begin
    // with the dropped folder's own name, and the slash at the end of the drop leaves no trace in
    // them.
    EXPECT_EQ(plan.unitPaths, (std::vector<std::string>{"单位A", "单位A/科室1"}));
    EXPECT_EQ(plan.personPaths, (std::vector<std::string>{"单位A/科室1/张三", "单位A/科室1/李四"}));
    // Files beside sub-folders and unsupported files are not taken; an empty leaf folder is nobody.
    EXPECT_EQ(plan.relativePaths, (std::vector<std::string>{"单位A/科室1/张三/a.doc", "单位A/科室1/张三/b.pdf",
                                                            "单位A/科室1/李四/d.xlsx"}));
    EXPECT_EQ(plan.files.front(), Path("单位A/科室1/张三/a.doc"));
}

TEST_F(AutoImport, DropsOfOneLeafFolderOrOfEquallyNamedFolders) {
    const archive::AutoImportPlan leaf = archive::AnalyseDrop(true, {Path("单位A/科室1/张三")});
    // Dropped by itself, the folder has no parent unit in the plan, so the person's path is the
    // bare folder name. Of its three files c.txt is left out.
    EXPECT_TRUE(leaf.unitPaths.empty());
    EXPECT_EQ(leaf.personPaths, std::vector<std::string>{"张三"});
    EXPECT_EQ(leaf.FileCount(), 2u);

    // Folders whose relative paths are equal become one unit. The second drop adds only 王五 and one
    // file: 2 + 1 persons and 3 + 1 files.
    const archive::AutoImportPlan twice = archive::AnalyseDrop(true, {Path("单位A"), Path("其他/单位A")});
    EXPECT_EQ(twice.unitPaths, (std::vector<std::string>{"单位A", "单位A/科室1"}));
    EXPECT_EQ(twice.personPaths.size(), 3u);
    EXPECT_EQ(twice.FileCount(), 4u);

    const archive::AutoImportPlan nothing = archive::AnalyseDrop(true, {Path("单位A/科室2")});
    EXPECT_TRUE(nothing.IsEmpty());
}

TEST_F(AutoImport, FileModeTakesTheSupportedDocumentsOnly) {
    const archive::AutoImportPlan plan = archive::AnalyseDrop(
        false, {Path("单位A/科室1/张三/a.doc"), Path("单位A/科室1/张三/c.txt"), Path("O'Brien/f.docx")});
    EXPECT_EQ(plan.UnitCount() + plan.PersonCount(), 0u);
    EXPECT_EQ(plan.directFiles, (std::vector<std::string>{Path("单位A/科室1/张三/a.doc"), Path("O'Brien/f.docx")}));
    // File mode makes no tree and takes no database: every document goes to the person named in
    // the call, through the store hook.
    const archive::AutoImportResult result = archive::RunFileImport(plan, "P1", Hooks());
    EXPECT_EQ(result.stored, 2);
    ASSERT_EQ(m_stored.size(), 2u);
    EXPECT_EQ(m_stored[1].personId, "P1");
    // The record's name is the file name without its folder and extension.
    EXPECT_EQ(m_stored[1].name, "f");
    EXPECT_EQ(m_stored[1].kind, 3);
    EXPECT_EQ(m_progress.back(), std::make_pair(2L, 2L));
    EXPECT_EQ(archive::AutoImportSummary(result), "自动批量导入文件成功！\r\n导入档案 2 份");
}

TEST_F(AutoImport, FolderRunWritesTheTreeUnderTheSelectedUnit) {
    AddUnit(m_db, "TOP", "", "上级");
    // Four children are already there, so the first new unit gets XH 5, as the query below
    // expects.
    m_children["TOP"] = 4;
    const archive::AutoImportPlan plan = archive::AnalyseDrop(true, {Path("单位A"), Path("O'Brien")});
    // O'Brien is dropped as a leaf folder and so becomes a person directly under the selected
    // unit, with LX 1 where a unit has 0.
    const archive::AutoImportResult result = archive::RunFolderImport(m_db, plan, "TOP", Hooks());
    EXPECT_EQ(result.failures, 0);
    EXPECT_EQ(result.stored, 4);
    ASSERT_EQ(m_added.size(), 5u); // 单位A, 科室1, 张三, 李四, O'Brien
    const OrgNode& unit = m_added[0];
    EXPECT_EQ(
        m_db.QueryValue("select PID||'/'||MC||'/'||LX||'/'||ZT||'/'||XH from AD01 where ID=" + SqlQuoteText(unit.ID)),
        "TOP/单位A/0/在职/5");
    const OrgNode& zhang = m_added[2];
    EXPECT_EQ(zhang.MC, "张三");
    // The department's id is made during the run, so the person's PID can be right only if the
    // department was written first.
    EXPECT_EQ(m_db.QueryValue("select PID from AD01 where ID=" + SqlQuoteText(zhang.ID)), m_added[1].ID);
    EXPECT_EQ(m_db.QueryValue("select LX from AD01 where MC='O''Brien'"), "1");
    EXPECT_EQ(m_stored[0].personId, zhang.ID);
    EXPECT_EQ(m_stored[0].name, "a");
    EXPECT_EQ(m_stored[2].kind, 2);
    // Folders and documents count as steps alike: 5 nodes and 4 files make 9.
    EXPECT_EQ(m_progress.back(), std::make_pair(9L, 9L));
}

// Folder names are names as a clerk types them: kept without the spaces at their ends, as the look-ups compare
// them, while the documents still go to the folder's person.
TEST_F(AutoImport, FolderNamesAreKeptWithoutSpacesAtTheirEnds) {
    // Three names with a space at the end: two plain ones and the wide space U+3000, which a trim
    // of ASCII blanks would leave in place.
    Touch("单位B /科室\u3000/周八 /g.doc");
    const archive::AutoImportPlan plan = archive::AnalyseDrop(true, {Path("单位B ")});
    const archive::AutoImportResult result = archive::RunFolderImport(m_db, plan, "", Hooks());
    EXPECT_EQ(result.failures, 0);
    ASSERT_EQ(m_added.size(), 3u);
    EXPECT_EQ(m_added[0].MC + "/" + m_added[1].MC + "/" + m_added[2].MC, "单位B/科室/周八");
    EXPECT_EQ(m_db.QueryValue("select count(*) from AD01 where MC in ('单位B','科室','周八')"), "3");
    ASSERT_EQ(m_stored.size(), 1u);
    // The document is matched to its person although its path still has the spaces that the stored
    // name has lost.
    EXPECT_EQ(m_stored[0].personId, m_added[2].ID);
}

// A unit whose insert fails is named with its cause, everything below it is left out and named, and the unit made
// before it is told; nothing is shown from the logic.
TEST_F(AutoImport, FailedUnitSkipsEverythingBelowItAndNamesEachItem) {
    Exec(m_db,
         "create trigger refuse before insert on AD01 when new.MC='科室1' begin select raise(abort,'没有空间'); end");
    const archive::AutoImportPlan plan = archive::AnalyseDrop(true, {Path("单位A")});
    // Must exist before the run, since it records the message boxes asked for while it lives.
    ui::MessageBoxSeam seam;
    const archive::AutoImportResult result = archive::RunFolderImport(m_db, plan, "", Hooks());
    EXPECT_TRUE(seam.Shown().empty());
    // The department itself, its 2 persons and their 3 files. Every item left out counts, not just
    // the insert that failed.
    EXPECT_EQ(result.failures, 1 + 2 + 3);
    ASSERT_EQ(result.failed.size(), 6u);
    EXPECT_EQ(result.failed[0].what, "文件夹 单位A/科室1");
    // The first item carries the database's own message; those below it get a fixed text saying
    // that their folder was not imported.
    EXPECT_NE(result.failed[0].cause.find("没有空间"), std::string::npos) << result.failed[0].cause;
    EXPECT_EQ(result.failed[1].what, "文件夹 单位A/科室1/张三");
    EXPECT_EQ(result.failed[5].what, "文件 " + Path("单位A/科室1/李四/d.xlsx"));
    EXPECT_EQ(result.failed[5].cause, "所在的文件夹未能导入");
    EXPECT_EQ(result.unitsMade, std::vector<std::string>{"单位A"});
    EXPECT_TRUE(m_stored.empty());
    // 单位A stays although the run failed below it, so the run as a whole is not one transaction.
    EXPECT_EQ(m_db.QueryValue("select count(*) from AD01"), "1");
    EXPECT_EQ(archive::AutoImportSummary(result),
              "自动批量导入部分失败，6 项未导入！\r\n导入档案 0 份，新增单位 1 个、人员 0 人");
}

} // namespace
