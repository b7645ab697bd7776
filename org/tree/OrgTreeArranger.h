#pragma once

#include "org/tree/OrgNode.h"

#include <memory>
#include <string>
#include <vector>

// Where each record of AD01 goes in the tree, decided without any tree control: the tree panel then
// only creates the items in this order.
struct OrgTreePlacement {
    OrgNode* node = nullptr;
    OrgNode* parent = nullptr; // none for a top-level item
};

// Which records stand at the top level: the logged-in unit in a reporting client, else every record
// without a parent.
struct OrgTreeRoots {
    bool reportClient = false;
    std::string reportUnitId;

    bool IsRoot(const OrgNode& node) const { return reportClient ? node.ID == reportUnitId : node.PID.empty(); }
};

class OrgTreeArranger {
public:
    // Moves the records of the loaded list (in the order of the statement: parent, order number, name)
    // that hang below a root into the tree list, in insertion order: each root followed by its subtree,
    // depth first, every unit's children in list order. A top-level person takes children too; a person
    // further down never does. What stays in the loaded list, in its order, is garbage: records whose
    // parent chain reaches no root. Answers the placements in insertion order.
    static std::vector<OrgTreePlacement> Arrange(std::vector<std::unique_ptr<OrgNode>>& loaded,
                                                 std::vector<std::unique_ptr<OrgNode>>& tree,
                                                 const OrgTreeRoots& roots);

    // Tree images of a record: a top-level unit 0 / 1, any other unit 2 / 3, a person level + 7 for both.
    static int ImageOf(const OrgNode& node, bool topLevel);
    static int SelectedImageOf(const OrgNode& node, bool topLevel);
};
