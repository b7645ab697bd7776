#pragma once

#include "org/persons/PersonImport.h"

#include <deque>
#include <map>

namespace persons {

// An import target without a tree control: it keeps the added nodes in their order and counts children
// per parent handle, the top level starting from a given count. Batch work without widgets uses it; the
// caller places the nodes below their parents by the parents' ids.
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
    // A unit that stands before the import: a handle of its own, which stays valid.
    Handle StandingUnit(Handle, const std::string& id, int children) override {
        for (std::string& standing : m_standing) {
            if (standing == id) {
                return &standing;
            }
        }
        m_standing.push_back(id);
        m_children[&m_standing.back()] = children;
        return &m_standing.back();
    }
    const std::vector<std::unique_ptr<OrgNode>>& Nodes() const { return m_nodes; }
    // The added nodes, in their order, for the caller to place (their handles stay valid).
    std::vector<std::unique_ptr<OrgNode>> TakeNodes() { return std::move(m_nodes); }

private:
    std::map<Handle, int> m_children;
    std::vector<std::unique_ptr<OrgNode>> m_nodes;
    std::deque<std::string> m_standing; // ids of the standing units, whose places are their handles
};

} // namespace persons
