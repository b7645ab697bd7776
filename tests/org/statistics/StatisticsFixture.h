#pragma once

#include "org/statistics/ArchiveYearStatistics.h"
#include "org/statistics/PenaltyStatistics.h"
#include "org/statistics/StatScope.h"
#include "tests/org/OrgTestSupport.h"

#include <string>
#include <vector>

namespace stattest {

// Fifty persons in three top-level units, with every boundary the statistics pages must handle:
//   一局 U1: 一处 U1a (20 x 科员, 大学本科, 中共党员, 在职, 1980, 男), 二处 U1b (10 x 副科级, 大专, 群众, 退休, 1970,
//   女) 二局 U2: 5 direct (县处级正职, 硕士研究生, 中共党员, 在职, 1960, 男), 综合处 U2a with e1..e7 三局 U3: 8 direct
//   (科员, 大学本科, 民盟, 调离, 1990, 女)
// e1 rank NULL, "大专 ", born 1986; e2 rank '', 其他, 1979, woman; e3 正科级, woman born 1967; e4 正科级, man
// born 1962; e5 born 2014; e6 "196"; e7 "不详".
class StatisticsDb : public orgtest::TestDatabase {
public:
    StatisticsDb() {
        AddUnit("U1", "一局", "", 1);
        AddUnit("U1a", "一处", "U1", 1);
        AddUnit("U1b", "二处", "U1", 2);
        AddUnit("U2", "二局", "", 2);
        AddUnit("U2a", "综合处", "U2", 1);
        AddUnit("U3", "三局", "", 3);
        for (int i = 1; i <= 20; ++i) {
            Person("A" + std::to_string(i), "U1a", "'科员'", "'大学本科'", "'中共党员'", "在职", "1980-05-01", "男");
        }
        for (int i = 1; i <= 10; ++i) {
            Person("B" + std::to_string(i), "U1b", "'副科级'", "'大专'", "'群众'", "退休", "1970-01-01", "女");
        }
        for (int i = 1; i <= 5; ++i) {
            Person("C" + std::to_string(i), "U2", "'县处级正职'", "'硕士研究生'", "'中共党员'", "在职", "1960-06-06",
                   "男");
        }
        Person("e1", "U2a", "NULL", "'大专 '", "'共青团员'", "在职", "1986", "男");
        Person("e2", "U2a", "''", "'其他'", "'中共党员'", "在职", "1979-03-04", "女");
        Person("e3", "U2a", "'正科级'", "'大学本科'", "'中共党员'", "在职", "1967-01-01", "女");
        Person("e4", "U2a", "'正科级'", "'大学本科'", "'中共党员'", "在职", "1962-12-31", "男");
        Person("e5", "U2a", "'办事员'", "NULL", "'群众'", "在职", "2014-01-01", "男");
        Person("e6", "U2a", "'办事员'", "NULL", "'群众'", "在职", "196", "女");
        Person("e7", "U2a", "'未定职公务员'", "NULL", "'群众'", "在职", "不详", "");
        for (int i = 1; i <= 8; ++i) {
            Person("D" + std::to_string(i), "U3", "'科员'", "'大学本科'", "'民盟'", "调离", "1990-01-01", "女");
        }
        // Penalties: one at 23:30 on the last day of 2013, one with four parts, one without a date.
        Record("r1", "'e3'", stats::kPenaltyTemplateId, "NULL", "'2013-12-31 23:30:00'",
               "2013-12-31|警告|迟到|纪委|文1");
        Record("r2", "'e4'", stats::kPenaltyTemplateId, "NULL", "'2012-05-01'", "2012-05-01|记过|x|y");
        Record("r3", "'A1'", stats::kPenaltyTemplateId, "NULL", "'2013-03-01'", "2013-03-01|记大过|z|纪委|文3");
        Record("r4", "'D1'", stats::kPenaltyTemplateId, "NULL", "NULL", "||||");
        // Archive records of three templates: two of one template for A1, one without a person, one filed
        // under a unit, one without a year.
        Record("s1", "'A1'", "T1", "2013", "NULL", "");
        Record("s2", "'A1'", "T1", "2013", "NULL", "");
        Record("s3", "'A2'", "T1", "2013", "NULL", "");
        Record("s4", "'e1'", "T2", "2013", "NULL", "");
        Record("s5", "NULL", "T1", "2013", "NULL", "");
        Record("s6", "'U2a'", "T2", "2013", "NULL", "");
        Record("s7", "'A1'", "T1", "NULL", "NULL", "");
        Record("s8", "'e2'", "T3", "2012", "NULL", "");
    }

    // The tree's subtree of a unit, depth first, as the tree panel collects it.
    std::vector<std::string> Subtree(const std::string& unit) {
        std::vector<std::string> ids{unit};
        ado::RecordsetPtr rs = ado::Recordset::Create();
        EXPECT_TRUE(
            Db().OpenRecordset("select id from ad01 where pid=" + SqlQuoteText(unit) + " order by lx,xh,id", rs));
        std::vector<std::string> children;
        for (; !rs->IsEOF(); rs->MoveNext()) {
            children.push_back(rs->GetCollect(0L).AsText());
        }
        for (const std::string& child : children) {
            const std::vector<std::string> below = Subtree(child);
            ids.insert(ids.end(), below.begin(), below.end());
        }
        return ids;
    }

    static std::vector<stats::CatalogueEntry> Catalogue() {
        return {{"01.甲表", "T1"}, {"02.乙表", "T2"}, {"03.丙表", "T3"}};
    }

private:
    void Person(const std::string& id, const std::string& unit, const std::string& zj, const std::string& xl,
                const std::string& zzmm, const std::string& zt, const std::string& csrq, const std::string& xb) {
        static int order = 0;
        Exec("insert into AD01 (ID,MC,PID,LX,XH,ZJ,XL,ZZMM,ZT,CSRQ,XB,DW,ZW) values (" + SqlQuoteText(id) + "," +
             SqlQuoteText("人" + id) + "," + SqlQuoteText(unit) + ",1," + std::to_string(++order) + "," + zj + "," +
             xl + "," + zzmm + "," + SqlQuoteText(zt) + "," + SqlQuoteText(csrq) + "," + SqlQuoteText(xb) + "," +
             SqlQuoteText(unit) + ",'职务')");
    }
    void Record(const std::string& wid, const std::string& rid, const std::string& tid, const std::string& nf,
                const std::string& qsrq, const std::string& zdjh) {
        Exec("insert into AD02 (WID,WCRC,RID,TID,NF,QSRQ,ZZRQ,ZDJH,ZT,YJID,LX) values (" + SqlQuoteText(wid) + ",''," +
             rid + "," + SqlQuoteText(tid) + "," + nf + "," + qsrq + ",'2013-0" + std::to_string(wid.back() - '0') +
             "-01'," + SqlQuoteText(zdjh) + ",0,0,0)");
    }
};

} // namespace stattest
