/*
 * Checks the INI document held in memory: it is built from the bytes of a file, answers lookups,
 * and takes changes that show in Bytes(). A table of small files fixes the rules for reading, and
 * the tests after it compare whole byte strings to show what a change leaves alone. Names and
 * values pass as UTF-8 while the document holds GBK.
 */
#include "common/ini/IniDocument.h"

#include "platform/text/Gbk.h"

#include <gtest/gtest.h>

namespace {

// Throws when the text has no GBK form, so a bad literal fails the test at once.
std::string Gbk(std::string_view utf8) {
    return text::Utf8ToGbk(utf8).value();
}

// One small file, the lookup made in it and the value it must give.
struct ReadCase {
    const char* name;
    const char* file;
    const char* section;
    const char* key;
    const char* expected; // null: missing
};

class IniRead : public testing::TestWithParam<ReadCase> {};

TEST_P(IniRead, FollowsTheProfileRules) {
    IniDocument document(GetParam().file);
    auto value = document.Value(GetParam().section, GetParam().key);
    // A missing key and an empty value are different answers: "K=" gives an empty string, and a
    // null expectation means no value at all.
    if (GetParam().expected == nullptr) {
        EXPECT_FALSE(value) << *value;
    } else {
        EXPECT_EQ(value.value_or("<missing>"), GetParam().expected);
    }
}

// Lookup stops at the first section and the first key of a name. A header closes at its last
// bracket, so "[a]b]" names "a]b", and quotes go only as a matching pair. The last argument names
// each case after its row; GoogleTest needs those names unique and made of letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Rules, IniRead,
    testing::Values(ReadCase{"Plain", "[Settings]\r\nAppType=5\r\n", "Settings", "AppType", "5"},
                    ReadCase{"NamesIgnoreCase", "[settings]\nAPPTYPE=5\n", "SETTINGS", "apptype", "5"},
                    ReadCase{"NamesAndValueTrimmed", "  [ Settings ]  \n \tAppType  =  a b \t\n", "Settings", "AppType",
                             "a b"},
                    ReadCase{"LookupNamesTrimmed", "[S]\nK=1\n", " S ", " K ", "1"},
                    ReadCase{"QuotesStripped", "[S]\nA=\"x y\"\nB='z'\nC=\"open\n", "S", "A", "x y"},
                    ReadCase{"SingleQuotesStripped", "[S]\nB='z'\n", "S", "B", "z"},
                    ReadCase{"UnmatchedQuoteKept", "[S]\nC=\"open\n", "S", "C", "\"open"},
                    ReadCase{"EqualsInValue", "[S]\nK=a=b\n", "S", "K", "a=b"},
                    ReadCase{"EmptyValue", "[S]\nK=\n", "S", "K", ""},
                    ReadCase{"CommentIsNoKey", "[S]\n;K=1\n", "S", ";K", nullptr},
                    ReadCase{"LineWithoutEqualsIsNoValue", "[S]\nK\n", "S", "K", nullptr},
                    ReadCase{"FirstSectionWins", "[S]\nK=1\n[T]\n[s]\nK=2\n", "S", "K", "1"},
                    ReadCase{"FirstKeyWins", "[S]\nK=1\nk=2\n", "S", "K", "1"},
                    ReadCase{"KeyOfOtherSection", "[S]\n[T]\nK=1\n", "S", "K", nullptr},
                    ReadCase{"KeyBeforeAnySection", "K=1\n[S]\n", "S", "K", nullptr},
                    ReadCase{"HeaderWithoutCloseIsNoSection", "[S]\n[T\nK=1\n", "S", "[T", nullptr},
                    ReadCase{"LastBracketCloses", "[a]b]\nK=1\n", "a]b", "K", "1"},
                    ReadCase{"NoFinalLineBreak", "[S]\nK=1", "S", "K", "1"},
                    ReadCase{"MissingSection", "[S]\nK=1\n", "X", "K", nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(IniDocument, GbkNamesAndValuesAreReadAsText) {
    // 乚 ends in the byte of "]" and 乕 in that of "["; neither may end or start a section name.
    IniDocument document(Gbk("[设置乚]\r\n名称乕=廉政档案\r\n"));
    EXPECT_EQ(document.SectionNames(), std::vector<std::string>{"设置乚"});
    EXPECT_EQ(document.Value("设置乚", "名称乕"), "廉政档案");
}

TEST(IniDocument, ListsSectionsKeysAndLines) {
    IniDocument document("; head\n[One]\nA=1\n; note\nB = 2\nflag\n\n[Two]\n[One]\nC=3\n");
    // Sections that share a name are listed each time, but "one" below gives just A and B: the
    // keys of the second [One] are not joined to the first.
    EXPECT_EQ(document.SectionNames(), (std::vector<std::string>{"One", "Two", "One"}));
    EXPECT_EQ(document.KeyNames("one"), (std::vector<std::string>{"A", "B"}));
    // Lines come without the spaces round "=" and include "flag", which has no value and is
    // therefore absent from the key names. Comments and blank lines are left out.
    EXPECT_EQ(document.SectionLines("One"), (std::vector<std::string>{"A=1", "B=2", "flag"}));
    EXPECT_TRUE(document.KeyNames("Two").empty());
    EXPECT_TRUE(document.SectionLines("None").empty());
}

TEST(IniDocument, ReplacementKeepsEveryOtherByte) {
    const std::string before = Gbk("; 部署设置\r\n[Settings]\r\n  appType = old ; not a comment\r\n"
                                   "DbType=Access\r\n\r\n[Other]\r\nAppType=keep\r\n");
    IniDocument document(before);
    // The matched line is written afresh: its indent and the spaces round "=" go, while the file's
    // spelling "appType" stays. The text after ";" belonged to the old value and goes with it. The
    // same key in [Other] is not touched.
    ASSERT_TRUE(document.SetValue("settings", "AppType", "新值"));
    EXPECT_EQ(document.Bytes(), Gbk("; 部署设置\r\n[Settings]\r\nappType=新值\r\n"
                                    "DbType=Access\r\n\r\n[Other]\r\nAppType=keep\r\n"));
}

TEST(IniDocument, NewKeyFollowsTheSectionsLastLine) {
    IniDocument document("[A]\nx=1\n; end of A\n\n\n[B]\ny=2\n");
    // The new line goes after the last line that is not blank, here the comment, so the blank
    // lines still separate the two sections.
    ASSERT_TRUE(document.SetValue("A", "z", "3"));
    EXPECT_EQ(document.Bytes(), "[A]\nx=1\n; end of A\nz=3\n\n\n[B]\ny=2\n");
    ASSERT_TRUE(document.SetValue("B", "w", "4"));
    EXPECT_EQ(document.Bytes(), "[A]\nx=1\n; end of A\nz=3\n\n\n[B]\ny=2\nw=4\n");
}

TEST(IniDocument, NewKeyAfterALastLineWithoutBreak) {
    IniDocument document("[A]\r\nx=1");
    // The last line first gets the break it lacks; otherwise the new key would run on as part of
    // the value of x.
    ASSERT_TRUE(document.SetValue("A", "y", "2"));
    EXPECT_EQ(document.Bytes(), "[A]\r\nx=1\r\ny=2\r\n");
}

TEST(IniDocument, NewSectionIsAppended) {
    // With no line break to go by, CRLF is used; the second document shows that a file with plain
    // LF keeps LF.
    IniDocument empty("");
    ASSERT_TRUE(empty.SetValue("Settings", "AppType", "1"));
    EXPECT_EQ(empty.Bytes(), "[Settings]\r\nAppType=1\r\n");

    IniDocument unix("[A]\nx=1");
    ASSERT_TRUE(unix.SetValue("B", "y", "2"));
    EXPECT_EQ(unix.Bytes(), "[A]\nx=1\n[B]\ny=2\n");
}

TEST(IniDocument, WritesGbkBytes) {
    IniDocument document("[S]\r\n");
    // A section without keys takes a value here, although CFuncIni::WriteIniValue refuses one.
    ASSERT_TRUE(document.SetValue("S", "路径", "D:/档案"));
    EXPECT_EQ(document.Bytes(), "[S]\r\n" + Gbk("路径=D:/档案") + "\r\n");
    EXPECT_EQ(document.Value("S", "路径"), "D:/档案");
}

TEST(IniDocument, RefusesWritesThatWouldChangeTheStructure) {
    const std::string before = "[S]\nK=1\n";
    // Each refused text would read back as something else: a line break in the value could open a
    // new section, "A=B" would become key A with the value "B=1", and ";K" would turn into a
    // comment. A refusal must leave every byte as it was.
    IniDocument document(before);
    EXPECT_FALSE(document.SetValue("S", "K", "1\n[Evil]"));
    EXPECT_FALSE(document.SetValue("S", "K", "1\r"));
    EXPECT_FALSE(document.SetValue("S", "A=B", "1"));
    EXPECT_FALSE(document.SetValue("S", ";K", "1"));
    EXPECT_FALSE(document.SetValue("S", "[K", "1"));
    EXPECT_FALSE(document.SetValue("S\n", "K", "1"));
    EXPECT_FALSE(document.SetValue("S", "K", std::string("a\0b", 3)));
    EXPECT_FALSE(document.SetValue("S", "K", "😀")); // GBK cannot hold it
    EXPECT_EQ(document.Bytes(), before);
}

} // namespace
