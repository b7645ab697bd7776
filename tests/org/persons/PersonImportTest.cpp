/*
 * Runs imports of persons and departments from sheet rows into a test database and checks what was
 * stored, refused and reported. The Import helper feeds rows to PersonImport, which writes to the
 * database and to a ListImportTarget; the nodes are then loaded back and looked up by name.
 * Further tests write sheets with the program's own writer and read them again, to check how
 * columns are placed by title and how refused rows are saved. Rows begin with the titles, which
 * are sheet row 1, so rows[i] is reported as sheet row i + 1.
 */
#include "org/persons/ListImportTarget.h"
#include "org/persons/PersonImport.h"
#include "org/tree/OrgNodeLoader.h"
#include "platform/office/XlsxReader.h"
#include "platform/office/XlsxWriter.h"
#include "tests/org/OrgTestSupport.h"

#include <filesystem>

namespace {

// EXPECT is used because gtest's ASSERT macros return without a value and so do not compile in a
// function that returns rows.
office::Rows FixtureRows(const std::string& name) {
    office::Workbook book;
    const auto result = office::ReadXlsxFile(std::string(VELM_FIXTURES_DIR) + "/import/" + name, book);
    EXPECT_TRUE(result.ok) << result.error;
    const office::Sheet* sheet = book.Find(persons::kImportSheetName);
    // A workbook with no sheet of the import's name is read from its first sheet; At counts from
    // 1.
    if (sheet == nullptr) {
        sheet = book.At(1);
    }
    return sheet->Block(sheet->UsedRange());
}

// A visible prefix instead of real encryption lets a test see that the cipher was applied: a typed
// 123 must be stored as enc:123.
std::optional<std::string> Cipher(const std::string& typed) {
    return "enc:" + typed;
}

// What one import reported, together with what the database held afterwards. The map also contains
// nodes that stood there before the import. Nodes sharing a name leave only one entry, so tests
// with duplicate names count them by SQL instead.
struct ImportRun {
    persons::ImportOutcome outcome;
    std::map<std::string, std::unique_ptr<OrgNode>> stored; // by name
};

// An empty baseId imports at the top level. The caller must pass the number of children the base
// already has, because new nodes are numbered after it: with 2 children the next one gets 3.
ImportRun Import(orgtest::TestDatabase& db, const office::Rows& rows, const std::string& baseId, int baseChildren,
                 int edition = 1) {
    persons::ListImportTarget target;
    // Only the address matters: it serves as a non-null handle for the base item, while the top
    // level is the null handle.
    int base = 0;
    persons::ImportTarget::Handle baseItem = baseId.empty() ? nullptr : &base;
    target.SetChildCount(baseItem, baseChildren);
    persons::PersonImport import(db.Db(), target, edition, Cipher);
    // Ids are predictable and distinct within one run. The counter starts again at id1 on every
    // call, so a second import into the same database must not store anything if the first one
    // did.
    int next = 0;
    import.newId = [&next] { return "id" + std::to_string(++next);
};
ImportRun run;
run.outcome = import.Run(rows, baseId, baseItem);
auto loaded = OrgNodeLoader::Load(db.Db(), 2026);
for (auto& node : loaded.value()) {
    run.stored[node->MC] = std::move(node);
}
// The target must have received one node for each department and person reported as stored, which
// keeps the tree in step with the database.
EXPECT_EQ(target.Nodes().size(), static_cast<std::size_t>(run.outcome.departments + run.outcome.persons));
return run;
} // namespace

} // namespace

