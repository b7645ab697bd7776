#include "app/org/TreeFreeing.h"

#include <QEvent>
#include <QItemSelectionModel>
#include <QTreeWidget>
#include <QTreeWidgetItem>

#include <thread>

namespace {

// Drops every event of a control whose items a worker takes out (a layout or a paint due would read them under
// it), all but the call that deletes it once they are gone.
class HeldStill : public QObject {
public:
    explicit HeldStill(QObject* parent) : QObject(parent) {}

protected:
    bool eventFilter(QObject*, QEvent* event) override { return event->type() != QEvent::MetaCall; }
};

// Held before it is hidden and taken out of its window: either would lay out all its open rows again.
void HoldStill(QTreeWidget& control) {
    control.model()->blockSignals(true);
    if (QItemSelectionModel* selection = control.selectionModel()) {
        selection->blockSignals(true);
    }
    auto* held = new HeldStill(&control);
    control.installEventFilter(held);
    for (QObject* child : control.findChildren<QObject*>()) {
        if (child != held) {
            child->installEventFilter(held);
        }
    }
    control.hide();
    control.setParent(nullptr);
}

// The lists' own blocks go too: freeing the last, large one has the heap gather all the small blocks just freed,
// and done after the free was reported finished, that held the heap against the next tree's items.
void FreeNow(std::vector<std::unique_ptr<OrgNode>>& nodes, std::vector<QTreeWidgetItem*>& items) {
    for (QTreeWidgetItem* item : items) {
        delete item;
    }
    std::vector<QTreeWidgetItem*>().swap(items);
    std::vector<std::unique_ptr<OrgNode>>().swap(nodes);
}

} // namespace

void TreeFreeing::Free(std::vector<std::unique_ptr<OrgNode>> nodes, std::vector<QTreeWidgetItem*> items) {
    if (nodes.size() < kFreedAside) {
        FreeNow(nodes, items);
        return;
    }
    {
        const std::lock_guard lock(m_state->mutex);
        ++m_state->running;
    }
    std::thread([state = m_state, nodes = std::move(nodes), items = std::move(items)]() mutable {
        FreeNow(nodes, items);
        const std::lock_guard lock(state->mutex);
        --state->running;
        state->done.notify_all();
    }).detach();
}

void TreeFreeing::FreeWithControl(std::vector<std::unique_ptr<OrgNode>> nodes, std::unique_ptr<QTreeWidget> control) {
    if (control == nullptr) {
        Free(std::move(nodes), {});
        return;
    }
    HoldStill(*control);
    {
        const std::lock_guard lock(m_state->mutex);
        ++m_state->running;
    }
    QTreeWidget* held = control.release();
    std::thread([state = m_state, nodes = std::move(nodes), held]() mutable {
        {
            QList<QTreeWidgetItem*> tops = held->invisibleRootItem()->takeChildren();
            std::vector<QTreeWidgetItem*> items(tops.begin(), tops.end());
            tops = {};
            FreeNow(nodes, items);
        }
        // Empty now, the control is deleted on the thread it lives on (with no event loop left, at the process's end).
        QMetaObject::invokeMethod(
            held, [held] { delete held; }, Qt::QueuedConnection);
        const std::lock_guard lock(state->mutex);
        --state->running;
        state->done.notify_all();
    }).detach();
}

void TreeFreeing::Wait() const {
    std::unique_lock lock(m_state->mutex);
    m_state->done.wait(lock, [this] { return m_state->running == 0; });
}
