#include "app/org/TreeFreeing.h"

#include <QTreeWidgetItem>

#include <thread>

namespace {

void FreeNow(std::vector<std::unique_ptr<OrgNode>>& nodes, std::vector<QTreeWidgetItem*>& items) {
    for (QTreeWidgetItem* item : items) {
        delete item;
    }
    items.clear();
    nodes.clear();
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

void TreeFreeing::Wait() const {
    std::unique_lock lock(m_state->mutex);
    m_state->done.wait(lock, [this] { return m_state->running == 0; });
}