// Both workbooks must give the same result, whichever program wrote them. Two persons already
// stand below the unit, so its new departments take the numbers 3 and 4, while the persons inside
// each department start at 1.
TEST(PersonImport, FixturesOfEitherMakerImportBelowAUnit) {
    for (const char* fixture : {"persons_libxlsxwriter.xlsx", "persons_calc.xlsx"}) {
        SCOPED_TRACE(fixture);
        orgtest::TestDatabase db;
        db.AddUnit("u", "市纪委", "", 1);
        db.AddPerson("old1", "甲", "u", 1);
        db.AddPerson("old2", "乙", "u", 2);
        const ImportRun run = Import(db, FixtureRows(fixture), "u", 2);

        EXPECT_EQ(run.outcome.stored, 4);
        // Four stored and two refused rows account for the six data rows of the fixture.
        EXPECT_EQ(run.outcome.Summary(), "成功导入 4 行（新增部门 2 个，人员 2 人），2 行未导入");
        ASSERT_EQ(run.outcome.failed.size(), 2u);
        EXPECT_EQ(run.outcome.failed[0].sheetRow, 5);
        EXPECT_EQ(run.outcome.failed[0].reason, "姓名不能为空！");
        EXPECT_EQ(run.outcome.failed[1].sheetRow, 6);
        EXPECT_EQ(run.outcome.failed[1].reason, "zhangsan 登录用户名已经存在！");

        const OrgNode& a = *run.stored.at("纪检一室");
        const OrgNode& b = *run.stored.at("纪检二室");
        const OrgNode& p1 = *run.stored.at("张三");
        const OrgNode& p4 = *run.stored.at("赵六");
        EXPECT_EQ(a.PID, "u");
        EXPECT_EQ(a.XH, 3);
        EXPECT_EQ(a.ZT, "在职");
        EXPECT_EQ(a.LX, 0);
        EXPECT_EQ(b.PID, "u");
        EXPECT_EQ(b.XH, 4);
        EXPECT_EQ(p1.PID, a.ID);
        EXPECT_EQ(p1.XH, 1);
        // All 18 digits must survive as text, as must the quote and the #BZ# in the remark below.
        EXPECT_EQ(p1.SFZ, "110101196304121234");
        EXPECT_EQ(p1.YHMM, "enc:123");
        EXPECT_EQ(p1.SJ, "13800138000");
        EXPECT_EQ(p4.PID, b.ID);
        EXPECT_EQ(p4.XH, 1);
        EXPECT_EQ(p4.BZ, "O'Brien #BZ#");
        EXPECT_EQ(p4.ZT, "退休");
        EXPECT_EQ(run.stored.count("王五"), 0u);
        // Three nodes from the setup and four imported ones.
        EXPECT_EQ(run.stored.size(), 7u);

        // The titles come first and the refused rows follow in order, so index 2 is the second
        // refusal.
        const office::Rows retry = run.outcome.RetrySheet();
        ASSERT_EQ(retry.size(), 3u);
        EXPECT_EQ(retry[0], persons::ImportColumnTitles());
        EXPECT_EQ(retry[2][1], "王五");
        EXPECT_EQ(retry[2][0], "纪检一室") << "the department of the rows above, for the row to come alone";
    }
}

