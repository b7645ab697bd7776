#include "platform/ado/Backend.h"

#include "platform/ado/Constants.h"
#include "platform/ado/Error.h"

#include <algorithm>
#include <atomic>

namespace ado::detail {

void CellStore::SetWidth(std::size_t width) {
    m_width = width;
    m_blockCells = std::max<std::size_t>(width, 1) * kRowsPerBlock;
    m_count = 0;
    m_blocks.clear();
}

void CellStore::Push(Variant value) {
    if (m_blocks.empty() || m_blocks.back().size() == m_blockCells) {
        // The first block grows as small results need; once a result is large, whole blocks are taken.
        std::vector<Variant>& block = m_blocks.emplace_back();
        if (m_blocks.size() > 1) {
            block.reserve(m_blockCells);
        }
    }
    m_blocks.back().push_back(std::move(value));
    ++m_count;
}

Backend::Backend() {
    static std::atomic<std::uint64_t> next{1};
    m_serial = next++;
}

long Backend::UpdateRow(const std::string&, const std::vector<ColumnValue>&, std::int64_t) {
    RaiseCode(kErrFeatureNotAvailable);
}

} // namespace ado::detail
