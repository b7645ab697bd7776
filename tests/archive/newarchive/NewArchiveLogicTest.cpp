/*
 * Checks the names, record texts, statements and files used when an archive is made. The plain
 * tests compare returned strings and numbers, or look at files in a temporary folder. The format
 * tests work on a copy of the system database emptied of kinds 1 to 4, adding, renaming, moving
 * and deleting names and then reading them back through LoadFormList, so the position stored in xh
 * and the number shown in front of a name are checked together.
 */
#include "archive/newarchive/ArchiveFormats.h"
#include "archive/newarchive/FormList.h"
#include "archive/newarchive/PageFiles.h"
#include "archive/newarchive/PenaltyRecord.h"
#include "common/db/CAdoDatabase.h"
#include "platform/ui/core/WorkMonitor.h"
#include "tests/platform/ado/AdoTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

using namespace newarchive;

TEST(NewArchiveLogic, FormNamesAreNumberedWithAtLeastTwoDigits) {
    EXPECT_EQ(NumberedFormName(1, "谈话记录"), "01.谈话记录");
    EXPECT_EQ(NumberedFormName(10, "x"), "10.x");
    EXPECT_EQ(NumberedFormName(100, "x"), "100.x");
    EXPECT_EQ(FormListStatement(4), "select tmc,tid  from AT01 where lx=4 order by xh");
}

TEST(NewArchiveLogic, PenaltyRecordAlwaysHasFiveFields) {
    const PenaltyRecord typed{"2024-05-01", "警告|记过", "违反|纪律", "纪委", "文号|1"};
    // The plain bar separates the fields, so a bar typed inside one is stored as the full-width
    // bar; otherwise "警告|记过" would split in two and shift every field behind it.
    const std::string text = BuildRecordText(typed);
    EXPECT_EQ(text, "2024-05-01|警告｜记过|违反｜纪律|纪委|文号｜1");
    const PenaltyRecord back = ParseRecordText(text);
    // Parsing does not turn the full-width bar back, so a field that held a bar differs from what
    // was typed.
    EXPECT_EQ(back.sanction, "警告｜记过");
    EXPECT_EQ(back.number, "文号｜1");
    // Five empty fields still leave their four separators.
    EXPECT_EQ(BuildRecordText({}), "||||");
    // Fields missing at the end of a shorter text come back empty.
    const PenaltyRecord shortText = ParseRecordText("2024-01-01|撤职");
    EXPECT_EQ(shortText.sanction, "撤职");
    EXPECT_EQ(shortText.number, "");
    EXPECT_EQ(AppendSanction(AppendSanction("", "记过"), "降级"), "记过、降级");
    EXPECT_EQ(UpdateRecordStatement("W'1", "a'b", "2024-01-01"),
              "update ad02 set zdjh='a''b',qsrq='2024-01-01' where wid='W''1'");
    EXPECT_EQ(SanctionChoices().size(), 12u);
    EXPECT_EQ(ArchiveKindOfFileType(0), 1);
    // Positions 1 and 2 are crossed: the second type is kind 3 and the third is kind 2, so a
    // position cannot be turned into a kind by adding one.
    EXPECT_EQ(ArchiveKindOfFileType(1), 3);
    EXPECT_EQ(ArchiveKindOfFileType(2), 2);
    EXPECT_EQ(ArchiveKindOfFileType(3), 4);
}

TEST(NewArchiveLogic, CopySourceAsksOnlyForANumericYear) {
    EXPECT_EQ(CopySourceStatement("T'1", "2023", "P1"),
              "select wid from ad02 where tid='T''1' and nf=2023 and rid='P1'");
    // The year stands in the statement without quotes, so anything but a number gives an empty
    // statement instead of becoming part of the condition.
    EXPECT_EQ(CopySourceStatement("T1", "2023 or 1=1", "P1"), "");
    EXPECT_EQ(CopySourceStatement("T1", "", "P1"), "");
}

// Format names on a copy of the staged system database.
class ArchiveFormatsTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::copy_file(VELM_PROGRAM_DIR "/data/TORVANData.db", m_dir.File("db.db"));
        ASSERT_TRUE(m_db.Connect(kDbJet, m_dir.File("db.db"), "", "Admin", ""));
        // With these kinds emptied, numbering starts at 1 and the exact counts below hold whatever
        // names the copied database came with.
        EXPECT_TRUE(m_db.Execute("delete from at01 where lx in (1,2,3,4)"));
    }
    // A new name as the dialog adds it: last of its kind, under a new id.
    std::string Add(const std::string& name, int kind) {
        EXPECT_TRUE(AddFormat(m_db, kind, name)) << m_db.m_strError;
        // AddFormat hands back no id, so it is looked up: the newest name has the highest xh of
        // its kind and comes first in descending order.
        return m_db.QueryValue("select tid from at01 where lx=" + std::to_string(kind) + " order by xh desc");
    }
    std::vector<FormListRow> List(int kind) {
        std::vector<FormListRow> rows;
        EXPECT_TRUE(LoadFormList(m_db, kind, rows));
        return rows;
    }

    // Members are destroyed in reverse order, so m_db goes before the folder that holds its file;
    // keep m_dir declared first.
    adotest::TempDir m_dir;
    CAdoDatabase m_db;
    ui::NoWorkMonitor m_quiet;
};