// 部门 alone makes a unit of its name. A row that names a person and the person's department (a roster
// that fills 部门 on every row) stores the person in the unit of that name below the base: the one a row
// above made, or one that stood there before, or one made once; the rows below without 部门 follow it.
TEST(PersonImport, APersonsRowNamesItsDepartmentWhichIsTakenOrMadeOnce) {
    // The unit d1 already holds two persons, so a third person imported into it must get number 3.
    orgtest::TestDatabase db;
    db.AddUnit("u", "市纪委", "", 1);
    db.AddUnit("d1", "纪检一室", "u", 1);
    db.AddPerson("p0", "甲", "d1", 1);
    db.AddPerson("p1", "乙", "d1", 2);
    // The row is as wide as the titles so that index 17, the remark, can be set while the name at
    // index 1 stays empty.
    office::Row onlyARemark(persons::ImportColumnTitles().size());
    onlyARemark[0] = "财务科";
    onlyARemark[17] = "内设机构";
    // Sheet row 2 makes 办公室 and row 3 follows it. Row 5 finds the same unit because the
    // ideographic space after the name is ignored. In row 6 the name is only a blank, so the row
    // counts as a department alone and makes a second 办公室.
    const office::Rows rows = {persons::ImportColumnTitles(), {"办公室", "张三"}, {"", "李四"}, {"纪检一室", "王五"},
                               {"办公室\u3000", "赵六"},      {"办公室", " "},    onlyARemark};
    const ImportRun run = Import(db, rows, "u", 1);
    // Five rows make six nodes, because the row of 张三 adds both the department and the person.
    EXPECT_EQ(run.outcome.Summary(), "成功导入 5 行（新增部门 2 个，人员 4 人），1 行未导入");
    // Two units have this name by now; ordering by XH picks the earlier one, made by the first
    // data row.
    const std::string office = db.Db().QueryValue("select ID from AD01 where MC='办公室' order by XH");
    EXPECT_EQ(run.stored.at("张三")->PID, office);
    EXPECT_EQ(run.stored.at("李四")->PID, office);
    EXPECT_EQ(run.stored.at("赵六")->PID, office);
    EXPECT_EQ(run.stored.at("李四")->XH, 2);
    EXPECT_EQ(run.stored.at("王五")->PID, "d1");
    EXPECT_EQ(run.stored.at("王五")->XH, 3);
    // 部门 alone keeps its meaning: a new unit, the second 办公室.
    EXPECT_EQ(db.Db().QueryValue("select count(*) from AD01 where MC='办公室' and LX=0 and PID='u'"), "2");
    EXPECT_EQ(db.Db().QueryValue("select count(*) from AD01 where MC='纪检一室' and LX=0"), "1");
    // A department's row with a person's fields but no name: neither the person nor the department is stored,
    // a unit being made with its first person stored.
    ASSERT_EQ(run.outcome.failed.size(), 1u);
    EXPECT_EQ(run.outcome.failed[0].sheetRow, 7);
    // The refused row is handed back exactly as it came in, so it can be mended and imported
    // again.
    EXPECT_EQ(run.outcome.failed[0].cells, rows[6]);
    EXPECT_EQ(run.outcome.failed[0].reason, "姓名不能为空！");
    EXPECT_EQ(db.Db().QueryValue("select count(*) from AD01 where MC='财务科'"), "0");

    // The row mended makes its 财务科 once, with its person.
    office::Row mended = onlyARemark;
    mended[1] = "钱七";
    // A fresh database, in which the department cannot be found and has to be made.
    orgtest::TestDatabase other;
    other.AddUnit("u", "市纪委", "", 1);
    const ImportRun again = Import(other, {persons::ImportColumnTitles(), mended, {"", "孙八"}}, "u", 0);
    // Two rows, three nodes: the mended row brings its department along.
    EXPECT_EQ(again.outcome.Summary(), "成功导入 2 行（新增部门 1 个，人员 2 人），0 行未导入");
    EXPECT_EQ(other.Db().QueryValue("select count(*) from AD01 where MC='财务科' and LX=0 and PID='u'"), "1");
    EXPECT_EQ(again.stored.at("孙八")->PID, again.stored.at("财务科")->ID);
    EXPECT_EQ(again.stored.at("孙八")->XH, 2);
}

// Text the files cannot hold is refused row by row, named by its column; a refused department takes its
// persons with it. The list that "保存..." writes leaves the typed passwords out.
TEST(PersonImport, UnstorableTextIsRefusedAndSavedRowsCarryNoPassword) {
    orgtest::TestDatabase db;
    // The position in a message counts characters, not bytes: the emoji after 部门 is the 3rd
    // character although it takes several bytes. 钱八 has nothing wrong of its own and fails only
    // because its department was refused; 好部门 ends that chain, and 孙九 fails for its own remark.
    const office::Rows rows = {persons::ImportColumnTitles(),
                               {"", "赵😀"},
                               {"部门😀"},
                               {"", "钱八"},
                               {"好部门"},
                               {"", "孙九", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "备注한"}};
    ImportRun run = Import(db, rows, "", 0);
    ASSERT_EQ(run.outcome.failed.size(), 4u);
    EXPECT_EQ(run.outcome.failed[0].reason, "姓名中的第2个字“😀”（U+1F600）无法保存，请修改！");
    EXPECT_EQ(run.outcome.failed[1].reason, "部门中的第3个字“😀”（U+1F600）无法保存，请修改！");
    EXPECT_EQ(run.outcome.failed[2].reason, "部门未导入");
    EXPECT_EQ(run.outcome.failed[3].reason, "备注中的第3个字“한”（U+D55C）无法保存，请修改！");
    // Only 好部门 got through.
    EXPECT_EQ(run.stored.size(), 1u);

    // Only the user name at index 20 and the password at index 21 are filled, so the missing name
    // gets the row refused.
    office::Rows passwords = {persons::ImportColumnTitles(), {"", "", "", "", "", "", "", "", "", "",   "",
                                                              "", "", "", "", "", "", "", "", "", "li", "secret1"}};
    run = Import(db, passwords, "", 0);
    ASSERT_EQ(run.outcome.failed.size(), 1u);
    EXPECT_EQ(run.outcome.RetrySheet()[1][21], "secret1") << "kept in the sheet for another try";
    // Unlike the retry sheet, this one blanks the password and adds the reason as an extra column
    // at index 22.
    const office::Rows saved = run.outcome.FailedSheet();
    EXPECT_EQ(saved[1][20], "li");
    EXPECT_EQ(saved[1][21], "") << "no password leaves the program in the saved list";
    EXPECT_EQ(saved[1][22], "姓名不能为空！");
}

