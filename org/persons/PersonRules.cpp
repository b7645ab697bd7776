/*
 * Checks a unit or person record and reports the first field that fails, as a message with its
 * AD01 column. Both checks walk a constant table of member pointers from top to bottom, so the
 * table order decides which of several failing fields is reported. Neither changes the record, and
 * nullopt means that it passed.
 */
#include "org/persons/PersonRules.h"

#include "common/text/StorableText.h"

namespace {

struct Rule {
    std::string OrgNode::*member;
    const char* column;
    const char* message;
};

// Edition 8's rules after the name, in the order they are tested.
const Rule kFullRules[] = {
    {&OrgNode::SFZ, "SFZ", "身份证不能为空！"},     {&OrgNode::XB, "XB", "性别不能为空！"},
    {&OrgNode::ZT, "ZT", "状态不能为空！"},         {&OrgNode::XL, "XL", "学历不能为空！"},
    {&OrgNode::ZZMM, "ZZMM", "政治面貌不能为空！"}, {&OrgNode::MZ, "MZ", "民族不能为空！"},
    {&OrgNode::ZJ, "ZJ", "职级不能为空！"},         {&OrgNode::DW, "DW", "单位不能为空！"},
    {&OrgNode::ZW, "ZW", "职务不能为空！"},         {&OrgNode::ZZ, "ZZ", "住址不能为空！"},
};

// The label stands alone here because the message is built around it during the check, while a
// Rule carries its message ready made.
struct Field {
    std::string OrgNode::*member;
    const char* column;
    const char* name;
};

// The fields in the order the person form shows them.
const Field kFields[] = {
    {&OrgNode::MC, "MC", "姓名"},           {&OrgNode::SFZ, "SFZ", "身份证"},
    {&OrgNode::XB, "XB", "性别"},           {&OrgNode::ZT, "ZT", "状态"},
    {&OrgNode::CSRQ, "CSRQ", "出生日期"},   {&OrgNode::XL, "XL", "学历"},
    {&OrgNode::ZZMM, "ZZMM", "政治面貌"},   {&OrgNode::MZ, "MZ", "民族"},
    {&OrgNode::ZJ, "ZJ", "职级"},           {&OrgNode::CJGZSJ, "CJGZSJ", "参加工作时间"},
    {&OrgNode::DW, "DW", "单位"},           {&OrgNode::ZW, "ZW", "职务"},
    {&OrgNode::ZWRQ, "ZWRQ", "任现职时间"}, {&OrgNode::JG, "JG", "籍贯"},
    {&OrgNode::DABH, "DABH", "档案编号"},   {&OrgNode::ZZ, "ZZ", "住址"},
    {&OrgNode::BZ, "BZ", "备注"},           {&OrgNode::LXDH, "LXDH", "联系电话"},
    {&OrgNode::SJ, "SJ", "手机"},           {&OrgNode::YHM, "YHM", "用户名"},
    {&OrgNode::YHMM, "YHMM", "密码"},
};

} // namespace

// Units run through the whole table too; only the labels of two fields differ for them.
std::optional<PersonRuleFailure> CheckStorableText(const OrgNode& node) {
    for (const Field& field : kFields) {
        const char* name = field.name;
        if (!node.IsPerson() && field.member == &OrgNode::MC) {
            name = "单位";
        } else if (!node.IsPerson() && field.member == &OrgNode::SFZ) {
            name = "联系人";
        }
        if (std::optional<std::string> message = storable::CheckField(name, node.*field.member)) {
            return PersonRuleFailure{std::move(*message), field.column};
        }
    }
    return std::nullopt;
}

std::optional<PersonRuleFailure> CheckPersonRules(const OrgNode& node, int edition) {
    if (!node.IsPerson()) {
        return std::nullopt;
    }
    if (node.MC.empty()) {
        return PersonRuleFailure{"姓名不能为空！", "MC"};
    }
    // An exact match, not a minimum: editions 7 and 9 both need only the name.
    if (edition != kEditionFullPersonRules) {
        return std::nullopt;
    }
    for (const Rule& rule : kFullRules) {
        // With SFZ filled but XB and XL empty, XB is reported, since it stands earlier in the
        // table.
        if ((node.*rule.member).empty()) {
            return PersonRuleFailure{rule.message, rule.column};
        }
    }
    return std::nullopt;
}