TEST_F(ArchiveFormatsTest, NewNamesRenameDeleteAndMove) {
    const std::string first = Add("谈话记录", 3);
    EXPECT_EQ(m_db.QueryValue("select xh from at01 where tid='" + first + "'"), "1");
    const std::string second = Add("", 3);
    Add("扫描", 1);
    auto rows = List(3);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].text, "01.谈话记录");
    EXPECT_EQ(rows[1].text, "02.");
    // Each kind has its own list: the name added to kind 1 neither shows up in kind 3 nor takes a
    // number there.
    EXPECT_EQ(List(1).size(), 1u);

    ASSERT_TRUE(RenameFormat(m_db, second, "O'Brien 的报告"));
    EXPECT_EQ(List(3)[1].name, "O'Brien 的报告");

    // With true, the first id given lands in front of the second, so the two names swap places.
    ASSERT_TRUE(MoveFormat(m_db, second, first, true));
    rows = List(3);
    EXPECT_EQ(rows[0].tid, second);
    EXPECT_EQ(rows[1].tid, first);

    ASSERT_TRUE(
        m_db.Execute("insert into ad02 (wid,rid,wjm,tid,lx) values ('W1','P1','01.谈话记录','" + first + "',3)"));
    ASSERT_TRUE(DeleteFormat(m_db, first, m_quiet));
    EXPECT_EQ(List(3).size(), 1u);
    // Deleting a format keeps the records made from it: they lose the link in tid but keep the
    // name already stored in wjm.
    EXPECT_EQ(m_db.QueryValue("select tid from ad02 where wid='W1'"), "");
    EXPECT_EQ(m_db.QueryValue("select wjm from ad02 where wid='W1'"), "01.谈话记录");
}

TEST_F(ArchiveFormatsTest, TheStandingNamesReplaceTheScannedExcelAndWordKinds) {
    Add("旧的", 1);
    Add("旧的", 3);
    const std::string pdf = Add("PDF 的名称", 4);
    ASSERT_TRUE(RenewStandingFormats(m_db)) << m_db.m_strError;
    const std::vector<std::string> standing = {"01.领导干部任前党风廉政教育谈话记录", "02.党风廉政建设责任书",
                                               "03.领导干部个人有关事项报告表",
                                               "04.领导干部执行《廉政准则》情况自查表"};
    for (int kind = 1; kind <= 3; ++kind) {
        SCOPED_TRACE(kind);
        std::vector<std::string> texts;
        for (const FormListRow& row : List(kind)) {
            texts.push_back(row.text);
        }
        // Numbers starting at 01 in each kind also show that the old names were removed, not
        // merely followed by the new ones.
        EXPECT_EQ(texts, standing);
    }
    // Three kinds of four names make 12 ids; sharing ids between kinds would give fewer.
    EXPECT_EQ(m_db.QueryValue("select count(distinct tid) from at01 where lx in (1,2,3)"), "12") << "a new id each";
    EXPECT_EQ(m_db.QueryValue("select tid from at01 where lx=4"), pdf) << "the PDF kind stays";
}

TEST(NewArchiveLogic, FormatButtonsSelectTheirKinds) {
    EXPECT_EQ(FormatButtonCaptions()[1], "2.DOC格式档案");
    EXPECT_EQ(KindOfFormatButton(0), 1);
    EXPECT_EQ(KindOfFormatButton(1), 3);
    EXPECT_EQ(KindOfFormatButton(2), 2);
    EXPECT_EQ(KindOfFormatButton(3), 4);
}

TEST(NewArchiveLogic, ScanFilesTakeTheFirstFreeNumber) {
    adotest::TempDir dir;
    const std::string folder = dir.File("");
    EXPECT_EQ(NextScanFileName(folder), "1.jpg");
    std::ofstream(dir.File("1.jpg")) << "x";
    std::ofstream(dir.File("3.jpg")) << "x";
    // With 1 and 3 taken, the gap at 2 is filled rather than going on with 4.
    EXPECT_EQ(NextScanFileName(folder), "2.jpg");
}

TEST(NewArchiveLogic, FolderJpegsIncludeSubFoldersWithTheirFullPaths) {
    adotest::TempDir dir;
    std::filesystem::create_directories(dir.File("sub"));
    for (const char* name : {"a.jpg", "b.JPG", "c.png", "sub/d.jpg"}) {
        std::ofstream(dir.File(name)) << "x";
    }
    auto files = ListFolderJpegs(dir.File(""));
    // A folder is walked in no fixed order, so the paths are sorted before they are compared.
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, (std::vector<std::string>{dir.File("a.jpg"), dir.File("b.JPG"), dir.File("sub/d.jpg")}));
    EXPECT_EQ(WithTrailingSlash("/x"), "/x/");
    EXPECT_EQ(WithTrailingSlash("/x/"), "/x/");
}

} // namespace
