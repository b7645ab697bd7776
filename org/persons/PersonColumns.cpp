/*
 * Pairs AD01 text columns with the OrgNode members that hold them, so code can walk a row's fields
 * in a loop instead of naming each one.
 */
#include "org/persons/PersonColumns.h"

const std::vector<PersonColumn>& PersonTextColumns() {
    // Built on the first call and shared afterwards, so the returned reference stays valid between
    // calls.
    static const std::vector<PersonColumn> columns = {
        {"MC", &OrgNode::MC},     {"BZ", &OrgNode::BZ},     {"DW", &OrgNode::DW},         {"ZW", &OrgNode::ZW},
        {"ZWRQ", &OrgNode::ZWRQ}, {"JG", &OrgNode::JG},     {"ZZ", &OrgNode::ZZ},         {"XB", &OrgNode::XB},
        {"ZT", &OrgNode::ZT},     {"XL", &OrgNode::XL},     {"ZZMM", &OrgNode::ZZMM},     {"MZ", &OrgNode::MZ},
        {"ZJ", &OrgNode::ZJ},     {"CSRQ", &OrgNode::CSRQ}, {"CJGZSJ", &OrgNode::CJGZSJ}, {"DABH", &OrgNode::DABH},
        {"SFZ", &OrgNode::SFZ},   {"LXDH", &OrgNode::LXDH}, {"SJ", &OrgNode::SJ},         {"YHM", &OrgNode::YHM},
        {"YHMM", &OrgNode::YHMM},
    };
    return columns;
}
