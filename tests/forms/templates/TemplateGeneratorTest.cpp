/*
 * Follows templates out to files and back into the database. GenerateAllTemplates builds the
 * documents, writes them as .tmp files that carry their id, and stores the same bytes in at01,
 * while ImportTemplateFile goes from one file to one row. The tests check both ends of each path
 * and read the user messages through a message box seam. The failure tests plant a row named OLD
 * first, to show that a failed run leaves existing templates in place.
 */
#include "TemplateDatabase.h"
#include "TemplateTestSupport.h"

#include "forms/catalogue/CTemplateCatalog.h"
#include "forms/templates/TemplateFileId.h"
#include "forms/templates/TemplateGenerator.h"
#include "forms/templates/TemplateImport.h"
#include "platform/ui/core/MessageBox.h"

#include <gtest/gtest.h>

namespace {

using namespace templatetest;

class TemplateGeneration : public TemplateDatabase {
protected:
    std::string Folder() const { return m_dir.File("program"); }
    std::string TemplateFile(const std::string& title) const { return Folder() + "/Templates/" + title + ".tmp"; }
    // Records the message boxes that are shown, so a test can count and read them. GoogleTest
    // makes a new fixture object for each test, so no messages carry over.
    ui::MessageBoxSeam m_seam;
};

TEST_F(TemplateGeneration, EveryTemplateBecomesAMarkedFileAndAnAT01Row) {
    // Two rows that generation does not make itself: one with lx 0, which must be gone afterwards,
    // and one with lx 1, which must stay.
    ASSERT_TRUE(
        m_db.Execute("insert into at01 (xh,tid,tmc,qx,lx) values (0,'TMPJCY02','检察人员个人收入申报情况表',0,0)"));
    ASSERT_TRUE(m_db.Execute("insert into at01 (xh,tid,tmc,qx,lx) values (0,'SCAN-1','扫描格式',0,1)"));
    forms::TemplateGenerationResult result;
    ASSERT_TRUE(forms::GenerateAllTemplates(m_db, Folder(), 0, &result));
    EXPECT_TRUE(m_seam.Shown().empty());
    EXPECT_EQ(result.stored, 16);

    const auto& titles = forms::GeneratedTemplateTitles();
    // Sixteen titles although the library has seventeen keys: the template with two titles is
    // generated once.
    ASSERT_EQ(titles.size(), 16u);
    EXPECT_EQ(result.files.size(), 16u);
    std::vector<std::string> expectedIds;
    for (std::size_t i = 0; i < titles.size(); ++i) {
        const std::string id = CTemplateCatalog::GetTemplateIdByName(titles[i]);
        expectedIds.push_back(id);
        const std::string file = TemplateFile(titles[i]);
        EXPECT_EQ(forms::ReadTemplateFileId(file), id) << file;
        // The row's xh is the title's index counted from 0, so sorting by xh later gives the ids
        // in the order of the titles.
        EXPECT_EQ(Row("select xh,tmc,qx,lx from at01 where tid='" + id + "'"),
                  (std::vector<std::string>{std::to_string(i), titles[i], "0", "0"}));
        std::ifstream in(file, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // The file and the database must hold identical bytes, so either can serve as the source
        // of the document.
        EXPECT_EQ(Blob(id), bytes) << titles[i];
    }
    // Only the generated form templates remain; other kinds stay.
    EXPECT_EQ(Column("select tid from at01 where lx=0 order by xh"), expectedIds);
    EXPECT_EQ(Value("select tmc from at01 where tid='SCAN-1'"), "扫描格式");

    // The stored main volume opens with its eight pages.
    FormDocument::PageList pages;
    std::string error;
    // Reads the file back through the document loader, which shows that the bytes form a valid
    // document and not just that both copies agree.
    ASSERT_TRUE(FormDocument::LoadFromFile({}, TemplateFile("领导干部廉政档案正卷"), pages, error)) << error;
    EXPECT_EQ(pages.size(), 8u);

    // The catalogue of the default edition finds all its forms.
    CTemplateCatalog catalog;
    ASSERT_TRUE(catalog.LoadTemplateCatalog(m_db, 0, true));
    EXPECT_TRUE(m_seam.Shown().empty());
    EXPECT_EQ(catalog.m_arrForms.size(), 12u);
    EXPECT_EQ(catalog.m_arrMainVolume[0].strId, CTemplateCatalog::GetTemplateIdByName("领导干部廉政档案正卷"));

    // Generating again replaces, it does not add.
    ASSERT_TRUE(forms::GenerateAllTemplates(m_db, Folder(), 0));
    // Still 16, not 32: the second run replaced the rows of the first.
    EXPECT_EQ(Value("select count(*) from at01 where lx=0"), "16");
}

// When a template cannot be built, the run says so and stores nothing.
TEST_F(TemplateGeneration, ATemplateThatCannotBeBuiltStoresNothing) {
    ASSERT_TRUE(m_db.Execute("insert into at01 (xh,tid,tmc,qx,lx) values (0,'OLD','旧模板',0,0)"));
    // A library that knows just the main volume. That first template can be built, but the
    // petition table after it cannot be found, and the reason in details names it.
    forms::CTemplateLibrary partial;
    ASSERT_TRUE(partial.Load({{"one.tpl", "template BuildMainVolume\nkey 1 \"领导干部廉政档案正卷\" ID\npage\n"
                                          "layer weight=1 grid=1x1\n| 1 | 1 [2] |\n"}}))
        << partial.m_strError;
    forms::TemplateGenerationResult result;
    EXPECT_FALSE(forms::GenerateAllTemplates(m_db, Folder(), 0, &result, &partial));
    // One message for the whole run, unlike failed stores, which are reported per template.
    ASSERT_EQ(m_seam.Shown().size(), 1u);
    EXPECT_EQ(m_seam.Last().text, "创建电子表格失败");
    EXPECT_NE(result.details[0].find("领导干部信访举报调查处理情况表"), std::string::npos);
    // Even the main volume, which could be built, has not been stored.
    EXPECT_EQ(Column("select tid from at01"), (std::vector<std::string>{"OLD"}));
}

// A store that fails is reported for each template; the templates that were there stay.
TEST_F(TemplateGeneration, FailedStoresAreReportedAndKeepTheOldTemplates) {
    // Makes storing fail by putting another at01 in place of the staged one. The plain insert
    // below still works on it, while the generator's stores do not.
    ASSERT_TRUE(m_db.Execute("drop table at01"));
    ASSERT_TRUE(
        m_db.Execute("create table AT01 (XH int, TID varchar(40), TMC varchar(100), SJ image, QX int, LX int)"));
    ASSERT_TRUE(m_db.Execute("insert into at01 (xh,tid,tmc,qx,lx) values (0,'OLD','旧模板',0,0)"));
    forms::TemplateGenerationResult result;
    EXPECT_FALSE(forms::GenerateAllTemplates(m_db, Folder(), 0, &result));
    // One box for each of the 16 templates: a failed store does not stop the run from trying the
    // next.
    ASSERT_EQ(m_seam.Shown().size(), 16u);
    EXPECT_EQ(m_seam.Shown()[0].text, "保存失败");
    EXPECT_EQ(result.stored, 0);
    // OLD has lx 0, so a successful run would have removed it, as the first test shows. Here
    // nothing was stored to take its place.
    EXPECT_EQ(Column("select tid from at01"), (std::vector<std::string>{"OLD"}));
}

TEST_F(TemplateGeneration, ImportReadsTheFilesIdThenItsName) {
    ASSERT_TRUE(forms::GenerateAllTemplates(m_db, Folder(), 0));
    // The generated files remain as input, but the table is emptied so that the rows counted below
    // come from imports alone.
    ASSERT_TRUE(m_db.Execute("delete from at01"));

    // A marked file keeps its id whatever it is called.
    const std::string renamed = m_dir.File("我的承诺书.tmp");
    std::filesystem::copy_file(TemplateFile("领导干部廉政承诺书"), renamed);
    std::string error;
    // The copy needs its id written again, because copying the contents does not carry the mark
    // along.
    ASSERT_TRUE(forms::WriteTemplateFileId(renamed, "TMP07000-0000-0000-0000-0000000LZZRH", error)) << error;
    EXPECT_EQ(forms::TemplateIdOfFile(renamed), "TMP07000-0000-0000-0000-0000000LZZRH");
    std::string message;
    ASSERT_TRUE(forms::ImportTemplateFile(m_db, renamed, 3, message)) << message;
    // The number passed to the import becomes xh, and the name comes from the file name without
    // its ending, although the id belongs to another title.
    EXPECT_EQ(Row("select xh,tmc from at01 where tid='TMP07000-0000-0000-0000-0000000LZZRH'"),
              (std::vector<std::string>{"3", "我的承诺书"}));

    // An unmarked file (a plain copy drops the attribute) is found by its name.
    const std::string unmarked = m_dir.File("领导干部廉政记分情况.tmp");
    std::filesystem::copy_file(TemplateFile("领导干部廉政记分情况"), unmarked);
    EXPECT_EQ(forms::ReadTemplateFileId(unmarked), "");
    EXPECT_EQ(forms::TemplateIdOfFile(unmarked), "TMP11000-0000-0000-0000-000000LZJFQK");
    ASSERT_TRUE(forms::ImportTemplateFile(m_db, unmarked, 0, message)) << message;

    // Neither: refused before anything is stored.
    const std::string unknown = WriteFile("某某表.tmp.tmp", "x");
    // The ending is removed repeatedly, so a doubled .tmp.tmp still gives the bare name.
    EXPECT_EQ(forms::TemplateNameOfFile(unknown), "某某表");
    EXPECT_FALSE(forms::ImportTemplateFile(m_db, unknown, 0, message));
    EXPECT_EQ(message, "文件格式错误，读取文件ID失败");
    // A marked file that cannot be stored: the reason follows.
    const std::string empty = WriteFile("空.tmp", "");
    // With an id in place, the import gets past the identification step and fails on the empty
    // contents instead.
    ASSERT_TRUE(forms::WriteTemplateFileId(empty, "X-1", error));
    EXPECT_FALSE(forms::ImportTemplateFile(m_db, empty, 0, message));
    EXPECT_EQ(message, "模板文件为空：" + empty);
    // Two of the four imports succeeded, and the two refused ones left no row behind.
    EXPECT_EQ(Value("select count(*) from at01"), "2");

    // Marking a missing file fails, and the error names that file.
    EXPECT_FALSE(forms::WriteTemplateFileId(m_dir.File("none.tmp"), "X", error));
    EXPECT_NE(error.find("none.tmp"), std::string::npos);
}

} // namespace
