// Workbooks as clerks have them, made here as small writers make them, read by the import and stored.
#include "org/persons/ListImportTarget.h"
#include "org/persons/PersonImport.h"
#include "org/tree/OrgNodeLoader.h"
#include "tests/org/OrgTestSupport.h"
#include "platform/office/XlsxWriter.h"
#include "platform/text/Gbk.h"
#include "tests/platform/office/TestWorkbook.h"

#include <filesystem>
#include <fstream>

namespace {

using testbook::TextRow;

// Each instance makes a directory of its own and deletes it with its contents when it goes out of
// scope, so a path got from File() is good only while the object lives. Helpers therefore finish
// reading before their folder is destroyed.
class TempFolder {
public:
    TempFolder() {
        // mkdtemp writes the final name over the six X's, so the pattern has to be a writable
        // array, not a pointer to a literal. It returns the same buffer, and m_path copies it
        // before the array goes.
        char pattern[] = "/tmp/velm-book-XXXXXX";
        m_path = mkdtemp(pattern);
    }
    ~TempFolder() { std::filesystem::remove_all(m_path); }
    std::string File(const std::string& name) const { return m_path + "/" + name; }

private:
    std::string m_path;
};

// Taken from the import's own list rather than typed out here, so the title rows of these tests
// follow its columns and their order.
const office::Row& Titles() {
    return persons::ImportColumnTitles();
}

constexpr int kName = 1;
constexpr int kFileNumber = 16;
constexpr int kRemark = 17;
constexpr int kMobile = 19;

// Movable but not copyable, because stored owns its nodes through unique_ptr; the checks take it
// by const reference. A file that could not be read, or whose rows were not placed, fills workbook
// only, and pasted text fills everything but workbook.
struct Imported {
    persons::ImportWorkbook workbook;
    persons::ImportOutcome outcome;
    persons::RepeatedPersons repeats; // the last run's look-up, when the persons there already were left out
    std::map<std::string, std::unique_ptr<OrgNode>> stored; // by name
    int units = 0;                                          // stored, of every run
    int persons = 0;
};

struct Options {
    // All runs go into one database, so a second run meets what the first one stored.
    int runs = 1;
    // The persons there already looked up before each run and left out, as the clerk's "否" does.
    bool leaveOutRepeats = false;
    // Run on the database before the import: a trigger that refuses rows.
    std::string before;
};

// The placed rows stored, as many times as asked, into one database; the outcome is the last run's.
Imported ImportPlaced(const persons::PlacedRows& placed, const Options& options = {}) {
    Imported run;
    // A new database for each call, so no case sees rows of another and the counts below are this
    // call's alone.
    orgtest::TestDatabase db;
    if (!options.before.empty()) {
        db.Exec(options.before);
    }
    persons::ListImportTarget target;
    // Declared outside the loop so that the numbering goes on from run to run. Starting again at
    // id1 would hand the second run IDs that the first has already stored.
    int next = 0;
    for (int i = 0; i < options.runs; ++i) {
        // A new importer for each run: only the database, the target and the ID counter carry
        // over, as when a clerk imports the same file again later.
        persons::PersonImport importer(db.Db(), target, 1, [](const std::string& p) { return "enc:" + p; });
        importer.newId = [&next] { return "id" + std::to_string(++next); };
        if (options.leaveOutRepeats) {
            // Looked up inside the loop, after the run before has stored its rows, so the second
            // run finds the persons of the first. The failure is an EXPECT because ASSERT returns
            // without a value, which a function returning Imported can't do.
            run.repeats = persons::FindRepeatedPersons(db.Db(), placed.rows, "", placed.mergedAcross);
            EXPECT_TRUE(run.repeats.ok) << run.repeats.error;
            importer.LeaveOutRepeats(run.repeats);
        }
        // Flaws and merges are handed over beside the rows because the cell texts alone can't show
        // them: a cell TRUE and the typed word TRUE read the same. Each run overwrites the outcome
        // of the one before.
        run.outcome = importer.Run(placed.rows, "", nullptr, placed.flaws, placed.mergedAcross);
    }
    // Counted in the table and not taken from the outcome, which knows only the last run. Two
    // departments made again by a second run would show here as 4 instead of 2.
    run.units = std::stoi(db.Db().QueryValue("select count(*) from AD01 where LX=0"));
    run.persons = std::stoi(db.Db().QueryValue("select count(*) from AD01 where LX=1"));
    auto loaded = OrgNodeLoader::Load(db.Db(), 2026);
    for (auto& node : loaded.value()) {
        // std::move is only a cast here; the node is emptied by the assignment, after its name has
        // been read for the key. Of nodes with equal names the last one loaded stays, so how many
        // were stored has to be asked of units and persons, not of this map.
        run.stored[node->MC] = std::move(node);
    }
    return run;
}

// The workbook file read by the import and stored (see ImportPlaced).
Imported ImportFile(const std::string& path, const Options& options = {}) {
    const persons::ImportWorkbook workbook = persons::ReadImportWorkbook(path);
    // Returns before placed is dereferenced, with the workbook alone filled in, so that the caller
    // can still look at the reading error.
    if (!workbook.read.ok || !workbook.placed) {
        Imported run;
        run.workbook = workbook;
        return run;
    }
    Imported run = ImportPlaced(*workbook.placed, options);
    run.workbook = workbook;
    return run;
}

// Writes the described workbook to a real file, so a case goes through packing, reading, placing
// and storing. The result is complete before folder is destroyed, and nothing in it needs the file
// afterwards.
Imported ImportBook(const testbook::BookSpec& spec, const Options& options = {}) {
    TempFolder folder;
    testbook::WriteFile(folder.File("book.xlsx"), testbook::Package(testbook::Book(spec)));
    return ImportFile(folder.File("book.xlsx"), options);
}

Imported ImportBook(const testbook::BookSpec& spec, int runs) {
    Options options;
    options.runs = runs;
    return ImportBook(spec, options);
}

} // namespace

