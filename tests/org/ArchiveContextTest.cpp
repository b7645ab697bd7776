// The current-archive context: clearing and writing the owner's person row back.
#include "org/context/CArchiveContext.h"
#include "tests/org/OrgTestSupport.h"

#include <gtest/gtest.h>

TEST(ArchiveContext, ClearLeavesTextsEmptyButTheWarningKindAndCount) {
    CArchiveContext ctx;
    OrgNode node;
    ctx.m_nKind = kArchivePdf;
    ctx.m_pOwnerNode = &node;
    ctx.m_bReadingSource = 1;
    ctx.m_bFreshTemplate = 1;
    // Each text starts non-empty, so an empty one after Clear shows that Clear reset it and not
    // that it began that way.
    for (std::string* text :
         {&ctx.m_strSourceWid, &ctx.m_strRID, &ctx.m_strWJM, &ctx.m_strNR, &ctx.m_strZDJH, &ctx.m_strQSRQ, &ctx.m_strBZ,
          &ctx.m_strWID, &ctx.m_strTID, &ctx.m_strTCRC, &ctx.m_strNF, &ctx.m_strYJID, &ctx.m_strFS}) {
        *text = "x";
    }
    ctx.Clear();
    EXPECT_EQ(ctx.m_nKind, 0);
    EXPECT_EQ(ctx.m_pOwnerNode, nullptr);
    EXPECT_EQ(ctx.m_bReadingSource, 0);
    EXPECT_EQ(ctx.m_bFreshTemplate, 0);
    // m_strYJID and m_strFS are left out of this list because Clear sets them to "0" instead of
    // emptying them.
    for (const std::string* text :
         {&ctx.m_strSourceWid, &ctx.m_strRID, &ctx.m_strWJM, &ctx.m_strNR, &ctx.m_strZDJH, &ctx.m_strQSRQ, &ctx.m_strBZ,
          &ctx.m_strWID, &ctx.m_strTID, &ctx.m_strTCRC, &ctx.m_strNF}) {
        EXPECT_TRUE(text->empty());
    }
    EXPECT_EQ(ctx.m_strYJID, "0");
    EXPECT_EQ(ctx.m_strFS, "0");
}

TEST(ArchiveContext, SavePersonRowWritesTheStoredPostDateAndQuotedTexts) {
    orgtest::TestDatabase t;
    t.AddPerson("p1", "张三", "u1", 1, "在职", "2010-05-12");
    CArchiveContext ctx;
    // Without an owner node there is no row to write, and the call reports that by returning
    // false.
    EXPECT_FALSE(ctx.SavePersonRow(t.Db()));

    OrgNode node;
    node.ID = "p1";
    node.LX = 1;
    // The name differs from the stored one on purpose: the last check still finds the old name, so
    // saving a person must leave MC alone.
    node.MC = "不写名字";
    node.ZWRQ = "2010-05-12";
    // Pasted unescaped, the quote would end the SQL literal and turn the rest into a second
    // statement. It must come back from the table character for character.
    node.ZW = "科长'); delete from AD01; --";
    node.ZT = "退休";
    ctx.m_pOwnerNode = &node;
    ASSERT_TRUE(ctx.SavePersonRow(t.Db())) << t.Db().m_strError;
    EXPECT_EQ(t.Db().QueryValue("select ZWRQ from AD01 where ID='p1'"), "2010-05-12");
    EXPECT_EQ(t.Db().QueryValue("select ZW from AD01 where ID='p1'"), "科长'); delete from AD01; --");
    EXPECT_EQ(t.Db().QueryValue("select ZT from AD01 where ID='p1'"), "退休");
    EXPECT_EQ(t.Db().QueryValue("select MC from AD01 where ID='p1'"), "张三");
}
