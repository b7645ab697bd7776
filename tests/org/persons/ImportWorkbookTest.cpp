// Workbooks as clerks have them, made here as small writers make them, read by the import and stored.
#include "org/persons/ListImportTarget.h"
#include "org/persons/PersonImport.h"
#include "org/tree/OrgNodeLoader.h"
#include "tests/org/OrgTestSupport.h"
#include "platform/office/XlsxWriter.h"
#include "tests/platform/office/TestWorkbook.h"

#include <filesystem>

namespace {

using testbook::TextRow;

class TempFolder {
public:
    TempFolder() {
        char pattern[] = "/tmp/velm-book-XXXXXX";
        m_path = mkdtemp(pattern);
    }
    ~TempFolder() { std::filesystem::remove_all(m_path); }
    std::string File(const std::string& name) const { return m_path + "/" + name; }

private:
    std::string m_path;
};

const office::Row& Titles() {
    return persons::ImportColumnTitles();
}

constexpr int kName = 1;
constexpr int kFileNumber = 16;
constexpr int kRemark = 17;
constexpr int kMobile = 19;

struct Imported {
    persons::ImportWorkbook workbook;
    persons::ImportOutcome outcome;
    std::map<std::string, std::unique_ptr<OrgNode>> stored; // by name
    int units = 0;                                          // stored, of every run
};

// The workbook file read by the import and stored, as many times as asked, into one database; the outcome
// is the last run's.
Imported ImportFile(const std::string& path, int runs = 1) {
    Imported run;
    run.workbook = persons::ReadImportWorkbook(path);
    if (!run.workbook.read.ok || !run.workbook.placed) {
        return run;
    }
    orgtest::TestDatabase db;
    persons::ListImportTarget target;
    persons::PersonImport importer(db.Db(), target, 1, [](const std::string& p) { return "enc:" + p; });
    int next = 0;
    importer.newId = [&next] { return "id" + std::to_string(++next); };
    for (int i = 0; i < runs; ++i) {
        run.outcome = importer.Run(run.workbook.placed->rows, "", nullptr, run.workbook.placed->flaws);
    }
    run.units = std::stoi(db.Db().QueryValue("select count(*) from AD01 where LX=0"));
    auto loaded = OrgNodeLoader::Load(db.Db(), 2026);
    for (auto& node : loaded.value()) {
        run.stored[node->MC] = std::move(node);
    }
    return run;
}

Imported ImportBook(const testbook::BookSpec& spec, int runs = 1) {
    TempFolder folder;
    testbook::WriteFile(folder.File("book.xlsx"), testbook::Package(testbook::Book(spec)));
    return ImportFile(folder.File("book.xlsx"), runs);
}

} // namespace

