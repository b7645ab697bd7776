/*
 * Checks the template catalogue in two parts. The first tests call its static functions, which
 * need no database: a form's id from its name, the form names of an edition, their display names
 * and the rights check. The later tests fill a table AT01 in a temporary database, load the
 * catalogue from it for one edition and look at the main volume and form lists that result. The
 * fixture takes the ids it stores from the same name lookup the first tests check, so loaded ids
 * can be compared with the built-in ones. Message boxes are recorded by a seam, and the tests
 * check which notices appear as well as which do not.
 */
#include "common/db/CAdoDatabase.h"
#include "forms/catalogue/BuiltInTemplates.h"
#include "forms/catalogue/CTemplateCatalog.h"
#include "platform/ui/core/MessageBox.h"
#include "tests/platform/ado/AdoTestSupport.h"

#include <gtest/gtest.h>

namespace {

// The number and dot before a name may be left out, but the rest must match whole: a name that is
// just the beginning of the main volume's gives an empty id, as does an empty name.
TEST(TemplateCatalog, BuiltInIdsByEitherSpelling) {
    EXPECT_EQ(CTemplateCatalog::GetTemplateIdByName("01.领导干部廉政档案正卷"), templates::kMainVolumeId);
    EXPECT_EQ(CTemplateCatalog::GetTemplateIdByName("领导干部廉政档案正卷"), templates::kMainVolumeId);
    EXPECT_EQ(CTemplateCatalog::GetTemplateIdByName("领导干部廉政档案"), "");
    EXPECT_EQ(CTemplateCatalog::GetTemplateIdByName("27.检察人员信访核查情况表"), "TMPJCY27");
    EXPECT_EQ(CTemplateCatalog::GetTemplateIdByName(""), "");
}

TEST(TemplateCatalog, EditionLists) {
    EXPECT_EQ(CTemplateCatalog::EditionFormNames(4).size(), 10u);
    EXPECT_EQ(CTemplateCatalog::EditionFormNames(8).size(), 6u);
    EXPECT_EQ(CTemplateCatalog::EditionFormNames(14).front(), "01.违反审判、执行工作纪律情况");
    EXPECT_EQ(CTemplateCatalog::EditionFormNames(18).size(), 3u);
    // Numbering starts at 02 here, so the entry at index k carries number k + 2: index 20 holds
    // 22, and the last of the 26, index 25, holds 27.
    const auto e23 = CTemplateCatalog::EditionFormNames(23);
    ASSERT_EQ(e23.size(), 26u);
    EXPECT_EQ(e23.front(), "02.检察人员个人收入申报情况表");
    EXPECT_EQ(e23[20], "22.领导干部述职述廉情况表");
    EXPECT_EQ(e23.back(), "27.检察人员信访核查情况表");
    const auto e0 = CTemplateCatalog::EditionFormNames(0);
    ASSERT_EQ(e0.size(), 12u);
    EXPECT_EQ(e0[10], "11.廉政风险防控情况");
    EXPECT_EQ(e0[11], "12.领导干部执行党风廉政责任制情况自查报告");
    EXPECT_EQ(CTemplateCatalog::EditionFormNames(12).back(), "12.公职人员因私出国（境）会签单");
    EXPECT_EQ(CTemplateCatalog::EditionFormNames(19).back(), "12.党员干部办理婚丧事宜请示（报告）表");
    EXPECT_EQ(CTemplateCatalog::EditionFormNames(5).size(), 11u);
}

// A renaming belongs to an edition, not to a form: the petitions form gets a different name in
// each of 8, 14 and 18 and keeps its own in 4. The number in front stays as it was.
TEST(TemplateCatalog, DisplayRenamingsOfTheEditions) {
    const struct {
        int appType;
        const char* in;
        const char* out;
    } cases[] = {
        {8, "02.领导干部信访举报调查处理情况表", "02.领导干部信访举报调查处理情况登记表"},
        {8, "05.领导干部受到责任追究、诫勉谈话、廉政谈话情况表", "05.领导干部受到责任追究情况登记表"},
        {8, "01.廉政风险防控情况", "01.领导干部廉政风险点及防控措施登记表"},
        {14, "03.领导干部信访举报调查处理情况表", "03.干部被信访举报及查处情况"},
        {15, "10.领导干部廉政记分情况", "10.领导干部廉洁从政考评情况"},
        {18, "01.领导干部信访举报调查处理情况表", "01.领导干部信访举报调查情况表"},
        {4, "01.领导干部信访举报调查处理情况表", "01.领导干部信访举报调查处理情况表"},
        {0, "10.领导干部廉政记分情况", "10.领导干部廉政记分情况"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CTemplateCatalog::ApplyDisplayRenaming(c.appType, c.in), c.out) << c.appType << " " << c.in;
    }
}

TEST(TemplateCatalog, RightsCompareTemplateIds) {
    const std::string id = CTemplateCatalog::GetTemplateIdByName("违反审判、执行工作纪律情况");
    EXPECT_TRUE(CTemplateCatalog::IsTemplateAllowed("admin", {}, "anything"));
    EXPECT_TRUE(CTemplateCatalog::IsTemplateAllowed("u", {"所有模板"}, templates::kMainVolumeId));
    // The all-templates entry counts only when alone.
    EXPECT_FALSE(CTemplateCatalog::IsTemplateAllowed("u", {"所有模板", id}, templates::kMainVolumeId));
    EXPECT_TRUE(CTemplateCatalog::IsTemplateAllowed("u", {"所有模板", id}, id));
    // The list holds ids, so passing the form's name is refused even though its id is listed.
    EXPECT_FALSE(CTemplateCatalog::IsTemplateAllowed("u", {id}, "违反审判、执行工作纪律情况"));
    EXPECT_FALSE(CTemplateCatalog::IsTemplateAllowed("u", {}, id));
    // The user name that bypasses the list is case-sensitive, and an empty id is refused even when
    // the list holds an empty entry.
    EXPECT_FALSE(CTemplateCatalog::IsTemplateAllowed("Admin", {""}, ""));
}

// Counts the reads of AT01.
class CountingDatabase : public CAdoDatabase {
protected:
    [[nodiscard]] bool DoOpenRecordset(std::string strSql, ado::RecordsetPtr rs) override {
        // Counted before the open is tried, so a failed one counts too. The total covers whatever
        // recordset passes through here, which is why a test compares it with an earlier value.
        ++opens;
        return CAdoDatabase::DoOpenRecordset(strSql, rs);
    }

public:
    int opens = 0;
};

class CatalogueOnDatabase : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(ado::Connection::CreateDatabaseFile(m_dir.File("t.db")));
        ASSERT_TRUE(m_db.Connect(3, m_dir.File("t.db"), "", "Admin", ""));
        ASSERT_TRUE(m_db.Execute("create table AT01 (XH int, TID varchar(40), TMC varchar(100), SJ image, QX int, "
                                 "LX int, TCRC varchar(10))"));
    }
    // Adds one row. A name without a built-in id gets "X-" and the name, so the row still has an
    // id of its own; qx comes back as the report flag, and lx other than 0 marks another kind of
    // template.
    void Template(const std::string& tmc, int qx, int lx = 0) {
        const std::string tid = CTemplateCatalog::GetTemplateIdByName(tmc);
        ASSERT_TRUE(m_db.Execute("insert into AT01 (TID, TMC, QX, LX) values ('" + (tid.empty() ? "X-" + tmc : tid) +
                                 "', '" + tmc + "', " + std::to_string(qx) + ", " + std::to_string(lx) + ")"));
    }
    // Declared before the database, so it is destroyed after it and the folder outlasts the
    // connection.
    adotest::TempDir m_dir;
    CountingDatabase m_db;
    CTemplateCatalog m_catalog;
    ui::MessageBoxSeam m_seam;
};

