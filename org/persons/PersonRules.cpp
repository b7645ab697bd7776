#include "org/persons/PersonRules.h"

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

} // namespace

std::optional<PersonRuleFailure> CheckPersonRules(const OrgNode& node, int edition) {
    if (!node.IsPerson()) {
        return std::nullopt;
    }
    if (node.MC.empty()) {
        return PersonRuleFailure{"姓名不能为空！", "MC"};
    }
    if (edition != kEditionFullPersonRules) {
        return std::nullopt;
    }
    for (const Rule& rule : kFullRules) {
        if ((node.*rule.member).empty()) {
            return PersonRuleFailure{rule.message, rule.column};
        }
    }
    return std::nullopt;
}
