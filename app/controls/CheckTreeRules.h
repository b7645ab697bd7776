#pragma once

#include <string_view>
#include <vector>

struct OrgNode;

// The tree as the check rules walk it. Items are handles of the tree's own; the null handle is no item
// (and, asked for its first child, the invisible root whose children are the top-level items).
class CheckTreeAccess {
public:
    using Item = void*;

    virtual ~CheckTreeAccess() = default;
    virtual Item ParentOf(Item item) const = 0;
    virtual Item FirstChildOf(Item item) const = 0;
    virtual Item NextSiblingOf(Item item) const = 0;
    virtual bool IsChecked(Item item) const = 0;
    virtual void SetChecked(Item item, bool checked) = 0;
    // The unit or person record the item shows, or null.
    virtual const OrgNode* NodeOf(Item item) const = 0;
};

// How checks follow the structure of a tree of units and persons: a check goes down to everything below
// an item, and a parent stays checked exactly as long as one of its children is.
class CheckTreeRules {
public:
    using Item = CheckTreeAccess::Item;

    // The one rank group the tree knows: deputy-section rank and above.
    static constexpr std::string_view kGroupDeputySectionAndAbove = "副科以上";

    // Every descendant of the item, at any depth, gets the state; the item itself is left alone.
    static void SetSubtreeCheck(CheckTreeAccess& tree, Item item, bool checked);
    // Brings the item's ancestors in line with its new state: a check checks every ancestor; a clear
    // clears the parent only when none of the item's siblings is checked, and goes on upwards with the
    // parent's resulting state.
    static void UpdateParentChecks(CheckTreeAccess& tree, Item item, bool checked);
    // Appends every checked item, depth first, parents before their children, siblings in order.
    static void GetCheckedItems(const CheckTreeAccess& tree, std::vector<Item>& items);
    // Checks every person whose rank belongs to the group, with its ancestors; never clears a check.
    static void CheckByRankGroup(CheckTreeAccess& tree, std::string_view group);
    static void SetAllChecks(CheckTreeAccess& tree, bool checked);
    // Whether the rank text is one of the group's ranks (exact comparison).
    static bool IsRankInGroup(std::string_view group, std::string_view rank);
};
