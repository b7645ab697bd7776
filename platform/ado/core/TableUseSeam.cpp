#include "platform/ado/core/TableUseSeam.h"

#include <atomic>

namespace ado {
namespace {

// Set and cleared by the test's thread while the connections of other threads read it.
std::atomic<TableUseSeam*> g_seam{nullptr};

} // namespace

TableUseSeam::TableUseSeam(Hook hook) : m_hook(std::move(hook)) {
    g_seam.store(this);
}

TableUseSeam::~TableUseSeam() {
    g_seam.store(nullptr);
}

const TableUseSeam::Hook* TableUseSeam::Current() {
    TableUseSeam* seam = g_seam.load();
    return seam != nullptr && seam->m_hook ? &seam->m_hook : nullptr;
}

} // namespace ado
