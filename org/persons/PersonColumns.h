#pragma once

#include "org/tree/OrgNode.h"

#include <string>
#include <vector>

// The text columns of AD01 that a unit or person row carries beside its id, parent, kind and order, with
// the member of the record that holds each, in the order the insert statement lists them.
struct PersonColumn {
    const char* name; // the AD01 column ("MC", "BZ", ...)
    std::string OrgNode::*member;
};

const std::vector<PersonColumn>& PersonTextColumns();
