#include "app/org/TreeImport.h"

#include "app/controls/TreeHelpers.h"
#include "app/org/CDlgMenu.h"
#include "app/work/LongWork.h"
#include "org/persons/ListImportTarget.h"
#include "org/persons/PersonPassword.h"

#include <QTreeWidget>

#include <map>
#include <optional>

namespace {

constexpr const char* kImporting = "正在导入，请稍候...";
constexpr const char* kLookingUp = "正在查找已有人员，请稍候...";

} // namespace

persons::ImportOutcome ImportIntoTree(CDataAccess& db, CDlgMenu* tree, int edition, const office::Rows& rows,
                                      const std::function<void(int done, int total)>& afterRow,
                                      const office::CellFlaws& flaws, const std::set<int>& mergedAcross,
                                      const AskRepeats& askRepeats) {
    QTreeWidgetItem* baseItem = tree != nullptr ? tree->m_hSelectedItem : nullptr;
    const OrgNode* base = CDlgMenu::NodeOf(baseItem);
    if (base != nullptr && base->IsPerson() && baseItem->parent() != nullptr) {
        baseItem = baseItem->parent();
        base = CDlgMenu::NodeOf(baseItem);
    }
    const std::string baseId = base != nullptr ? base->ID : std::string();
    // The rows are stored on a worker (thousands of rows, each waiting for the disk); the nodes are counted and
    // kept there, and placed in the tree afterwards, each below its base or the department row above it.
    persons::ListImportTarget target(tree != nullptr ? CountTreeChildren(tree->Tree(), nullptr) : 0);
    if (tree != nullptr && baseItem != nullptr) {
        target.SetChildCount(baseItem, CountTreeChildren(tree->Tree(), baseItem));
    }
    std::optional<persons::RepeatedPersons> leftOut; // the persons there already, when the clerk keeps them out
    if (askRepeats) {
        LongWork looking(kLookingUp);
        persons::RepeatedPersons found = looking.OnDatabase(db, [&](ui::WorkMonitor&, CDataAccess& lent) {
            return persons::FindRepeatedPersons(lent, rows, baseId, mergedAcross);
        });
        if (!found.ok) {
            persons::ImportOutcome refused;
            refused.error = "无法查找已有人员，" + found.error;
            return refused;
        }
        if (!found.rows.empty() && !askRepeats(found)) {
            leftOut = std::move(found);
        }
    }
    LongWork storing(kImporting);
    const persons::ImportOutcome outcome = storing.OnDatabase(db, [&](ui::WorkMonitor&, CDataAccess& lent) {
        persons::PersonImport import(lent, target, edition, StoredPasswordOf);
        import.afterRow = afterRow;
        if (leftOut) {
            import.LeaveOutRepeats(*leftOut);
        }
        return import.Run(rows, baseId, baseItem, flaws, mergedAcross);
    });
    std::vector<std::unique_ptr<OrgNode>> nodes = target.TakeNodes();
    if (tree == nullptr || nodes.empty()) {
        return outcome;
    }
    const std::string lastId = nodes.back()->ID;
    {
        // No node added loads the archive panel: the last one is selected once at the end.
        const SelectionHandlingOff off(tree);
        LongWork placing(kImporting);
        placing.InSlices([&](ui::WorkMonitor& monitor) {
            // The parents by id: the departments the rows made, and the units that stood before, which
            // rows naming their department may have taken.
            std::map<std::string, QTreeWidgetItem*> departments;
            auto parentOf = [&](const std::string& id) {
                if (id == baseId) {
                    return baseItem;
                }
                const auto department = departments.find(id);
                if (department != departments.end()) {
                    return department->second;
                }
                QTreeWidgetItem* standing = tree->FindItemById(id);
                departments[id] = standing != nullptr ? standing : baseItem;
                return departments[id];
            };
            for (std::unique_ptr<OrgNode>& node : nodes) {
                QTreeWidgetItem* parent = parentOf(node->PID);
                const bool isUnit = !node->IsPerson();
                const std::string id = node->ID;
                QTreeWidgetItem* item = tree->AddNode(parent, std::move(node));
                if (isUnit) {
                    departments[id] = item;
                }
                monitor.Tick();
            }
        });
    }
    // Rows kept in the sheet for another try go below the same base: it stays selected, not the last node added.
    if (!outcome.AnyToTryAgain()) {
        tree->SelectNodeById(lastId);
    } else if (baseItem != nullptr) {
        tree->SelectNodeById(baseId);
    } else {
        tree->ClearSelection();
    }
    tree->EvaluateWarnings();
    return outcome;
}