TEST(ImportWorkbook, TitlesMatchAsClerksWriteThem) {
    // The number is the zero-based column, and -1 means no title. Spaces and line breaks inside a
    // title don't count, so "部 门" gives 0 and "出生\r\n年月" gives 5. Several wordings may share a
    // column, as the three for 身份证 share 2. A title that is blank once its spaces are gone must
    // give -1, not 0, which is 部门.
    const std::pair<const char*, int> titles[] = {
        {"姓名", 1},          {"姓  名", 1},       {"部 门", 0},      {"性\u3000别", 3},   {"出生\n日期", 5},
        {" 手机 ", 19},       {"身份证号", 2},     {"身份证号码", 2}, {"公民身份号码", 2}, {"出生年月", 5},
        {"参加工作日期", 10}, {"出生\r\n年月", 5}, {"说明", -1},      {"\u3000", -1},      {"", -1},
    };
    for (const auto& [title, field] : titles) {
        EXPECT_EQ(persons::FieldOfTitle(title), field) << title;
    }
}

// One workbook for each way clerks' workbooks came in wrong: what each reads and stores now.
TEST(ImportWorkbook, WorkbooksAsClerksHaveThem) {
    const std::string titleRow = TextRow(1, Titles());
    // The check runs only after the loop has asserted that the workbook was read and its rows
    // placed, so it may dereference placed without asking.
    struct Case {
        const char* name;
        // As the cases use it, a sheet is its name, its rows, its state such as "hidden", then the
        // XML of its merges and of its columns, and last a table. The second list of the book
        // holds the number formats.
        testbook::BookSpec spec;
        std::function<void(const Imported&)> check;
    };
    const Case cases[] = {
        {"titles aligned with spaces and their usual variants",
         {{{"Sheet1", TextRow(1, {"部 门", "姓  名", "身份证号码", "性\u3000别", "出生\n年月"}) +
                          TextRow(2, {"办公室"}) + TextRow(3, {"", "张三", "110101196304121234", "男", "1963.04"})}}},
         [](const Imported& r) {
             EXPECT_TRUE(r.workbook.placed->unknownTitles.empty());
             // Row 2 has a 部门 and no 姓名, so it makes a department and counts as a row of its own:
             // one department and one person are 2 rows. Row 3 leaves 部门 empty and goes under the
             // department above it.
             EXPECT_EQ(r.outcome.Summary(), "成功导入 2 行（新增部门 1 个，人员 1 人），0 行未导入");
             const OrgNode& p = *r.stored.at("张三");
             EXPECT_EQ(p.PID, r.stored.at("办公室")->ID);
             EXPECT_EQ(p.SFZ, "110101196304121234");
             EXPECT_EQ(p.XB, "男");
             EXPECT_EQ(p.CSRQ, "1963.04");
         }},
        {"an instructions sheet before the data",
         {{{"填表说明", TextRow(1, {"请按下表填写：部门、姓名各占一列"})},
           {"人员", titleRow + TextRow(2, {"", "张三"})}}},
         [](const Imported& r) {
             // The instructions do mention 部门 and 姓名, but inside one sentence in one cell. Such a
             // cell is no title, so the sheet is passed over.
             EXPECT_EQ(r.workbook.sheetName, "人员");
             EXPECT_EQ(r.stored.count("张三"), 1u);
         }},
        {"a hidden list sheet with titles of its own before the data",
         {{{"Lists", TextRow(1, {"性别", "学历"}) + TextRow(2, {"男", "大学"}), "hidden"},
           {"Sheet2", titleRow + TextRow(2, {"", "张三"})}}},
         [](const Imported& r) {
             // 性别 and 学历 on the hidden sheet must not win just because that sheet comes first.
             EXPECT_EQ(r.workbook.sheetName, "Sheet2");
             EXPECT_EQ(r.stored.count("张三"), 1u);
         }},
        {"基本情况表 wherever it stands",
         {{{"人员", titleRow + TextRow(2, {"", "李四"})}, {"基本情况表", titleRow + TextRow(2, {"", "张三"})}}},
         [](const Imported& r) {
             // Both sheets have titles and data, so here the name decides over the order. 李四 must
             // be missing, since only one sheet is read and the two are not joined.
             EXPECT_EQ(r.workbook.sheetName, "基本情况表");
             EXPECT_EQ(r.stored.count("李四"), 0u);
         }},
        {"部门 merged down over its persons",
         {{{"S",
            titleRow + TextRow(2, {"办公室", "张三"}) + TextRow(3, {"", "李四"}) + TextRow(4, {"财务科", "王五"}) +
                TextRow(5, {"", "赵六"}),
            "", R"(<mergeCells count="2"><mergeCell ref="A2:A3"/><mergeCell ref="A4:A5"/></mergeCells>)"}}},
         [](const Imported& r) {
             // Only the top cell of a merge holds text, so A3 and A5 are empty in the file. The
             // departments come from rows that also hold a person, so 4 rows give 2 departments
             // and 4 persons; there is no separate department row to count.
             EXPECT_EQ(r.outcome.Summary(), "成功导入 4 行（新增部门 2 个，人员 4 人），0 行未导入");
             EXPECT_EQ(r.stored.at("张三")->PID, r.stored.at("办公室")->ID);
             EXPECT_EQ(r.stored.at("李四")->PID, r.stored.at("办公室")->ID);
             EXPECT_EQ(r.stored.at("王五")->PID, r.stored.at("财务科")->ID);
             EXPECT_EQ(r.stored.at("赵六")->PID, r.stored.at("财务科")->ID);
         }},
        {"a file number shown with leading zeros",
         {{{"S",
            titleRow + "<row r=\"2\">" + testbook::Text(2, 2, "张三") + testbook::Number(2, 17, "123", 1) + "</row>"}},
          {{0, "000000"}}},
         [](const Imported& r) { EXPECT_EQ(r.stored.at("张三")->DABH, "000123"); }},
        {"an error value, a boolean and a formula without a result in 手机",
         {{{"S", titleRow + "<row r=\"2\">" + testbook::Text(2, 2, "张三") +
                     R"(<c r="T2" t="e"><f>VLOOKUP(B2,X:Y,2,0)</f><v>#N/A</v></c></row>)" + "<row r=\"3\">" +
                     testbook::Text(3, 2, "李四") + R"(<c r="T3" t="b"><v>1</v></c></row>)" + "<row r=\"4\">" +
                     testbook::Text(4, 2, "王五") + R"(<c r="T4"><f>B4&amp;"x"</f></c></row>)" +
                     TextRow(5, {"", "赵六", "", "", "", "", "", "", "", "",
                                 "", "",     "", "", "", "", "", "", "", "13800138000"})}}},
         [](const Imported& r) {
             // Each flawed cell refuses its own row and no other: rows 2 to 4 fail, while 赵六 in
             // row 5, with an ordinary number in the same column, is stored.
             ASSERT_EQ(r.outcome.failed.size(), 3u);
             EXPECT_EQ(r.outcome.failed[0].reason, "“手机”是错误值#N/A：请在表格程序中改正后再导入");
             EXPECT_EQ(r.outcome.failed[1].reason, "“手机”是逻辑值TRUE，不是文字：请在表格程序中改为文字后再导入");
             EXPECT_EQ(r.outcome.failed[2].reason, "“手机”是公式，没有计算结果：请在表格程序中打开并保存后再导入");
             EXPECT_EQ(r.stored.at("赵六")->SJ, "13800138000");
             // The retry sheet keeps them flawed, in its own rows.
             EXPECT_EQ(r.outcome.RetryFlaws(), (office::CellFlaws{{{2, 20}, office::CellFlaw::Error},
                                                                  {{3, 20}, office::CellFlaw::Boolean},
                                                                  {{4, 20}, office::CellFlaw::NoResult}}));
         }},
        {"a time-only cell in a 1904 workbook",
         [&] {
             // Built in a lambda called on the spot, because date1904 is set after the braces have
             // filled the rest. The value is a fraction of a day: 0.395833333333333 × 1440 falls
             // just short of 570 minutes, so it has to be rounded to give 09:30; cutting it off
             // would give 09:29.
             testbook::BookSpec spec{{{"S", titleRow + "<row r=\"2\">" + testbook::Text(2, 2, "张三") +
                                                testbook::Number(2, 18, "0.395833333333333", 1) + "</row>"}},
                                     {{0, "h:mm"}}};
             spec.date1904 = true;
             return spec;
         }(),
         [](const Imported& r) { EXPECT_EQ(r.stored.at("张三")->BZ, "09:30"); }},
    };
    for (const Case& c : cases) {
        // The trace puts the case's name into every failure message below, including those from
        // inside the check.
        SCOPED_TRACE(c.name);
        const Imported run = ImportBook(c.spec);
        // These two stop the whole test, because they stand in its body. An ASSERT inside a check
        // only leaves that lambda, and the next case still runs.
        ASSERT_TRUE(run.workbook.read.ok) << run.workbook.read.error;
        ASSERT_TRUE(run.workbook.placed);
        c.check(run);
    }
}

