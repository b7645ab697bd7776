/*
 * Decides the place of each record before any tree item exists. Arrange indexes the records by
 * parent id, walks down from each root with an explicit stack, and only then moves ownership, so
 * the indexes stay valid during the walk. The OrgNode objects themselves never move, which keeps
 * the pointers in the placements good after the handover.
 */
#include "org/tree/OrgTreeArranger.h"

#include <algorithm>
#include <unordered_map>

namespace {
constexpr int kImageTopUnit = 0;
constexpr int kImageUnit = 2;
constexpr int kImagePersonBase = 7;
} // namespace

std::vector<OrgTreePlacement> OrgTreeArranger::Arrange(std::vector<std::unique_ptr<OrgNode>>& loaded,
                                                       std::vector<std::unique_ptr<OrgNode>>& tree,
                                                       const OrgTreeRoots& roots) {
    const std::size_t count = loaded.size();
    // Children of every parent id, in list order. An empty id names no parent: it stands for the top.
    std::unordered_map<std::string_view, std::vector<std::size_t>> children;
    // The keys are views into the records' own PID texts, so no PID may change while this map is
    // in use.
    children.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        if (!loaded[i]->PID.empty()) {
            children[loaded[i]->PID].push_back(i);
        }
    }

    std::vector<bool> taken(count, false);
    std::vector<OrgTreePlacement> placements;
    placements.reserve(count);
    tree.reserve(tree.size() + count);

    struct Pending {
        std::size_t index;
        OrgNode* parent;
    };
    std::vector<Pending> stack;
    std::vector<std::size_t> order;
    order.reserve(count);
    const auto pushChildrenOf = [&](OrgNode* node) {
        // Records with an empty PID were left out of the map, so a node without an id can have no
        // children.
        if (node->ID.empty()) {
            return;
        }
        const auto found = children.find(node->ID);
        if (found == children.end()) {
            return;
        }
        // Reversed, so that the first child comes off the stack first.
        for (auto it = found->second.rbegin(); it != found->second.rend(); ++it) {
            if (!taken[*it]) {
                stack.push_back({*it, node});
            }
        }
    };

    for (std::size_t r = 0; r < count; ++r) {
        if (taken[r] || !roots.IsRoot(*loaded[r])) {
            continue;
        }
        // Marked before its children are pushed, so a root that names itself as parent, or a loop
        // leading back to it, is not placed twice.
        taken[r] = true;
        placements.push_back({loaded[r].get(), nullptr});
        order.push_back(r);
        pushChildrenOf(loaded[r].get());
        while (!stack.empty()) {
            const Pending next = stack.back();
            stack.pop_back();
            // A record can be on the stack twice when ids repeat: if unit X has a child also
            // called X, both push the same children. The first one popped wins.
            if (taken[next.index]) {
                continue;
            }
            taken[next.index] = true;
            OrgNode* node = loaded[next.index].get();
            placements.push_back({node, next.parent});
            order.push_back(next.index);
            if (!node->IsPerson()) {
                pushChildrenOf(node);
            }
        }
    }

    // Hand the placed records over in insertion order; the rest keeps its list order.
    for (const std::size_t i : order) {
        tree.push_back(std::move(loaded[i]));
    }
    // Moving a unique_ptr out leaves null behind, so removing the nulls leaves just the unplaced
    // records.
    loaded.erase(std::remove(loaded.begin(), loaded.end(), nullptr), loaded.end());
    return placements;
}

int OrgTreeArranger::ImageOf(const OrgNode& node, bool topLevel) {
    if (node.IsPerson()) {
        // The level is the offset from the first person image: orange, level 2, gives 9.
        return node.warningLevel + kImagePersonBase;
    }
    return topLevel ? kImageTopUnit : kImageUnit;
}

int OrgTreeArranger::SelectedImageOf(const OrgNode& node, bool topLevel) {
    return node.IsPerson() ? ImageOf(node, topLevel) : ImageOf(node, topLevel) + 1;
}