TEST(PersonImport, SavedFailedRowsReadBackEqual) {
    orgtest::TestDatabase db;
    const ImportRun run = Import(db, FixtureRows("persons_libxlsxwriter.xlsx"), "", 0);
    const office::Rows failed = run.outcome.FailedSheet();
    // The titles and the fixture's two refused rows.
    ASSERT_EQ(failed.size(), 3u);
    EXPECT_EQ(failed[0].back(), "未导入原因");
    EXPECT_EQ(failed[2].back(), "zhangsan 登录用户名已经存在！");

    // mkdtemp replaces the XXXXXX in place, so the pattern must be a writable array and not a
    // string literal.
    char pattern[] = "/tmp/velm-import-XXXXXX";
    const std::string folder = mkdtemp(pattern);
    std::string error;
    ASSERT_TRUE(office::WriteXlsx(folder + "/failed.xlsx", persons::kImportSheetName, failed, error)) << error;
    office::Workbook book;
    ASSERT_TRUE(office::ReadXlsxFile(folder + "/failed.xlsx", book).ok);
    // The block is first row, first column, last row, last column: three rows by 23 columns, the
    // 22 titles plus the reason. Empty cells must come back as empty text for the rows to be
    // equal.
    EXPECT_EQ(book.At(1)->Block({1, 1, 3, 23}), failed);
    std::filesystem::remove_all(folder);
}

TEST(PersonImport, RowsWithoutDepartmentsAndRefusedDepartments) {
    orgtest::TestDatabase db;
    // At the top level persons and departments share one numbering: after 3 existing children the
    // person gets 4 and the department 5. Inside the new department counting starts at 1.
    office::Rows rows = {persons::ImportColumnTitles(), {"", "顶层人"}, {"部门甲"}, {"", "甲一"}};
    ImportRun run = Import(db, rows, "", 3);
    EXPECT_EQ(run.stored.at("顶层人")->PID, "");
    EXPECT_EQ(run.stored.at("顶层人")->XH, 4);
    EXPECT_EQ(run.stored.at("部门甲")->XH, 5);
    EXPECT_EQ(run.stored.at("甲一")->XH, 1);

    // A department that cannot be stored takes its persons with it; the next department goes on.
    orgtest::TestDatabase broken;
    // The trigger makes the database itself reject the insert, a failure that appears only after
    // the row's own checks have passed.
    broken.Exec(
        "create trigger no_dept before insert on AD01 when new.MC='坏部门' begin select raise(abort,'refused'); end");
    // The empty row 4 is neither stored nor refused, but it does not end the refused department:
    // p2 below it fails too. It still counts as a sheet row, so p2 is reported at row 5.
    rows = {persons::ImportColumnTitles(), {"坏部门"}, {"", "p1"}, {""}, {"", "p2"}, {"好部门"}, {"", "p3"}};
    run = Import(broken, rows, "", 0);
    EXPECT_EQ(run.outcome.stored, 2);
    ASSERT_EQ(run.outcome.failed.size(), 3u);
    // The database's own error text must reach the user's reason.
    EXPECT_NE(run.outcome.failed[0].reason.find("refused"), std::string::npos);
    EXPECT_EQ(run.outcome.failed[1].reason, "部门未导入");
    EXPECT_EQ(run.outcome.failed[2].sheetRow, 5);
    EXPECT_EQ(run.stored.at("p3")->PID, run.stored.at("好部门")->ID);
}

// Progress is reported once per data row, counted from 1. The titles are not part of the total,
// but the empty row is, so three rows give 1/3, 2/3 and 3/3.
TEST(PersonImport, EveryRowIsReportedAsDone) {
    orgtest::TestDatabase db;
    persons::ListImportTarget target;
    persons::PersonImport import(db.Db(), target, 1, Cipher);
    std::vector<std::pair<int, int>> reports;
    import.afterRow = [&reports](int done, int total) { reports.emplace_back(done, total);
};
import.Run({persons::ImportColumnTitles(), {"部门"}, {""}, { "", "甲" }}, "", nullptr);
EXPECT_EQ(reports, (std::vector<std::pair<int, int>>{{1, 3}, {2, 3}, {3, 3}}));
}

