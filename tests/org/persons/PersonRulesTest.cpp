/*
 * Covers the rules for a person's fields that need no database: the birth month read from an ID
 * number, the form in which typed text is kept and compared, and the checks that refuse a record.
 * Records are built in place and passed to free functions. The two checks return the first failure
 * they meet, or nothing when the record passes, so the order in which they look at fields is part
 * of what is tested.
 */
#include "org/persons/IdCardBirthDate.h"
#include "org/persons/PersonRules.h"
#include "org/persons/TypedForms.h"

#include <gtest/gtest.h>

// An 18-digit number carries the year and month in digits 7 to 12, so 196304 gives 1963.04. A
// 15-digit one has a two-digit year, and 6304 is read as 1963.04. Other lengths give no date. The
// check character must be a digit or X in either case, but its value is not verified: the same 17
// digits pass with 4 and with X.
TEST(IdCardBirthDate, OnlyWellFormedNumbersGiveADate) {
    const std::pair<const char*, std::optional<std::string>> cases[] = {
        {"110101196304121234", "1963.04"},    {"11010119630412123X", "1963.04"},
        {"11010119630412123x", "1963.04"},    {"110101630412123", "1963.04"},
        {"11010119631212123X", "1963.12"},    {"11010119630012123X", std::nullopt}, // month 00
        {"11010119631312123X", std::nullopt},                                       // month 13
        {"110101631312123", std::nullopt},    {"11010119630412123", std::nullopt},  // 17 characters
        {"1101011963041212", std::nullopt},                                         // 16
        {"11010119630", std::nullopt},                                              // 11
        {"1101011963041212Y4", std::nullopt},                                       // a letter inside
        {"11010119630412123Y", std::nullopt},                                       // a check character other than X
        {"11010A630412123", std::nullopt},    {"", std::nullopt},
    };
    for (const auto& [card, date] : cases) {
        EXPECT_EQ(BirthDateFromIdCard(card), date) << card;
    }
}

// A record is kept as the look-ups compare it; a stored number is compared in that form, quickly when it is in it.
TEST(TypedForms, RecordsAreKeptAndNumbersComparedInTheSearchedForm) {
    OrgNode person;
    person.LX = 1;
    person.MC = "\u3000张三\u00A0";
    // Full-width digits become plain ones, blanks are removed inside the number as well as around
    // it, and the x becomes a capital.
    person.SFZ = " １１０１０１ 19630412 123ｘ\t";
    persons::KeepTypedForms(person);
    EXPECT_EQ(person.MC, "张三");
    EXPECT_EQ(person.SFZ, "11010119630412123X");
    // For a unit the SFZ column holds a name, so the rules for numbers must not touch it: its
    // blanks stay, and only the unit's own name is trimmed.
    OrgNode unit;
    unit.MC = " 办公室\u3000";
    unit.SFZ = " 钱 联系 "; // a unit's contact person
    persons::KeepTypedForms(unit);
    EXPECT_EQ(unit.MC, "办公室");
    EXPECT_EQ(unit.SFZ, " 钱 联系 ");

    // Apostrophes that keep digits as text, and the spaces a web page or a document carries.
    const struct {
        const char* column;
        const char* typed;
        const char* kept;
    } fields[] = {
        {"MC", "张\u00A0三\u200B", "张三"},   {"SFZ", "＇11010119630412123x", "11010119630412123X"},
        {"DABH", " '000123", " 000123"},      {"SJ", "‘13800138000", "13800138000"},
        {"LXDH", "'总机", "'总机"},           {"BZ", "已\u2002调出\uFEFF", "已 调出"},
        {"YHMM", "密\u00A0码", "密\u00A0码"}, {"BZ", "'123", "'123"},
    };
    for (const auto& f : fields) {
        EXPECT_EQ(persons::KeptField(f.column, f.typed, true), f.kept) << f.column << " " << f.typed;
    }

    // The first number may be in any typed form, the second is already in the kept form. An empty
    // number, one missing its last character or one with another check character does not match.
    const std::pair<const char*, bool> stored[] = {
        {"11010119630412123X", true},   {"11010119630412123x", true},
        {"110101 19630412123X ", true}, {"１１０１０１１９６３０４１２１２３Ｘ", true},
        {"'11010119630412123X", true},  {"\u200B11010119630412123X", true},
        {"11010119630412123Y", false},  {"", false},
        {"11010119630412123", false},
    };
    for (const auto& [number, same] : stored) {
        EXPECT_EQ(persons::IsSameIdCard(number, "11010119630412123X"), same) << number;
    }
}

TEST(PersonRules, NameAlwaysAndEditionEightsFieldsInOrder) {
    OrgNode person;
    person.LX = 1;
    EXPECT_EQ(CheckPersonRules(person, 1)->message, "姓名不能为空！");
    person.MC = "张三";
    EXPECT_FALSE(CheckPersonRules(person, 1));
    EXPECT_FALSE(CheckPersonRules(person, 0));

    // The order of this list is the order in which the fields must be asked for.
    const std::pair<std::string OrgNode::*, const char*> order[] = {
        {&OrgNode::SFZ, "身份证不能为空！"}, {&OrgNode::XB, "性别不能为空！"},       {&OrgNode::ZT, "状态不能为空！"},
        {&OrgNode::XL, "学历不能为空！"},    {&OrgNode::ZZMM, "政治面貌不能为空！"}, {&OrgNode::MZ, "民族不能为空！"},
        {&OrgNode::ZJ, "职级不能为空！"},    {&OrgNode::DW, "单位不能为空！"},       {&OrgNode::ZW, "职务不能为空！"},
        {&OrgNode::ZZ, "住址不能为空！"},
    };
    for (const auto& [member, message] : order) {
        const auto failure = CheckPersonRules(person, 8);
        ASSERT_TRUE(failure) << message;
        EXPECT_EQ(failure->message, message);
        // Filling the field just reported must bring up the next one in the list, and after the
        // last the record passes.
        person.*member = "x";
    }
    EXPECT_FALSE(CheckPersonRules(person, 8));

    OrgNode unit; // units are never tested
    EXPECT_FALSE(CheckPersonRules(unit, 8));
}

TEST(PersonRules, TextThatCannotBeKeptIsNamedByTheFormsFieldName) {
    OrgNode person;
    person.LX = 1;
    person.MC = "张三";
    EXPECT_FALSE(CheckStorableText(person));
    person.YHMM = "密😀";
    person.BZ = "备注€";
    EXPECT_EQ(CheckStorableText(person)->message, "密码中的第2个字“😀”（U+1F600）无法保存，请修改！");
    // The password still holds its emoji, but the address comes earlier in the order of checking
    // and is now the one reported.
    person.ZZ = "住址한";
    EXPECT_EQ(CheckStorableText(person)->message, "住址中的第3个字“한”（U+D55C）无法保存，请修改！");
    EXPECT_EQ(CheckStorableText(person)->column, "ZZ");

    // A unit shares the columns with a person but not the labels: MC is called 单位 instead of 姓名,
    // and SFZ is called 联系人.
    OrgNode unit;
    unit.MC = "单位😀";
    EXPECT_EQ(CheckStorableText(unit)->message, "单位中的第3个字“😀”（U+1F600）无法保存，请修改！");
    unit.MC = "市纪委";
    unit.SFZ = "联系人😀";
    EXPECT_EQ(CheckStorableText(unit)->message, "联系人中的第4个字“😀”（U+1F600）无法保存，请修改！");
}
