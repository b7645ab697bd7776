/*
 * Counts, finds and names the items of a Qt tree, and keeps a clip-siblings mark on widgets.
 * Counting and lookup let Node replace a null item by the invisible root, so top-level items are
 * handled like the children of an ordinary item; with no tree either, they answer 0 or null. The
 * mark is a dynamic property on the widgets themselves, so no state is held here.
 */
#include "app/controls/TreeHelpers.h"

#include <QTreeWidget>
#include <QVariant>
#include <vector>

namespace {

constexpr const char* kClipSiblingsProperty = "velmClipSiblings";

// Qt gives a top-level item a null parent(), so the invisible root stands in for it.
const QTreeWidgetItem* Parent(const QTreeWidget* tree, const QTreeWidgetItem* item) {
    if (item == nullptr) {
        return nullptr;
    }
    if (item->parent() != nullptr) {
        return item->parent();
    }
    return tree != nullptr ? tree->invisibleRootItem() : nullptr;
}

const QTreeWidgetItem* Node(const QTreeWidget* tree, const QTreeWidgetItem* item) {
    return item != nullptr ? item : (tree != nullptr ? tree->invisibleRootItem() : nullptr);
}

} // namespace

int CountTreeChildren(const QTreeWidget* tree, const QTreeWidgetItem* item) {
    const QTreeWidgetItem* node = Node(tree, item);
    return node == nullptr ? 0 : node->childCount();
}

int GetTreeSiblingIndex(const QTreeWidget* tree, const QTreeWidgetItem* item) {
    // A null item is looked for among the top-level items, is not met, and so gets their number.
    const QTreeWidgetItem* parent = item == nullptr ? Node(tree, nullptr) : Parent(tree, item);
    if (parent == nullptr) {
        return 0;
    }
    // Counting before comparing makes the place 1-based: a match at i = 2 gives 3.
    int count = 0;
    for (int i = 0; i < parent->childCount(); ++i) {
        ++count;
        if (parent->child(i) == item) {
            break;
        }
    }
    return count;
}

QTreeWidgetItem* GetTreeChildAt(const QTreeWidget* tree, const QTreeWidgetItem* item, int n) {
    const QTreeWidgetItem* node = Node(tree, item);
    if (node == nullptr || n < 1 || n > node->childCount()) {
        return nullptr;
    }
    return node->child(n - 1);
}

std::string GetTreeItemPath(const QTreeWidget* tree, const QTreeWidgetItem* item, std::string_view separator) {
    std::vector<std::string> texts;
    const QTreeWidgetItem* root = tree != nullptr ? tree->invisibleRootItem() : nullptr;
    for (const QTreeWidgetItem* at = item; at != nullptr && at != root; at = at->parent()) {
        texts.push_back(at->text(0).toStdString());
    }
    std::string path;
    for (auto it = texts.rbegin(); it != texts.rend(); ++it) {
        // Empty texts at the top add no separator: an empty text, then a and b, give a/b.
        if (!path.empty()) {
            path += separator;
        }
        path += *it;
    }
    return path;
}

void SetSiblingsClipStyle(QWidget* window, bool clip) {
    if (window == nullptr || window->parentWidget() == nullptr) {
        return;
    }
    // While the parent deletes its children, the ones already gone stand in its list as null.
    for (QObject* child : window->parentWidget()->children()) {
        if (child != nullptr && child != window && child->isWidgetType()) {
            child->setProperty(kClipSiblingsProperty, clip);
        }
    }
}

bool HasClipSiblingsStyle(const QWidget* window) {
    // A widget that was not marked has no such property, and the invalid QVariant converts to
    // false.
    return window != nullptr && window->property(kClipSiblingsProperty).toBool();
}
