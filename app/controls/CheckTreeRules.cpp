/*
 * Reads and changes the tree through CheckTreeAccess alone and keeps no state between calls. The
 * downward walks loop over siblings and recurse into children, starting at an item's first child
 * or, for the whole tree, at that of the null handle. After an item changes, SetSubtreeCheck
 * covers what is below it and UpdateParentChecks what is above; neither sets the item itself.
 */
#include "app/controls/CheckTreeRules.h"

#include "org/tree/OrgNode.h"

#include <array>

namespace {

using Item = CheckTreeAccess::Item;

// The size must match the number of entries: a missing one would be an empty view, and an empty
// rank text would then count as a match.
constexpr std::array<std::string_view, 12> kDeputySectionRanks = {
    "厅局级正职", "厅局级副职", "县处级正职", "县处级副职", "副县级正职", "副县级副职",
    "乡科级正职", "乡科级副职", "正科级",     "副科级",     "主任科员",   "副主任科员",
};

// A leaf's first child is null, which ends the recursion. The depth of the calls is the depth of
// the tree.
void SetEach(CheckTreeAccess& tree, Item first, bool checked) {
    for (Item child = first; child != nullptr; child = tree.NextSiblingOf(child)) {
        tree.SetChecked(child, checked);
        SetEach(tree, tree.FirstChildOf(child), checked);
    }
}

void CollectChecked(const CheckTreeAccess& tree, Item first, std::vector<Item>& items) {
    for (Item child = first; child != nullptr; child = tree.NextSiblingOf(child)) {
        if (tree.IsChecked(child)) {
            items.push_back(child);
        }
        CollectChecked(tree, tree.FirstChildOf(child), items);
    }
}

// The item itself is skipped, so the answer does not depend on whether its own state has been set
// yet.
bool AnyOtherChildChecked(const CheckTreeAccess& tree, Item parent, Item item) {
    for (Item child = tree.FirstChildOf(parent); child != nullptr; child = tree.NextSiblingOf(child)) {
        if (child != item && tree.IsChecked(child)) {
            return true;
        }
    }
    return false;
}

void CheckRanks(CheckTreeAccess& tree, Item first, std::string_view group) {
    for (Item child = first; child != nullptr; child = tree.NextSiblingOf(child)) {
        const OrgNode* node = tree.NodeOf(child);
        if (node != nullptr && node->IsPerson() && CheckTreeRules::IsRankInGroup(group, node->ZJ)) {
            tree.SetChecked(child, true);
            CheckTreeRules::UpdateParentChecks(tree, child, true);
        }
        // The walk goes on below every item, matched or not, since persons may sit at any depth.
        CheckRanks(tree, tree.FirstChildOf(child), group);
    }
}

} // namespace

void CheckTreeRules::SetSubtreeCheck(CheckTreeAccess& tree, Item item, bool checked) {
    if (item != nullptr) {
        SetEach(tree, tree.FirstChildOf(item), checked);
    }
}

void CheckTreeRules::UpdateParentChecks(CheckTreeAccess& tree, Item item, bool checked) {
    for (Item parent = item == nullptr ? nullptr : tree.ParentOf(item); parent != nullptr;
         item = parent, parent = tree.ParentOf(parent)) {
        if (checked) {
            tree.SetChecked(parent, true);
        } else if (!AnyOtherChildChecked(tree, parent, item)) {
            tree.SetChecked(parent, false);
        }
        // The parent's actual state drives the next level. If c is cleared while its sibling d is
        // checked, their parent stays checked and the ancestors above it are checked too; if d is
        // clear, the parent is cleared and the same question is asked one level up.
        checked = tree.IsChecked(parent);
    }
}

void CheckTreeRules::GetCheckedItems(const CheckTreeAccess& tree, std::vector<Item>& items) {
    CollectChecked(tree, tree.FirstChildOf(nullptr), items);
}

void CheckTreeRules::CheckByRankGroup(CheckTreeAccess& tree, std::string_view group) {
    // Any other group leaves the tree as it is, without a walk.
    if (group == kGroupDeputySectionAndAbove) {
        CheckRanks(tree, tree.FirstChildOf(nullptr), group);
    }
}

void CheckTreeRules::SetAllChecks(CheckTreeAccess& tree, bool checked) {
    SetEach(tree, tree.FirstChildOf(nullptr), checked);
}

bool CheckTreeRules::IsRankInGroup(std::string_view group, std::string_view rank) {
    if (group != kGroupDeputySectionAndAbove) {
        return false;
    }
    for (std::string_view known : kDeputySectionRanks) {
        if (known == rank) {
            return true;
        }
    }
    return false;
}