TEST_F(CatalogueOnDatabase, EditionEightListsRenamedFormsFoundByTheirBaseNames) {
    Template("", 0); // an empty form name matches nothing
    Template("领导干部廉政档案正卷", 0);
    Template("廉政风险防控情况", 1);
    Template("领导干部信访举报调查处理情况表", 0);
    Template("领导干部违纪违规问题调查处理情况表", 0);
    Template("领导干部年度述职述廉及民主测评情况表", 0);
    Template("领导干部受到责任追究、诫勉谈话、廉政谈话情况表", 0);
    Template("领导干部经济责任审计情况表", 0);
    Template("领导干部廉政承诺书", 0, 2); // another kind: not a form template
    ASSERT_TRUE(m_catalog.LoadTemplateCatalog(m_db, 8, false));
    ASSERT_EQ(m_catalog.m_arrMainVolume.size(), 1u);
    EXPECT_EQ(m_catalog.m_arrMainVolume[0].strId, templates::kMainVolumeId);
    ASSERT_EQ(m_catalog.m_arrForms.size(), 6u);
    EXPECT_EQ(m_catalog.m_arrForms[0].strName, "01.领导干部廉政风险点及防控措施登记表");
    EXPECT_EQ(m_catalog.m_arrForms[0].strReportFlag, "1");
    EXPECT_EQ(m_catalog.m_arrForms[1].strName, "02.领导干部信访举报调查处理情况登记表");
    EXPECT_EQ(m_catalog.m_arrForms[1].strId, templates::kPetitionsId);
    EXPECT_EQ(m_catalog.m_arrForms[1].strReportFlag, "0");
    EXPECT_TRUE(m_seam.Shown().empty());

    EXPECT_EQ(m_catalog.GetTemplateIdByReportName("02.领导干部信访举报调查处理情况登记表"), templates::kPetitionsId);
    EXPECT_EQ(m_catalog.GetTemplateIdByReportName("01.领导干部廉政档案正卷"), templates::kMainVolumeId);
    // The loaded list holds the display name, so the base name is no longer found, even with its
    // number. The lookup then returns an empty id and shows the one notice counted below.
    EXPECT_EQ(m_catalog.GetTemplateIdByReportName("02.领导干部信访举报调查处理情况表"), "");
    ASSERT_EQ(m_seam.Shown().size(), 1u);
    EXPECT_EQ(m_seam.Last().text, "GetAT01_TIDByReportName为空02.领导干部信访举报调查处理情况表");
    EXPECT_EQ(m_seam.Last().Icon(), ui::MB_ICONEXCLAMATION);

    // Read once per run unless reloaded.
    const int opens = m_db.opens;
    ASSERT_TRUE(m_catalog.LoadTemplateCatalog(m_db, 8, false));
    EXPECT_EQ(m_db.opens, opens);
    ASSERT_TRUE(m_catalog.LoadTemplateCatalog(m_db, 8, true));
    EXPECT_EQ(m_db.opens, opens + 1);
    // Still six, not twelve: a reload replaces the lists.
    EXPECT_EQ(m_catalog.m_arrForms.size(), 6u);
}

