#pragma once

#include "org/tree/OrgNode.h"

#include <optional>
#include <string>

// The fields a person must carry before it is stored: the name in every edition, and in edition 8 also
// the identity card, sex, status, education, political status, nation, rank, work unit, post and address,
// tested in that order. Units are never tested.
struct PersonRuleFailure {
    std::string message; // "姓名不能为空！", ...
    std::string column;  // the AD01 column of the field, so the dialog can put the focus there
};

inline constexpr int kEditionFullPersonRules = 8;

std::optional<PersonRuleFailure> CheckPersonRules(const OrgNode& node, int edition);

// Every text of the record can be kept (see storable::CheckField): the first field that cannot is named as
// the form names it, "单位" and "联系人" for a unit's name and contact.
std::optional<PersonRuleFailure> CheckStorableText(const OrgNode& node);
