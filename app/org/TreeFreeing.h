#pragma once

#include "org/tree/OrgNode.h"

#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <vector>

class QTreeWidget;
class QTreeWidgetItem;

// Records and items out of the tree panel, freed away from the window thread: those of a unit of tens of
// thousands take the heap a good part of a second to take back. The items must belong to no tree control.
// Work that makes a tree's records or items waits for a free under way first (Wait): made beside it, in the
// same heap, they fought it for the heap's locks, and a build of 40,000 items took up to half as long again.
class TreeFreeing {
public:
    // From this many records on, freeing them takes the window thread noticeably long: a thread of their own
    // frees them; fewer are freed at once.
    static constexpr std::size_t kFreedAside = 1000;

    void Free(std::vector<std::unique_ptr<OrgNode>> nodes, std::vector<QTreeWidgetItem*> items);
    // The records and a whole tree control, with its items still in it, out of sight and out of its window.
    // Taking tens of thousands of items out of a control visits each of them, and after a restore on a busy
    // machine the window thread took 400 ms over it: here the control is held still on the window thread
    // (hidden, its model and selection telling no one, its events dropped) while a thread of its own takes the
    // items out and frees them; the empty control is deleted on the window thread afterwards.
    void FreeWithControl(std::vector<std::unique_ptr<OrgNode>> nodes, std::unique_ptr<QTreeWidget> control);
    // Returns once every free under way is over.
    void Wait() const;

private:
    struct State {
        mutable std::mutex mutex;
        mutable std::condition_variable done;
        int running = 0;
    };
    // Shared with the threads that free: the panel may go before them.
    std::shared_ptr<State> m_state = std::make_shared<State>();
};