// A streaming writer's sheet: strings inline, every character beyond ASCII a character reference, so that
// 60,000 rows of 22 columns make a sheet part of more than 64 MiB.
TEST(ImportWorkbook, SixtyThousandRowsOfAStreamingWriterRead) {
    // Turns UTF-8 into XML character references and leaves ASCII as it is; the text has to consist
    // of whole sequences. For 人, the bytes E4 BA BA: E4 means length 3 and leaves 4, then 4<<6 |
    // 3A is 13A, and 13A<<6 | 3A is 4EBA, written as &#x4EBA;.
    auto referenced = [](const std::string& text) {
        std::string out;
        for (std::size_t i = 0; i < text.size();) {
            // char may be signed, and a byte such as E4 would then be negative and pass for ASCII
            // in the comparison below.
            const auto lead = static_cast<unsigned char>(text[i]);
            if (lead < 0x80) {
                out += text[i++];
                continue;
            }
            const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
            // The mask drops the length marks of the lead byte: five payload bits remain for two
            // bytes, four for three and three for four. Each following byte adds six bits.
            char32_t cp = lead & (length == 2 ? 0x1F : length == 3 ? 0x0F : 0x07);
            for (std::size_t k = 1; k < length; ++k) {
                cp = (cp << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
            }
            // The longest reference, &#x10FFFF;, takes ten characters and the terminator, so 16 is
            // enough.
            char ref[16];
            std::snprintf(ref, sizeof ref, "&#x%X;", static_cast<unsigned>(cp));
            out += ref;
            i += length;
        }
        return out;
    };
    // Ten characters of eight bytes each once referenced. Twenty such cells in each of 60,000 rows
    // are 96,000,000 bytes before any markup, already above the 67,108,864 of 64 MiB.
    const std::string filler = referenced("市纪律检查委员会机关");
    std::string data = TextRow(1, Titles());
    for (int r = 2; r <= 60001; ++r) {
        data += "<row r=\"" + std::to_string(r) + "\">";
        // Column 1 is left out of the XML altogether, so a cell has to be placed by its r
        // attribute and not by counting the cells of a row.
        for (int c = 2; c <= 22; ++c) {
            const std::string text = c == 2 ? referenced("人员") + std::to_string(r) : filler;
            data += "<c r=\"" + testbook::Ref(r, c) + "\" t=\"inlineStr\"><is><t>" + text + "</t></is></c>";
        }
        data += "</row>";
    }
    // Guards the premise of the test: with a shorter filler it would still pass but no longer show
    // that a large part can be read. It has to stand before data is moved into the book.
    EXPECT_GT(data.size(), 64u << 20);
    TempFolder folder;
    testbook::WriteFile(folder.File("big.xlsx"), testbook::Package(testbook::Book({{{"Sheet1", std::move(data)}}})));
    const persons::ImportWorkbook workbook = persons::ReadImportWorkbook(folder.File("big.xlsx"));
    ASSERT_TRUE(workbook.read.ok) << workbook.read.error;
    ASSERT_TRUE(workbook.placed);
    // 60,000 persons and the title row, which placed rows keep as their first.
    ASSERT_EQ(workbook.placed->rows.size(), 60001u);
    // The last row carries its own number, so a row lost or shifted on the way shows here. The
    // indexes count from 0: 1 is the second column and 21 the last, so both ends of the row are
    // checked.
    EXPECT_EQ(workbook.placed->rows.back()[1], "人员60001");
    EXPECT_EQ(workbook.placed->rows.back()[21], "市纪律检查委员会机关");
}

// With no title row on any visible sheet, the file is read and no rows are placed.
TEST(ImportWorkbook, NoTitlesOnAnyVisibleSheet) {
    TempFolder folder;
    // The two sheets fail for different reasons: 说明 is no title, and the sheet that has real
    // titles is hidden.
    testbook::WriteFile(folder.File("none.xlsx"),
                        testbook::Package(testbook::Book(
                            {{{"A", TextRow(1, {"说明"})}, {"B", TextRow(1, {"部门", "姓名"}), "hidden"}}})));
    const persons::ImportWorkbook workbook = persons::ReadImportWorkbook(folder.File("none.xlsx"));
    // A file that reads well may still have no rows to import, so callers have to ask for both, as
    // ImportFile does. The count of sheets includes the hidden one.
    EXPECT_TRUE(workbook.read.ok);
    EXPECT_FALSE(workbook.placed);
    EXPECT_EQ(workbook.sheetCount, 2u);
}

// One workbook for each way a clerk's roster still came in wrong after the reader read what the files hold:
// titles of two rows, hidden columns and rows, a roster naming each person's department, the rows saved as
// not imported, a template kept beside its filled copy, a stray cell far below, identity-card numbers and
// names typed loosely, formulas a writer left to be calculated.
TEST(ImportWorkbook, RostersAsClerksKeepThem) {
    const std::string titleRow = TextRow(1, Titles());
    const std::string id = "110101196304121234";
    struct Case {
        const char* name;
        testbook::BookSpec spec;
        std::function<void(const Imported&)> check;
        // Last and with a default, so that only the case needing a second import has to name it.
        int runs = 1;
    };
    const Case cases[] = {
        {"a title of two rows: 部门 and 姓名 merged over both, group titles above the others",
         {{{"S",
            TextRow(1, {"2013年度干部名册"}) + TextRow(2, {"部门", "姓名", "身份信息", "", "", "工作信息"}) +
                TextRow(3, {"", "", "身份证", "性别", "出生日期", "单位", "职务", "任现职时间"}) +
                TextRow(4, {"办公室"}) +
                TextRow(5, {"", "张三", id, "男", "1963-04-12", "市纪委", "主任", "2010-01-01"}),
            "",
            R"(<mergeCells count="4"><mergeCell ref="A2:A3"/><mergeCell ref="B2:B3"/><mergeCell ref="C2:E2"/>)"
            R"(<mergeCell ref="F2:H2"/></mergeCells>)"}}},
         [&id](const Imported& r) {
             // Row numbers count from 1. 部门 and 姓名 stand in row 2 and are merged over row 3,
             // whereas C to H take their titles from row 3, below the group titles 身份信息 and 工作信息.
             // Neither row alone would name all eight columns.
             EXPECT_EQ(r.workbook.placed->titleRow, 2);
             EXPECT_EQ(r.workbook.placed->lastTitleRow, 3);
             EXPECT_EQ(r.workbook.Note(), "已将第2-3行作为标题行，其上的行未读入。");
             EXPECT_EQ(r.outcome.Summary(), "成功导入 2 行（新增部门 1 个，人员 1 人），0 行未导入");
             const OrgNode& p = *r.stored.at("张三");
             EXPECT_EQ(p.PID, r.stored.at("办公室")->ID);
             EXPECT_EQ(p.SFZ, id);
             EXPECT_EQ(p.XB, "男");
             EXPECT_EQ(p.CSRQ, "1963-04-12");
             EXPECT_EQ(p.DW, "市纪委");
             EXPECT_EQ(p.ZW, "主任");
             EXPECT_EQ(p.ZWRQ, "2010-01-01");
         }},
        {"a hidden column of old numbers before the shown one, a hidden row",
         {{{"S",
            TextRow(1, {"部门", "姓名", "身份证", "身份证号码", "备注"}) +
                TextRow(2, {"", "张三", "110101630412123", id}) + R"(<row r="3" hidden="1">)" +
                testbook::Text(3, 2, "李四") + testbook::Text(3, 5, "已调出") + "</row>",
            "", "", R"(<cols><col min="3" max="3" width="0" hidden="1"/></cols>)"}}},
         [&id](const Imported& r) {
             // C and D both mean the identity card, and the shown column wins although the hidden
             // one comes first; otherwise the old 15-digit number would be stored.
             EXPECT_EQ(r.stored.at("张三")->SFZ, id);
             EXPECT_TRUE(r.workbook.placed->unknownTitles.empty());
             EXPECT_EQ(r.workbook.placed->duplicateColumns, (std::vector<persons::ImportColumn>{{"身份证", 3, true}}));
             // Hidden rows are treated unlike hidden duplicate columns: 李四 is imported, and the
             // note names the row so that the clerk can tell.
             EXPECT_EQ(r.workbook.placed->hiddenRowsRead, std::vector<int>{3});
             EXPECT_EQ(r.workbook.Note(), "以下列与读入的列标题相同，未读入：身份证（C列，隐藏）\n"
                                          "以下隐藏的行已读入：第3行");
             EXPECT_EQ(r.stored.at("李四")->BZ, "已调出");
         }},
        {"a roster naming each person's department, imported twice",
         {{{"S", titleRow + TextRow(2, {"纪检一室", "张三"}) + TextRow(3, {"纪检一室", "李四"}) +
                     TextRow(4, {"纪检二室", "王五"}) + TextRow(5, {"纪检一室", "赵六"})}}},
         [](const Imported& r) {
             // The summary is that of the second run, which finds both departments there and makes
             // none. The count of 2 covers both runs.
             EXPECT_EQ(r.outcome.Summary(), "成功导入 4 行（新增部门 0 个，人员 4 人），0 行未导入");
             EXPECT_EQ(r.units, 2) << "each department made once, and taken when imported again";
             // Row 5 names 纪检一室 again after 纪检二室, so the parent has to be found by name and can't
             // simply be the department used last.
             EXPECT_EQ(r.stored.at("赵六")->PID, r.stored.at("纪检一室")->ID);
             EXPECT_EQ(r.stored.at("王五")->PID, r.stored.at("纪检二室")->ID);
         },
         2},
        {"the 基本情况表 template kept empty, the rows in its copy that the workbook opens on",
         [&] {
             // The second sheet is there as a trap: it has titles and data and comes before the
             // copy, so taking the first sheet with data would store 王五. activeTab counts from 0,
             // so 2 is the third sheet.
             testbook::BookSpec spec{
                 {{"基本情况表", titleRow},
                  {"去年名单", titleRow + TextRow(2, {"", "王五"})},
                  {"基本情况表 (2)", titleRow + TextRow(2, {"", "张三"}) + TextRow(3, {"", "李四"})}}};
             spec.activeTab = 2;
             return spec;
         }(),
         [](const Imported& r) {
             EXPECT_EQ(r.workbook.sheetName, "基本情况表 (2)");
             EXPECT_EQ(r.workbook.Note(), "工作表“基本情况表”的标题下没有数据，已读入工作表“基本情况表 (2)”。");
             EXPECT_EQ(r.outcome.persons, 2);
             EXPECT_EQ(r.stored.count("王五"), 0u);
         }},
        {"one stray cell at row 70,000 under two persons",
         {{{"S",
            titleRow + TextRow(2, {"", "张三"}) + TextRow(3, {"", "李四"}) + TextRow(70000, {"", "", "合计：2人"})}}},
         [](const Imported& r) {
             EXPECT_EQ(r.outcome.persons, 2);
             // The titles and two persons: the rows between 3 and 70,000 are not filled up with
             // empty ones.
             EXPECT_EQ(r.workbook.placed->rows.size(), 3u);
             // Row 70,000 lies beyond the 65,536 rows read, so it is not imported, but its first
             // text is quoted in the note so that the clerk can judge whether it matters.
             EXPECT_EQ(r.workbook.leftOut.row, 70000);
             EXPECT_EQ(r.workbook.Note(), "工作表只读入前65536行：第70000行起未读入，该行写有C70000“合计：2人”。");
         }},
        {"identity-card numbers typed full-width, with spaces, with a lower-case x; names with spaces around",
         {{{"S", titleRow + TextRow(2, {"", "张三\u3000", "１１０１０１１９６３０４１２１２３ｘ"}) +
                     TextRow(3, {"", " 李四 ", "110101 19630412 1234 "}) +
                     TextRow(4, {"", "\u00A0王五", "11010119630412123x"})}}},
         [](const Imported& r) {
             // Full-width digits become ASCII, spaces inside the number go, and x becomes X. The
             // look-up tests the names as well: at() throws if a name was stored with its
             // surrounding space.
             EXPECT_EQ(r.stored.at("张三")->SFZ, "11010119630412123X");
             EXPECT_EQ(r.stored.at("李四")->SFZ, "110101196304121234");
             EXPECT_EQ(r.stored.at("王五")->SFZ, "11010119630412123X");
         }},
        {"a workbook that has its formulas calculated on load (a cached 0)",
         [&] {
             // The formula does carry a value, 0, but the workbook asks for calculation on load,
             // so that value counts as no result. Storing it would give 张三 a 职级 of 0.
             testbook::BookSpec spec{{{"S", titleRow + "<row r=\"2\">" + testbook::Text(2, 2, "张三") +
                                                R"(<c r="J2"><f>VLOOKUP(B2,职级表!A:B,2,0)</f><v>0</v></c></row>)" +
                                                "<row r=\"3\">" + testbook::Text(3, 2, "李四") + "</row>"}}};
             spec.fullCalcOnLoad = true;
             return spec;
         }(),
         [](const Imported& r) {
             ASSERT_EQ(r.outcome.failed.size(), 1u);
             EXPECT_EQ(r.outcome.failed[0].reason, "“职级”是公式，没有计算结果：请在表格程序中打开并保存后再导入");
             // The failed row keeps the formula's text with its equals sign, not the cached 0, so
             // the clerk sees what stood in the cell. Index 9 is column J.
             EXPECT_EQ(r.outcome.failed[0].cells[9], "=VLOOKUP(B2,职级表!A:B,2,0)");
             EXPECT_EQ(r.stored.count("张三"), 0u);
             EXPECT_EQ(r.stored.count("李四"), 1u);
         }},
        {"the rows saved as not imported, of cells TRUE, #N/A and a formula without a result, imported again",
         {{{"S", titleRow + "<row r=\"2\">" + testbook::Text(2, 2, "张三") + R"(<c r="T2" t="b"><v>1</v></c></row>)" +
                     "<row r=\"3\">" + testbook::Text(3, 2, "李四") +
                     R"(<c r="T3" t="e"><f>VLOOKUP(B3,X:Y,2,0)</f><v>#N/A</v></c></row>)" + "<row r=\"4\">" +
                     testbook::Text(4, 2, "王五") + R"(<c r="S4"><f>B4&amp;"x"</f></c></row>)"}}},
         [](const Imported& r) {
             ASSERT_EQ(r.outcome.failed.size(), 3u);
             const office::Rows saved = r.outcome.FailedSheet();
             // Row 0 of the saved sheet is the titles, so the third failed row is saved[3]. Its 22
             // fields end at index 21, and the reason stands in the extra column after them.
             EXPECT_EQ(saved[3][18], "=B4&\"x\"");
             EXPECT_EQ(saved[3][22], "“联系电话”是公式，没有计算结果：请在表格程序中打开并保存后再导入");
             TempFolder folder;
             std::string error;
             // The flaws are written along with the texts because saved holds only strings: in it
             // the boolean, the error and the formula look like ordinary words.
             ASSERT_TRUE(office::WriteXlsx(folder.File("failed.xlsx"), persons::kImportSheetName, saved, error,
                                           r.outcome.FailedFlaws()))
                 << error;
             const Imported again = ImportFile(folder.File("failed.xlsx"));
             ASSERT_TRUE(again.workbook.placed);
             ASSERT_EQ(again.outcome.failed.size(), 3u) << "the boolean, the error and the formula refused again";
             // The reasons name the column and the flaw but no row, so they can be compared word
             // for word between the two imports.
             for (std::size_t i = 0; i < 3; ++i) {
                 EXPECT_EQ(again.outcome.failed[i].reason, r.outcome.failed[i].reason);
             }
             EXPECT_EQ(again.outcome.Summary(), "导入失败：3 行未导入");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Imported run = ImportBook(c.spec, c.runs);
        ASSERT_TRUE(run.workbook.read.ok) << run.workbook.read.error;
        ASSERT_TRUE(run.workbook.placed);
        c.check(run);
    }
}

// A roster as clerks make them in spreadsheet programs, libraries, exports and text editors, one case for each way
// rows that are no persons came in as units and persons, or persons came in twice: each is stored as meant now, or
// listed as not imported with a reason the clerk can read.
TEST(ImportWorkbook, OnlyPersonsAndUnitsComeInAndTheOtherRowsAreToldWhy) {
    const std::string titleRow = TextRow(1, Titles());
    const std::string id = "110101196304121234";
    const std::string id2 = "11010119650708122X";
    // Builds a row from the few fields a case needs and leaves the rest of the 22 empty. The keys
    // are zero-based columns from 0 to 21: 0 部门, 1 姓名, 2 身份证, 11 单位, 16 档案编号, 17 备注, 18 联系电话, 19
    // 手机.
    auto row = [](int r, const std::map<int, std::string>& cells) {
        std::vector<std::string> texts(22);
        for (const auto& [field, text] : cells) {
            texts[static_cast<std::size_t>(field)] = text;
        }
        return TextRow(r, texts);
    };
    auto reasons = [](const Imported& r) {
        std::vector<std::string> all;
        for (const persons::FailedImportRow& f : r.outcome.failed) {
            all.push_back(f.reason);
        }
        return all;
    };
    struct Case {
        const char* name;
        // A function and not a book, since the cases also paste text, write other kinds of file or
        // run twice. It is called only in the loop, so its own expectations fail under the right
        // case name. Those must be EXPECT, as it returns a value.
        std::function<Imported()> run;
        std::function<void(const Imported&)> check;
    };
    const Case cases[] = {
        {"the title row repeated further down, as a roster printed over pages holds it",
         [&] {
             return ImportBook(
                 {{{"S", titleRow + row(2, {{0, "纪检一室"}, {1, "张三"}, {2, id}}) + row(3, {{1, "李四"}}) +
                             TextRow(4, Titles()) + row(5, {{0, "纪检二室"}, {1, "王五"}})}}});
         },
         [](const Imported& r) {
             EXPECT_EQ(r.outcome.Summary(), "成功导入 3 行（新增部门 2 个，人员 3 人），1 行未导入");
             ASSERT_EQ(r.outcome.failed.size(), 1u);
             EXPECT_EQ(r.outcome.failed[0].reason, "第4行是重复的标题行，未导入");
             EXPECT_EQ(r.stored.count("部门") + r.stored.count("姓名"), 0u);
             // The one row left is the titles. The repeated title row is told among the failed
             // ones but is not offered for correction.
             EXPECT_EQ(r.outcome.RetrySheet().size(), 1u) << "not kept for another try";
         }},
        {"totals and subtotals",
         [&] {
             // The totals differ in where and how they stand: in 部门, with a wide space inside the
             // word, with the number in the same cell, in 姓名 alone, and as a bare "3人".
             return ImportBook(
                 {{{"S", titleRow + row(2, {{0, "纪检一室"}, {1, "张三"}}) + row(3, {{1, "李四"}}) +
                             row(4, {{0, "小计"}, {1, "纪检一室"}, {2, "2人"}}) +
                             row(5, {{0, "纪检二室"}, {1, "王五"}}) + row(6, {{0, "合　计"}, {1, "3人"}}) +
                             row(7, {{0, "合计：3人"}}) + row(8, {{1, "共3人"}}) +
                             // "合计,3人" of a .csv whose 合计 stood in its 序号 column, which is not read
                             row(9, {{0, "3人"}})}}});
         },
         [&](const Imported& r) {
             // Rows 4 and 6 to 9 are the five refused. 李四 has no 部门 and joins 张三 in 纪检一室, which
             // leaves two departments for three persons.
             EXPECT_EQ(r.outcome.Summary(), "成功导入 3 行（新增部门 2 个，人员 3 人），5 行未导入");
             EXPECT_EQ(reasons(r), (std::vector<std::string>{"第4行是合计行，未导入", "第6行是合计行，未导入",
                                                             "第7行是合计行，未导入", "第8行是合计行，未导入",
                                                             "第9行是合计行，未导入"}));
             EXPECT_EQ(r.units, 2);
             EXPECT_EQ(r.persons, 3);
         }},
        {"a table object with its totals row (汇总)",
         [&] {
             return ImportBook({{{"S",
                                  titleRow + row(2, {{0, "纪检一室"}, {1, "张三"}}) + row(3, {{1, "李四"}}) +
                                      R"(<row r="4"><c r="A4" t="inlineStr"><is><t>汇总</t></is></c>)"
                                      R"(<c r="B4"><f>SUBTOTAL(103,表1[姓名])</f><v>2</v></c></row>)",
                                  "", "", "", testbook::TableOver("A1:V4", 1)}}});
         },
         [](const Imported& r) {
             // Unlike totals typed by hand, this row is marked as a totals row by the table itself
             // and is left out while reading. It therefore appears in the note and not among the
             // rows that failed.
             EXPECT_EQ(r.outcome.Summary(), "成功导入 2 行（新增部门 1 个，人员 2 人），0 行未导入");
             EXPECT_EQ(r.workbook.Note(), "以下表格的汇总行未读入：第4行");
             EXPECT_EQ(r.stored.count("汇总"), 0u);
         }},
        {"a heading merged across with its persons; signature and note lines under the roster, merged across",
         [&] {
             // Being merged across is not enough to make a row a note: A2:V2 has persons under it
             // and becomes a department, while rows 5 to 7 have none after them. Row 7 has neither
             // a label nor a colon to give it away.
             return ImportBook({{{"S",
                                  titleRow + row(2, {{0, "纪检一室"}}) + row(3, {{1, "张三"}}) + row(4, {{1, "李四"}}) +
                                      row(5, {{0, "填表人：王五　审核人：赵六　填表日期：2013年5月"}}) +
                                      row(6, {{0, "注：本表所列人员均为在编在岗干部，不含借调人员。"}}) +
                                      row(7, {{0, "以上人员由干部室审核"}}),
                                  "",
                                  R"(<mergeCells count="4"><mergeCell ref="A2:V2"/><mergeCell ref="A5:V5"/>)"
                                  R"(<mergeCell ref="A6:V6"/><mergeCell ref="A7:V7"/></mergeCells>)"}}});
         },
         [](const Imported& r) {
             EXPECT_EQ(r.outcome.Summary(), "成功导入 3 行（新增部门 1 个，人员 2 人），3 行未导入");
             for (int i = 0; i < 3; ++i) {
                 EXPECT_EQ(r.outcome.failed[static_cast<std::size_t>(i)].reason,
                           "第" + std::to_string(i + 5) + "行像是表格下方的说明，未作为部门导入");
             }
             EXPECT_EQ(r.units, 1);
             EXPECT_EQ(r.stored.at("李四")->PID, r.stored.at("纪检一室")->ID);
         }},
        {"部门 and 单位 merged down over their persons",
         [&] {
             return ImportBook({{{"S",
                                  titleRow + row(2, {{0, "纪检一室"}, {1, "张三"}, {11, "市纪委"}}) +
                                      row(3, {{1, "李四"}}) + row(4, {{1, "王五"}}),
                                  "",
                                  R"(<mergeCells count="2"><mergeCell ref="A2:A4"/><mergeCell ref="L2:L4"/>)"
                                  R"(</mergeCells>)"}}});
         },
         [](const Imported& r) {
             // Both merges are carried down, so 李四 and 王五 get 单位 as well as their department,
             // though their own cells are empty.
             EXPECT_EQ(r.outcome.Summary(), "成功导入 3 行（新增部门 1 个，人员 3 人），0 行未导入");
             for (const char* name : {"张三", "李四", "王五"}) {
                 EXPECT_EQ(r.stored.at(name)->DW, "市纪委") << name;
                 EXPECT_EQ(r.stored.at(name)->PID, r.stored.at("纪检一室")->ID) << name;
             }
         }},
        {"a .csv's lines copied from a text editor and pasted; lines of commas without titles refused",
         [&] {
             // Without titles nothing says which part is the department and which the person, so
             // the text is refused outright and leaves neither cells nor placed rows.
             const persons::PastedText refused = persons::ReadPastedText("纪检一室,张三\r\n纪检二室,李四\r\n");
             EXPECT_NE(refused.refused.find("无法分列"), std::string::npos);
             EXPECT_TRUE(refused.cells.empty() && !refused.placed);
             // The comma inside the quotes belongs to the remark, and the last line starts with a
             // comma, which is an empty 部门.
             const persons::PastedText pasted = persons::ReadPastedText("部门,姓名,身份证,性别,备注\r\n纪检一室,张三," +
                                                                        id + ",男,\"调入,2010年\"\r\n,李四,,女,\r\n");
             EXPECT_EQ(pasted.Note(), "粘贴的文字已按逗号分列。");
             // Goes straight to storing, without a file, so the workbook of the result stays
             // empty; the loop at the end allows for that.
             return ImportPlaced(*pasted.placed);
         },
         [&id](const Imported& r) {
             EXPECT_EQ(r.outcome.Summary(), "成功导入 2 行（新增部门 1 个，人员 2 人），0 行未导入");
             EXPECT_EQ(r.stored.at("张三")->SFZ, id);
             EXPECT_EQ(r.stored.at("张三")->BZ, "调入,2010年");
             EXPECT_EQ(r.stored.at("李四")->PID, r.stored.at("纪检一室")->ID);
         }},
        {"打开文件... on a .csv of UTF-8 with its mark and one of GBK, on an .ods and an .xls",
         [&] {
             TempFolder folder;
             const std::string text = "序号,部门,姓名,性别\r\n1,纪检一室,张三,男\r\n2,纪检一室,李四,女\r\n";
             // Each stream is a temporary, closed at the end of its statement, so the whole text
             // is in the file before it is read.
             std::ofstream(folder.File("utf8.csv"), std::ios::binary) << "\xEF\xBB\xBF" << text;
             std::ofstream(folder.File("gbk.CSV"), std::ios::binary) << *text::Utf8ToGbk(text);
             // Only the first 512 bytes, with no sheet in them: the clerk must be told the format
             // and what to do, not be given a general reading error.
             std::ofstream(folder.File("old.xls"), std::ios::binary)
                 << std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) << std::string(504, '\0');
             // The 4 signature bytes and 26 more make up the fixed 30-byte header of a ZIP entry,
             // after which its name and content stand. This too is a package, as an .xlsx is, so
             // the signature alone can't tell them apart.
             std::ofstream(folder.File("open.ods"), std::ios::binary)
                 << "PK\x03\x04" << std::string(26, '\0') << "mimetypeapplication/vnd.oasis.opendocument.spreadsheet";
             // Checked here because only the UTF-8 file's result is returned to the check. The
             // ending in capitals must be accepted too.
             const Imported gbk = ImportFile(folder.File("gbk.CSV"));
             EXPECT_EQ(gbk.stored.count("李四"), 1u);
             EXPECT_EQ(persons::ReadImportWorkbook(folder.File("old.xls")).read.cause,
                       "这是97-2003格式的工作簿（.xls）：请用表格程序打开它，另存为.xlsx工作簿后再打开");
             EXPECT_EQ(persons::ReadImportWorkbook(folder.File("open.ods")).read.cause,
                       "这是OpenDocument表格（.ods）：请用表格程序打开它，另存为.xlsx工作簿后再打开");
             return ImportFile(folder.File("utf8.csv"));
         },
         [](const Imported& r) {
             EXPECT_EQ(r.workbook.sheetName, "utf8.csv");
             // A column with an unknown title is reported but does not stop the import.
             EXPECT_EQ(r.workbook.placed->unknownTitles, std::vector<std::string>{"序号"});
             EXPECT_EQ(r.outcome.Summary(), "成功导入 2 行（新增部门 1 个，人员 2 人），0 行未导入");
         }},
        {"IDs, 档案编号 and 手机 written with a leading apostrophe",
         [&] {
             // Three kinds of apostrophe are tried: plain, full-width and the curly opening one.
             // It is dropped only before a digit, so the remark keeps its own.
             return ImportBook({{{"S", titleRow + row(2, {{1, "张三"},
                                                          {2, "'" + id},
                                                          {16, "＇000123"},
                                                          {17, "'备注"},
                                                          {18, "‘010-12345678"},
                                                          {19, "'13800138000"}})}}});
         },
         [&id](const Imported& r) {
             const OrgNode& p = *r.stored.at("张三");
             EXPECT_EQ(p.SFZ, id);
             EXPECT_EQ(p.DABH, "000123");
             EXPECT_EQ(p.BZ, "'备注") << "no digit follows";
             EXPECT_EQ(p.LXDH, "010-12345678");
             EXPECT_EQ(p.SJ, "13800138000");
         }},
        {"the same person twice in one sheet, and the roster imported again",
         [&] {
             Options twice;
             twice.runs = 2;
             twice.leaveOutRepeats = true;
             return ImportBook({{{"S", titleRow + row(2, {{0, "纪检一室"}, {1, "张三"}, {2, id}}) +
                                           row(3, {{1, "李四"}, {2, id2}}) + row(4, {{1, "张三"}, {2, " " + id}})}}},
                               twice);
         },
         [](const Imported& r) {
             // In the first run row 4 repeats row 2 once its leading space is gone, so three rows
             // give two persons. In the second run all three are found in the database and nothing
             // is stored.
             EXPECT_EQ(r.persons, 2) << "each stored once, the first run";
             EXPECT_EQ(r.units, 1);
             EXPECT_EQ(r.outcome.Summary(), "导入失败：3 行未导入");
             EXPECT_EQ(r.repeats.rows.size(), 3u);
             EXPECT_EQ(r.outcome.failed[0].reason, "身份证号码与已有人员“张三”（纪检一室）相同，未导入");
             EXPECT_EQ(r.outcome.failed[2].reason, "身份证号码与已有人员“张三”（纪检一室）相同，未导入");
             EXPECT_TRUE(r.outcome.failed[0].passedOver);
             // Row 4 matches both the stored person and row 2 of its own sheet, and the question
             // still tells the clerk about the match inside the sheet.
             EXPECT_NE(r.repeats.Question().find("第4行 张三 110101196304121234：与第2行相同"), std::string::npos);
         }},
        {"names and remarks with no-break, en, em and zero-width spaces; a character still refused",
         [&] {
             return ImportBook(
                 {{{"S", titleRow + row(2, {{1, "张\u00A0三\u200B"}, {2, id + "\u2002"}, {17, "\u00A0"}}) +
                             row(3, {{1, "李\u3000四"}, {17, "记录\u2003正常\u200B"}}) +
                             row(4, {{1, "王五"}, {17, "a\u200Eb"}})}}});
         },
         [&id](const Imported& r) {
             // Names lose such spaces even in the middle, or the look-up of 张三 would throw. A
             // remark keeps them as plain spaces, so one no-break space is stored as " ", while
             // zero-width ones are dropped.
             EXPECT_EQ(r.stored.at("张三")->SFZ, id);
             EXPECT_EQ(r.stored.at("张三")->BZ, " ");
             EXPECT_EQ(r.stored.at("李四")->BZ, "记录 正常");
             ASSERT_EQ(r.outcome.failed.size(), 1u);
             // The position counts characters from 1: a is the first, the mark the second.
             EXPECT_EQ(r.outcome.failed[0].reason, "备注中的第2个字从左向右标记（U+200E）无法保存，请修改！");
         }},
        {"a database that refuses every row",
         [&] {
             Options refusing;
             // Set before the import, so the very first insert already fails, whether it is of a
             // department or of a person.
             refusing.before =
                 "create trigger refuse_all before insert on AD01 begin select raise(abort,'磁盘已满'); end";
             return ImportBook({{{"S", titleRow + row(2, {{0, "纪检一室"}, {1, "张三"}}) + row(3, {{1, "李四"}})}}},
                               refusing);
         },
         [](const Imported& r) {
             EXPECT_EQ(r.outcome.Summary(), "导入失败：2 行未导入");
             ASSERT_EQ(r.outcome.failed.size(), 2u);
             // Row 3 names no department of its own, yet it too has to carry the database's
             // message. No department may be left behind without its persons.
             EXPECT_NE(r.outcome.failed[1].reason.find("磁盘已满"), std::string::npos);
             EXPECT_EQ(r.units, 0);
         }},
        {"the program's own saved rows imported again: its 未导入原因 column is known",
         [&] {
             TempFolder folder;
             persons::ImportOutcome outcome;
             office::Row refused(22);
             refused[2] = id;
             // Put together by hand, without an import: a row with an identity card and no name,
             // and the reason it would be refused for.
             outcome.failed.push_back({2, refused, "姓名不能为空！", {}, false});
             std::string error;
             EXPECT_TRUE(
                 office::WriteXlsx(folder.File("saved.xlsx"), persons::kImportSheetName, outcome.FailedSheet(), error));
             return ImportFile(folder.File("saved.xlsx"));
         },
         [](const Imported& r) {
             EXPECT_TRUE(r.workbook.placed->unknownTitles.empty());
             EXPECT_EQ(r.workbook.Note(), "");
             // The reason column of the file is recognised and not read as data. This reason is
             // found anew, because the name is still empty.
             EXPECT_EQ(r.outcome.failed.at(0).reason, "姓名不能为空！");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Imported run = c.run();
        // Pasted text never goes through a workbook, so its read.ok can't be asked for; the empty
        // sheet name lets that case through.
        ASSERT_TRUE(run.workbook.read.ok || run.workbook.sheetName.empty()) << run.workbook.read.error;
        c.check(run);
    }
}