TEST(ImportWorkbook, TitlesMatchAsClerksWriteThem) {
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
    struct Case {
        const char* name;
        testbook::BookSpec spec;
        std::function<void(const Imported&)> check;
    };
    const Case cases[] = {
        {"titles aligned with spaces and their usual variants",
         {{{"Sheet1", TextRow(1, {"部 门", "姓  名", "身份证号码", "性\u3000别", "出生\n年月"}) +
                          TextRow(2, {"办公室"}) + TextRow(3, {"", "张三", "110101196304121234", "男", "1963.04"})}}},
         [](const Imported& r) {
             EXPECT_TRUE(r.workbook.placed->unknownTitles.empty());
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
             EXPECT_EQ(r.workbook.sheetName, "人员");
             EXPECT_EQ(r.stored.count("张三"), 1u);
         }},
        {"a hidden list sheet with titles of its own before the data",
         {{{"Lists", TextRow(1, {"性别", "学历"}) + TextRow(2, {"男", "大学"}), "hidden"},
           {"Sheet2", titleRow + TextRow(2, {"", "张三"})}}},
         [](const Imported& r) {
             EXPECT_EQ(r.workbook.sheetName, "Sheet2");
             EXPECT_EQ(r.stored.count("张三"), 1u);
         }},
        {"基本情况表 wherever it stands",
         {{{"人员", titleRow + TextRow(2, {"", "李四"})}, {"基本情况表", titleRow + TextRow(2, {"", "张三"})}}},
         [](const Imported& r) {
             EXPECT_EQ(r.workbook.sheetName, "基本情况表");
             EXPECT_EQ(r.stored.count("李四"), 0u);
         }},
        {"部门 merged down over its persons",
         {{{"S",
            titleRow + TextRow(2, {"办公室", "张三"}) + TextRow(3, {"", "李四"}) + TextRow(4, {"财务科", "王五"}) +
                TextRow(5, {"", "赵六"}),
            "", R"(<mergeCells count="2"><mergeCell ref="A2:A3"/><mergeCell ref="A4:A5"/></mergeCells>)"}}},
         [](const Imported& r) {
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
             testbook::BookSpec spec{{{"S", titleRow + "<row r=\"2\">" + testbook::Text(2, 2, "张三") +
                                                testbook::Number(2, 18, "0.395833333333333", 1) + "</row>"}},
                                     {{0, "h:mm"}}};
             spec.date1904 = true;
             return spec;
         }(),
         [](const Imported& r) { EXPECT_EQ(r.stored.at("张三")->BZ, "09:30"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Imported run = ImportBook(c.spec);
        ASSERT_TRUE(run.workbook.read.ok) << run.workbook.read.error;
        ASSERT_TRUE(run.workbook.placed);
        c.check(run);
    }
}

// A streaming writer's sheet: strings inline, every character beyond ASCII a character reference, so that
// 60,000 rows of 22 columns make a sheet part of more than 64 MiB.
TEST(ImportWorkbook, SixtyThousandRowsOfAStreamingWriterRead) {
    auto referenced = [](const std::string& text) {
        std::string out;
        for (std::size_t i = 0; i < text.size();) {
            const auto lead = static_cast<unsigned char>(text[i]);
            if (lead < 0x80) {
                out += text[i++];
                continue;
            }
            const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
            char32_t cp = lead & (length == 2 ? 0x1F : length == 3 ? 0x0F : 0x07);
            for (std::size_t k = 1; k < length; ++k) {
                cp = (cp << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
            }
            char ref[16];
            std::snprintf(ref, sizeof ref, "&#x%X;", static_cast<unsigned>(cp));
            out += ref;
            i += length;
        }
        return out;
    };
    const std::string filler = referenced("市纪律检查委员会机关");
    std::string data = TextRow(1, Titles());
    for (int r = 2; r <= 60001; ++r) {
        data += "<row r=\"" + std::to_string(r) + "\">";
        for (int c = 2; c <= 22; ++c) {
            const std::string text = c == 2 ? referenced("人员") + std::to_string(r) : filler;
            data += "<c r=\"" + testbook::Ref(r, c) + "\" t=\"inlineStr\"><is><t>" + text + "</t></is></c>";
        }
        data += "</row>";
    }
    EXPECT_GT(data.size(), 64u << 20);
    TempFolder folder;
    testbook::WriteFile(folder.File("big.xlsx"), testbook::Package(testbook::Book({{{"Sheet1", std::move(data)}}})));
    const persons::ImportWorkbook workbook = persons::ReadImportWorkbook(folder.File("big.xlsx"));
    ASSERT_TRUE(workbook.read.ok) << workbook.read.error;
    ASSERT_TRUE(workbook.placed);
    ASSERT_EQ(workbook.placed->rows.size(), 60001u);
    EXPECT_EQ(workbook.placed->rows.back()[1], "人员60001");
    EXPECT_EQ(workbook.placed->rows.back()[21], "市纪律检查委员会机关");
}

// With no title row on any visible sheet, the file is read and no rows are placed.
TEST(ImportWorkbook, NoTitlesOnAnyVisibleSheet) {
    TempFolder folder;
    testbook::WriteFile(folder.File("none.xlsx"),
                        testbook::Package(testbook::Book(
                            {{{"A", TextRow(1, {"说明"})}, {"B", TextRow(1, {"部门", "姓名"}), "hidden"}}})));
    const persons::ImportWorkbook workbook = persons::ReadImportWorkbook(folder.File("none.xlsx"));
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
             EXPECT_EQ(r.stored.at("张三")->SFZ, id);
             EXPECT_TRUE(r.workbook.placed->unknownTitles.empty());
             EXPECT_EQ(r.workbook.placed->duplicateColumns, (std::vector<persons::ImportColumn>{{"身份证", 3, true}}));
             EXPECT_EQ(r.workbook.placed->hiddenRowsRead, std::vector<int>{3});
             EXPECT_EQ(r.workbook.Note(), "以下列与读入的列标题相同，未读入：身份证（C列，隐藏）\n"
                                          "以下隐藏的行已读入：第3行");
             EXPECT_EQ(r.stored.at("李四")->BZ, "已调出");
         }},
        {"a roster naming each person's department, imported twice",
         {{{"S", titleRow + TextRow(2, {"纪检一室", "张三"}) + TextRow(3, {"纪检一室", "李四"}) +
                     TextRow(4, {"纪检二室", "王五"}) + TextRow(5, {"纪检一室", "赵六"})}}},
         [](const Imported& r) {
             EXPECT_EQ(r.outcome.Summary(), "成功导入 4 行（新增部门 0 个，人员 4 人），0 行未导入");
             EXPECT_EQ(r.units, 2) << "each department made once, and taken when imported again";
             EXPECT_EQ(r.stored.at("赵六")->PID, r.stored.at("纪检一室")->ID);
             EXPECT_EQ(r.stored.at("王五")->PID, r.stored.at("纪检二室")->ID);
         },
         2},
        {"the 基本情况表 template kept empty, the rows in its copy that the workbook opens on",
         [&] {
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
             EXPECT_EQ(r.workbook.placed->rows.size(), 3u);
             EXPECT_EQ(r.workbook.leftOut.row, 70000);
             EXPECT_EQ(r.workbook.Note(), "工作表只读入前65536行：第70000行起未读入，该行写有C70000“合计：2人”。");
         }},
        {"identity-card numbers typed full-width, with spaces, with a lower-case x; names with spaces around",
         {{{"S", titleRow + TextRow(2, {"", "张三\u3000", "１１０１０１１９６３０４１２１２３ｘ"}) +
                     TextRow(3, {"", " 李四 ", "110101 19630412 1234 "}) +
                     TextRow(4, {"", "\u00A0王五", "11010119630412123x"})}}},
         [](const Imported& r) {
             EXPECT_EQ(r.stored.at("张三")->SFZ, "11010119630412123X");
             EXPECT_EQ(r.stored.at("李四")->SFZ, "110101196304121234");
             EXPECT_EQ(r.stored.at("王五")->SFZ, "11010119630412123X");
         }},
        {"a workbook that has its formulas calculated on load (a cached 0)",
         [&] {
             testbook::BookSpec spec{{{"S", titleRow + "<row r=\"2\">" + testbook::Text(2, 2, "张三") +
                                                R"(<c r="J2"><f>VLOOKUP(B2,职级表!A:B,2,0)</f><v>0</v></c></row>)" +
                                                "<row r=\"3\">" + testbook::Text(3, 2, "李四") + "</row>"}}};
             spec.fullCalcOnLoad = true;
             return spec;
         }(),
         [](const Imported& r) {
             ASSERT_EQ(r.outcome.failed.size(), 1u);
             EXPECT_EQ(r.outcome.failed[0].reason, "“职级”是公式，没有计算结果：请在表格程序中打开并保存后再导入");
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
             EXPECT_EQ(saved[3][18], "");
             EXPECT_EQ(saved[3][22], "“联系电话”是公式，没有计算结果：请在表格程序中打开并保存后再导入；"
                                     "“联系电话”的公式=B4&\"x\"没有计算结果，已留空");
             TempFolder folder;
             std::string error;
             ASSERT_TRUE(office::WriteXlsx(folder.File("failed.xlsx"), persons::kImportSheetName, saved, error,
                                           r.outcome.FailedFlaws()))
                 << error;
             const Imported again = ImportFile(folder.File("failed.xlsx"));
             ASSERT_TRUE(again.workbook.placed);
             ASSERT_EQ(again.outcome.failed.size(), 2u) << "the boolean and the error refused again";
             EXPECT_EQ(again.outcome.failed[0].reason, r.outcome.failed[0].reason);
             EXPECT_EQ(again.outcome.failed[1].reason, r.outcome.failed[1].reason);
             EXPECT_EQ(again.stored.at("王五")->LXDH, "") << "told in the saved file's reason";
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
