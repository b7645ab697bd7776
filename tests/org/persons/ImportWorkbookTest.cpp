// Workbooks as clerks have them, made here as small writers make them, read by the import and stored.
#include "org/persons/ListImportTarget.h"
#include "org/persons/PersonImport.h"
#include "org/tree/OrgNodeLoader.h"
#include "tests/org/OrgTestSupport.h"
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
};

Imported ImportBook(const testbook::BookSpec& spec) {
    TempFolder folder;
    testbook::WriteFile(folder.File("book.xlsx"), testbook::Package(testbook::Book(spec)));
    Imported run;
    run.workbook = persons::ReadImportWorkbook(folder.File("book.xlsx"));
    if (!run.workbook.read.ok || !run.workbook.placed) {
        return run;
    }
    orgtest::TestDatabase db;
    persons::ListImportTarget target;
    persons::PersonImport importer(db.Db(), target, 1, [](const std::string& p) { return "enc:" + p; });
    int next = 0;
    importer.newId = [&next] { return "id" + std::to_string(++next); };
    run.outcome = importer.Run(run.workbook.placed->rows, "", nullptr, run.workbook.placed->flaws);
    for (auto& node : OrgNodeLoader::Load(db.Db(), 2026)) {
        run.stored[node->MC] = std::move(node);
    }
    return run;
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
        {"部门 filled on every person row",
         {{{"S", titleRow + TextRow(2, {"办公室", "张三"}) + TextRow(3, {"办公室", "李四"})}}},
         [](const Imported& r) {
             EXPECT_EQ(r.outcome.departments, 2);
             EXPECT_EQ(r.outcome.persons, 0);
             ASSERT_EQ(r.outcome.failed.size(), 2u);
             EXPECT_EQ(r.outcome.failed[0].reason, persons::kPersonOnDepartmentRow);
             EXPECT_EQ(r.outcome.failed[1].cells[1], "李四") << "the row kept whole";
             EXPECT_EQ(r.outcome.RetrySheet()[2][0], "办公室");
             EXPECT_EQ(r.outcome.FailedSheet()[1][1], "张三");
             EXPECT_EQ(r.outcome.Summary(), "成功导入 2 行（新增部门 2 个，人员 0 人），2 行未导入；其中 2 "
                                            "行是部门行上填写的人员（部门已新增，人员未导入）");
         }},
        {"部门 merged down over its persons",
         {{{"S",
            titleRow + TextRow(2, {"办公室", "张三"}) + TextRow(3, {"", "李四"}) + TextRow(4, {"财务科", "王五"}) +
                TextRow(5, {"", "赵六"}),
            "", R"(<mergeCells count="2"><mergeCell ref="A2:A3"/><mergeCell ref="A4:A5"/></mergeCells>)"}}},
         [](const Imported& r) {
             ASSERT_EQ(r.outcome.failed.size(), 2u);
             EXPECT_EQ(r.outcome.failed[0].cells[1], "张三");
             EXPECT_EQ(r.outcome.failed[1].cells[1], "王五");
             EXPECT_EQ(r.stored.at("李四")->PID, r.stored.at("办公室")->ID);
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

// Beyond the rows the import takes, or with no title row on any visible sheet, the file is refused.
TEST(ImportWorkbook, RefusedWithItsReason) {
    TempFolder folder;
    testbook::WriteFile(
        folder.File("long.xlsx"),
        testbook::Package(
            testbook::Book({{{"S", TextRow(1, {"部门", "姓名"}) + TextRow(persons::kMaxImportRows + 1, {"", "x"})}}})));
    persons::ImportWorkbook workbook = persons::ReadImportWorkbook(folder.File("long.xlsx"));
    EXPECT_FALSE(workbook.read.ok);
    EXPECT_EQ(workbook.read.cause, "工作表超过65536行");

    testbook::WriteFile(folder.File("none.xlsx"),
                        testbook::Package(testbook::Book(
                            {{{"A", TextRow(1, {"说明"})}, {"B", TextRow(1, {"部门", "姓名"}), "hidden"}}})));
    workbook = persons::ReadImportWorkbook(folder.File("none.xlsx"));
    EXPECT_TRUE(workbook.read.ok);
    EXPECT_FALSE(workbook.placed);
    EXPECT_EQ(workbook.sheetCount, 2u);
}
