#include "app/org/TreeImport.h"

#include "app/controls/TreeHelpers.h"
#include "app/org/CDlgMenu.h"
#include "org/persons/PersonPassword.h"

#include <QTreeWidget>

namespace {

// The tree panel as the import's target; it keeps the id of the last node it added.
class PanelTarget : public persons::ImportTarget {
public:
    explicit PanelTarget(CDlgMenu* tree) : m_tree(tree) {}

    int CountChildren(Handle parent) override {
        return m_tree != nullptr ? CountTreeChildren(m_tree->Tree(), Item(parent)) : 0;
    }
    Handle AddNode(Handle parent, std::unique_ptr<OrgNode> node) override {
        if (m_tree == nullptr) {
            return nullptr;
        }
        m_strLastId = node->ID;
        return m_tree->AddNode(Item(parent), std::move(node));
    }
    const std::string& LastId() const { return m_strLastId; }

private:
    static QTreeWidgetItem* Item(Handle handle) { return static_cast<QTreeWidgetItem*>(handle); }

    CDlgMenu* m_tree;
    std::string m_strLastId;
};

} // namespace

persons::ImportOutcome ImportIntoTree(CDataAccess& db, CDlgMenu* tree, int edition, const office::Rows& rows,
                                      const std::function<void(int done, int total)>& afterRow,
                                      const office::CellFlaws& flaws) {
    QTreeWidgetItem* baseItem = tree != nullptr ? tree->m_hSelectedItem : nullptr;
    const OrgNode* base = CDlgMenu::NodeOf(baseItem);
    if (base != nullptr && base->IsPerson() && baseItem->parent() != nullptr) {
        baseItem = baseItem->parent();
        base = CDlgMenu::NodeOf(baseItem);
    }
    PanelTarget target(tree);
    persons::PersonImport import(db, target, edition, StoredPasswordOf);
    import.afterRow = afterRow;
    const persons::ImportOutcome outcome = [&] {
        const SelectionHandlingOff off(tree);
        return import.Run(rows, base != nullptr ? base->ID : std::string(), baseItem, flaws);
    }();
    if (tree != nullptr) {
        if (!target.LastId().empty()) {
            tree->SelectNodeById(target.LastId());
        }
        if (outcome.departments + outcome.persons > 0) {
            tree->EvaluateWarnings();
        }
    }
    return outcome;
}
