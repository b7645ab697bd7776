#pragma once

#include "admin/Progress.h"
#include "org/tree/OrgNode.h"

#include <QIcon>
#include <QList>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class CDataAccess;
class CPercentProgressCtrl;
class CVELMApp;
class QFont;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;

// What the data and administration dialogs share: choosing a data file, running their long work with
// their progress bar, and trees of units and persons.
namespace admin {

class DataFileWriter;

// The path with the extension (".bak", ".vrx", ".vdq") appended unless it already ends with it.
std::string WithExtension(const std::string& path, const std::string& extension);

// The file dialog in its save or open form with the filter; the chosen path, the extension appended
// when the name lacks it; nothing when the user cancels.
std::optional<std::string> ChooseDataFile(QWidget* parent, bool save, const std::string& title,
                                          const std::string& filter, const std::string& extension);

// Runs the long work of a dialog on the program's database through the program's one runner, on a worker
// with the database lent to it (a backup, a restore or a report file reads or writes every row): the runner's
// wait window shows the text, the dialog's progress bar follows the rows, and the controls that would start
// the work again are disabled while it runs. Answers the work's error text.
std::string RunDataWork(const std::string& waitText, CDataAccess& db, CPercentProgressCtrl& bar,
                        const std::vector<QWidget*>& disable,
                        const std::function<std::string(const ProgressCallback&)>& work);
// A new data file made and filled the same way: its empty image is written on the worker too, where a busy disk
// holds no window. created is false when the image could not be written (nothing of the file remains); error is
// the work's error text.
// Whether the data file could be made, and the error of the work (or why the file could not be made).
struct DataFileWork {
    bool created = true;
    std::string error;
};
DataFileWork RunDataFileWork(const std::string& waitText, CDataAccess& db, CPercentProgressCtrl& bar,
                             const std::vector<QWidget*>& disable, DataFileWriter& file,
                             const std::function<std::string(const ProgressCallback&)>& work);
// The same in slices on the UI thread, for work whose every step is one item that the windows take in (the
// import of dropped folders puts each new unit and person into the tree).
std::string RunDataWorkInSlices(const std::string& waitText, CPercentProgressCtrl& bar,
                                const std::vector<QWidget*>& disable,
                                const std::function<std::string(const ProgressCallback&)>& work);

// The application's dialog font ("宋体" 14) and list font ("宋体" 12 bold) for controls made at run time.
QFont DialogFont(const CVELMApp& app);
QFont ListFont(const CVELMApp& app);

// The tree images of a unit (0) and a person (7) from the tree images of the program. Made at the first call,
// which is on the window thread; the icons are then shared by the items a worker makes.
struct NodeIcons {
    QIcon unit;
    QIcon person;
    const QIcon& Of(const OrgNode& node) const { return node.IsPerson() ? person : unit; }
};
const NodeIcons& TreeNodeIcons();

// The items of a tree of nodes, made outside any tree: the nodes without a parent at the top, each followed by
// its subtree in list order; nodes whose parent is missing are left out. The maker creates one item in no tree;
// each is joined to its parent's item and set as its node's item. It touches no widget, so an organisation's
// tree is made on the worker that reads its nodes; FillNodeTree hands it to the tree at once.
struct NodeItems {
    std::vector<std::unique_ptr<OrgNode>> nodes; // in tree order
    QList<QTreeWidgetItem*> tops;
};
using ItemMaker = std::function<QTreeWidgetItem*(OrgNode& node)>;
NodeItems MakeNodeItems(std::vector<std::unique_ptr<OrgNode>> nodes, const ItemMaker& make);
// Puts the items into the tree and answers their nodes.
std::vector<std::unique_ptr<OrgNode>> FillNodeTree(QTreeWidget& tree, NodeItems items);

// The texts of the item and its ancestors from the top down, joined by "/".
std::string ItemPath(const QTreeWidgetItem* item);
// Opens every ancestor of the item.
void ExpandAncestors(QTreeWidgetItem* item);

} // namespace admin