TEST(PersonImport, EditionEightRulesAndTitlesAlone) {
    orgtest::TestDatabase db;
    // The last argument is the edition. A row with only a name passes under edition 1, which the
    // other tests use, but edition 8 also demands the ID number.
    ImportRun run = Import(db, {persons::ImportColumnTitles(), {"", "只有姓名"}}, "", 0, 8);
    ASSERT_EQ(run.outcome.failed.size(), 1u);
    EXPECT_EQ(run.outcome.failed[0].reason, "身份证不能为空！");

    // No data rows is a valid import that stores nothing and refuses nothing.
    run = Import(db, {persons::ImportColumnTitles()}, "", 0);
    EXPECT_EQ(run.outcome.stored, 0);
    EXPECT_TRUE(run.outcome.failed.empty());
}

// Sheets as clerks make them, written by our own writer and read back: every field lands below its title.
TEST(PersonImport, RowsArePlacedByTheirTitles) {
    const office::Row titles = persons::ImportColumnTitles();
    // Rows are built at full title width because the placed rows are compared whole, trailing
    // empty cells included.
    office::Row department(titles.size());
    department[0] = "纪检一室";
    office::Row person(titles.size());
    person[1] = "张三";
    person[2] = "110101196304121234";
    person[3] = "男";
    // Works on a copy and puts an empty cell in front, which moves every value one column to the
    // right.
    auto shifted = [](office::Row row) {
        row.insert(row.begin(), "");
        return row;
    };
    struct Case {
        const char* name;
        office::Rows rows;
        int titleRow;
        std::vector<std::string> unknown;
        std::vector<persons::ImportColumn> duplicates = {};
    };
    // The three layouts must all yield the same placed rows. Title rows count from 1, so a caption
    // and an empty line put the titles at 3. In the last sheet " 姓名" matches despite its blank, 说明
    // is reported as unknown and its x dropped, and the second 姓名 in column 6 is reported as a
    // duplicate: 张三 from the first one is used, not 李四.
    const Case cases[] = {
        {"empty column A", {shifted(titles), shifted(department), shifted(person)}, 1, {}},
        {"caption above the titles", {{"2013年度领导干部基本情况表"}, {}, titles, department, person}, 3, {}},
        {"columns of their own order",
         {{" 姓名", "说明", "部门", "身份证", "性别", "姓名"},
          {"", "", "纪检一室"},
          {"张三", "x", "", "110101196304121234", "男", "李四"}},
         1,
         {"说明"},
         {{"姓名", 6, false}}},
    };
    char pattern[] = "/tmp/velm-place-XXXXXX";
    const std::string folder = mkdtemp(pattern);
    for (const Case& c : cases) {
        std::string error;
        ASSERT_TRUE(office::WriteXlsx(folder + "/sheet.xlsx", persons::kImportSheetName, c.rows, error)) << error;
        office::Workbook book;
        ASSERT_TRUE(office::ReadXlsxFile(folder + "/sheet.xlsx", book).ok) << c.name;
        const std::optional<persons::PlacedRows> placed = persons::PlaceImportRows(*book.At(1));
        ASSERT_TRUE(placed) << c.name;
        EXPECT_EQ(placed->titleRow, c.titleRow) << c.name;
        EXPECT_EQ(placed->rows, (office::Rows{titles, department, person})) << c.name;
        EXPECT_EQ(placed->unknownTitles, c.unknown) << c.name;
        EXPECT_EQ(placed->duplicateColumns, c.duplicates) << c.name;
    }
    std::filesystem::remove_all(folder);

    // Without titles near the top nothing is placed, rather than columns being assigned by
    // position.
    office::Sheet untitled;
    untitled.SetCell(1, 1, "纪检一室");
    untitled.SetCell(2, 2, "张三");
    untitled.SetCell(25, 1, "部门");
    untitled.SetCell(25, 2, "姓名"); // below the rows searched
    EXPECT_FALSE(persons::PlaceImportRows(untitled));
}

