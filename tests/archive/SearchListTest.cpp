/*
 * Checks the search list from the typed text to the text shown. The plain tests cover escaping,
 * hit counting, elapsed time, zoom factors and row markup on fixed values. The database tests
 * store three records of one person and load them through LoadResults, where escaping and counting
 * have to work together: the statement selects the records and each result carries its number of
 * hits.
 */
#include "ArchiveDatabase.h"

#include "archive/search/SearchList.h"
#include "archive/window/ZoomText.h"

namespace {

using namespace archive;

TEST(SearchList, TextIsMatchedLiterally) {
    // The backslash is the escape character of the LIKE pattern, so it is doubled itself; the
    // quote is doubled for the SQL literal around the pattern.
    const std::pair<const char*, const char*> cases[] = {
        {"50%", "50\\%"}, {"a_b", "a\\_b"}, {"O'Brien", "O''Brien"}, {"#ID#", "#ID#"}, {"c:\\x", "c:\\\\x"},
    };
    for (const auto& [text, escaped] : cases) {
        EXPECT_EQ(EscapeLikeText(text, false), escaped) << text;
    }
    // The flag adds the opening bracket to the escaped characters; the closing one stays as typed.
    EXPECT_EQ(EscapeLikeText("[a]", true), "\\[a]");
    EXPECT_EQ(EscapeLikeText("[a]", false), "[a]");
    EXPECT_NE(SearchStatement("#BZ#", false).find("LIKE '%#BZ#%' ESCAPE '\\'"), std::string::npos);
}

TEST(SearchList, HitsAreCountedWithoutOverlapsIgnoringAsciiCase) {
    const struct {
        const char* text;
        const char* word;
        long hits;
    } cases[] = {
        {"廉政一廉政二廉政", "廉政", 3}, {"aaaa", "aa", 2}, {"Abc abc ABC", "abc", 3}, {"", "x", 0}, {"abc", "", 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CountHits(c.text, c.word), c.hits) << c.text << "/" << c.word;
    }
}

TEST(SearchList, ElapsedSecondsLoseTheirTrailingZeros) {
    EXPECT_EQ(ElapsedText(125), "0.125");
    EXPECT_EQ(ElapsedText(1500), "1.5");
    EXPECT_EQ(ElapsedText(0), "0");
}

TEST(ArchiveZoom, TypedPercentagesBecomeFactors) {
    // Zero, negative numbers and text that is no number all fall back to the factor 1.0.
    const std::pair<const char*, double> cases[] = {{"150", 1.5}, {"80%", 0.8}, {"0", 1.0}, {"-5", 1.0}, {"abc", 1.0}};
    for (const auto& [text, zoom] : cases) {
        EXPECT_DOUBLE_EQ(ZoomFromText(text), zoom) << text;
    }
    // The percentage is cut, not rounded: 83.79 gives 83.
    EXPECT_EQ(ZoomPercentText(0.8379), "83%");
}

class SearchDatabase : public archivetest::ArchiveDatabase {
protected:
    void SetUp() override {
        ArchiveDatabase::SetUp();
        ASSERT_TRUE(m_db.Execute("insert into ad01 (id,mc,lx) values ('P1','张三',1)"));
        Record("W1", "P1", "正卷", ",nr,qsrq,zt,lx", ",'坚持廉政建设，廉政为先','2021-01-01',3,0");
        // Holds both "50%" and "5000": a percent sign taken literally hits once, and an underscore
        // acting as a wildcard would let "5_0" match the "500" in 5000.
        Record("W2", "P1", "附表", ",nr,qsrq", ",'增长50%，占比5000','2022-01-01'");
        Record("W3", "P1", "其他", ",nr,qsrq", ",null,'2020-01-01'");
    }
    std::vector<std::string> Found(const std::string& text) {
        std::vector<SearchResult> results;
        EXPECT_TRUE(LoadResults(m_db, ListMode::Search, text, "", false, results));
        std::vector<std::string> rows;
        for (const auto& r : results) {
            rows.push_back(r.strWID + ":" + r.strHits + ":" + r.strMC);
        }
        return rows;
    }
};

TEST_F(SearchDatabase, ChineseWordsAndLiteralPercentsAreFound) {
    EXPECT_EQ(Found("廉政"), (std::vector<std::string>{"W1:2:张三"}));
    EXPECT_EQ(Found("50%"), (std::vector<std::string>{"W2:1:张三"}));
    EXPECT_EQ(Found("5_0"), (std::vector<std::string>{}));
    EXPECT_EQ(Found("O'Brien"), (std::vector<std::string>{}));
    std::vector<SearchResult> all;
    ASSERT_TRUE(LoadResults(m_db, ListMode::Person, "", "P1", false, all));
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0].strWJM, "附表");
    // The sum holds whichever of the two remaining records comes first.
    EXPECT_EQ(all[1].nLevel + all[2].nLevel, 3);
}

TEST(SearchListText, RowsAndSummariesReadAsTheListShowsThem) {
    SearchResult r;
    r.strHits = "3";
    r.strMC = "张三";
    r.strWJM = "正卷";
    r.strQSRQ = "2021-01-01";
    r.strBZ = "无";
    EXPECT_EQ(FormatRowText(r, ListMode::Search),
              "姓名:<font color='#0000ff' bold='1' size='14'>张三</font>  搜索到:<font color='#0000ff' bold='1' "
              "size='14'>3</font>处\n档案:正卷\n建档日期:2021-01-01\n备注:无");
    // The other fields are still filled in r, so this shows that the mode alone leaves them out.
    EXPECT_EQ(FormatRowText(r, ListMode::BlankForm), "档案:正卷");
    EXPECT_EQ(FormatSearchSummary("0.125", 2),
              "用时:<font color='#ff0000' bold='1'>0.125</font>秒 搜索到<font color='#ff0000' bold='1'>2</font>个档案");
}

} // namespace