// One of the edition's three forms has a row and the main volume has none. Loading still succeeds
// and keeps an entry for each name, those without a row included.
TEST_F(CatalogueOnDatabase, FirstMissingFormOfEachListIsReported) {
    Template("领导干部信访举报调查处理情况表", 0);
    ASSERT_TRUE(m_catalog.LoadTemplateCatalog(m_db, 18, false));
    ASSERT_EQ(m_catalog.m_arrForms.size(), 3u);
    EXPECT_TRUE(m_catalog.m_arrMainVolume[0].strId.empty());
    EXPECT_EQ(m_catalog.m_arrMainVolume[0].strReportFlag, "0");
    // Three names lack a row, the main volume and forms 02 and 03, but each list reports just its
    // first, so 03 goes unmentioned.
    ASSERT_EQ(m_seam.Shown().size(), 2u);
    EXPECT_EQ(m_seam.Shown()[0].text, "01.领导干部廉政档案正卷对应的ID号没有找到！");
    EXPECT_EQ(m_seam.Shown()[1].text, "02.领导干部违纪违规问题调查处理情况表对应的ID号没有找到！");
    EXPECT_EQ(m_seam.Shown()[1].title, "提示");
    EXPECT_EQ(m_seam.Shown()[1].Icon(), ui::MB_ICONWARNING);
}

// No templates is an empty catalogue; a table that cannot be read is a failure the window tells, not an empty list.
TEST_F(CatalogueOnDatabase, NoTemplatesGiveAnEmptyCatalogueAndAnUnreadTableAFailure) {
    ASSERT_TRUE(m_catalog.LoadTemplateCatalog(m_db, 0, false));
    // With no rows at all the lists stay empty and nothing is reported, unlike the test above,
    // where a single row was enough for full lists with notices.
    EXPECT_TRUE(m_catalog.m_arrForms.empty());
    EXPECT_TRUE(m_catalog.m_arrMainVolume.empty());
    ASSERT_TRUE(m_db.Execute("drop table AT01"));
    // The reload flag makes the catalogue go back to the table, which is now gone, instead of
    // answering from the load before.
    EXPECT_FALSE(m_catalog.LoadTemplateCatalog(m_db, 0, true));
    EXPECT_TRUE(m_catalog.m_arrForms.empty());
    EXPECT_FALSE(m_db.m_strError.empty());
    EXPECT_TRUE(m_seam.Shown().empty());
}

} // namespace
