#pragma once

#include "org/persons/PersonImport.h"

#include <map>

namespace persons {

// An import target without a tree control: it keeps the added nodes in their order and counts children
// per parent handle, the top level starting from a given count. Batch work without widgets uses it.
class ListImportTarget : public ImportTarget {
public:
    explicit ListImportTarget(int topLevelCount = 0) { m_children[nullptr] = topLevelCount; }

    // Children that a handle of the caller's already has before the import.
    void SetChildCount(Handle parent, int count) { m_children[parent] = count; }
    int CountChildren(Handle parent) override { return m_children[parent]; }
    Handle AddNode(Handle parent, std::unique_ptr<OrgNode> node) override {
        ++m_children[parent];
        m_nodes.push_back(std::move(node));
        return m_nodes.back().get();
    }
    const std::vector<std::unique_ptr<OrgNode>>& Nodes() const { return m_nodes; }
    // The added nodes, in their order, for the caller to place (their handles stay valid).
    std::vector<std::unique_ptr<OrgNode>> TakeNodes() { return std::move(m_nodes); }

private:
    std::map<Handle, int> m_children;
    std::vector<std::unique_ptr<OrgNode>> m_nodes;
};

} // namespace persons