TEST(PersonImport, AnIdNumberThatLostItsLastDigitsIsRefusedWithHowToMendIt) {
    orgtest::TestDatabase db;
    // An 18-digit number kept as a number shows only 15 significant digits, 1.10101199001011E+17,
    // and the last three cannot be recovered, so the row is refused. A 15-digit number fits into a
    // double exactly and is accepted for 李四.
    office::Row lost(persons::ImportColumnTitles().size());
    lost[1] = "张三";
    lost[2] = office::NumberText(110101199001011234.0); // as a General cell holds it
    office::Row fifteen = lost;
    fifteen[1] = "李四";
    fifteen[2] = office::NumberText(110101900101123.0);
    const ImportRun run = Import(db, {persons::ImportColumnTitles(), lost, fifteen}, "", 0);
    ASSERT_EQ(run.outcome.failed.size(), 1u);
    EXPECT_EQ(run.outcome.failed[0].sheetRow, 2);
    EXPECT_EQ(run.outcome.failed[0].reason,
              "身份证号码1.10101199001011E+17是以数字保存的，表格程序只保留数字的前15位：请将身份证列设为文本格式，"
              "重新输入号码后再导入！");
    EXPECT_EQ(run.stored.at("李四")->SFZ, "110101900101123");
}

TEST(PersonImport, SavedRowsCutACellTooLongForAWorkbookAndSaySo) {
    orgtest::TestDatabase db;
    office::Row row(persons::ImportColumnTitles().size());
    // The text is longer than the 32767 characters a workbook cell may hold, which matters only
    // once the refused row is saved.
    row[17] = std::string(40000, 'r'); // no name: refused
    const ImportRun run = Import(db, {persons::ImportColumnTitles(), row}, "", 0);
    const office::Rows failed = run.outcome.FailedSheet();
    ASSERT_EQ(failed.size(), 2u);
    EXPECT_EQ(failed[1][17], std::string(office::kMaxCellChars, 'r'));
    // The note about the cut is appended to the reason for the refusal and does not replace it.
    EXPECT_EQ(failed[1][22], "姓名不能为空！；“备注”超过32767个字符，已截断");

    char pattern[] = "/tmp/velm-import-XXXXXX";
    const std::string folder = mkdtemp(pattern);
    std::string error;
    ASSERT_TRUE(office::WriteXlsx(folder + "/failed.xlsx", persons::kImportSheetName, failed, error)) << error;
    office::Workbook book;
    ASSERT_TRUE(office::ReadXlsxFile(folder + "/failed.xlsx", book).ok);
    // With the cell cut to the limit, the file can be written and reads back equal.
    EXPECT_EQ(book.At(1)->Block({1, 1, 2, 23}), failed);
    std::filesystem::remove_all(folder);
}

// Ranks and educations outside the statistics' fixed lists are stored as typed, and the outcome names each value
// the statistics will not count, with the persons holding it.
TEST(PersonImport, ValuesTheStatisticsWillNotCountAreNamed) {
    orgtest::TestDatabase db;
    // 部门, 姓名, 身份证, 性别, 状态, 出生日期, 学历, 政治面貌, 民族, 职级
    const office::Rows rows = {persons::ImportColumnTitles(),
                               {"", "甲", "", "男", "在职", "", "大学", "", "", "副科"},
                               {"", "乙", "", "男", "在职", "", "研究生", "", "", "副科"},
                               {"", "丙", "", "女", "在职", "", "大学本科", "中共党员", "", "科员"},
                               {"", "丁", "", "女", "在职", "", "", "", "", ""}};
    // 副科 is held by two persons and named once with the count 2; 大学 and 研究生 are listed singly, in
    // row order after the ranks. 大学本科 and 科员 belong to the fixed lists, and the empty fields of 丁
    // are not reported.
    const ImportRun run = Import(db, rows, "", 0);
    EXPECT_EQ(run.outcome.persons, 4);
    EXPECT_EQ(run.stored.at("甲")->ZJ, "副科");
    EXPECT_EQ(run.outcome.UncountedText(), "导入的人员中，以下信息不在统计的分类中：\r\n"
                                           "职级“副科”不在统计的职级中，按职级统计不计入（2人）\r\n"
                                           "学历“大学”不在统计的学历中，按学历统计不计入（1人）\r\n"
                                           "学历“研究生”不在统计的学历中，按学历统计不计入（1人）");
    orgtest::TestDatabase other;
    // With nothing to name, the text is empty and the heading is left out too.
    const ImportRun counted = Import(other, {persons::ImportColumnTitles(), {"", "戊", "", "男", "在职"}}, "", 0);
    EXPECT_EQ(counted.outcome.persons, 1);
    EXPECT_EQ(counted.outcome.UncountedText(), "");
}
