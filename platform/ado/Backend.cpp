/*
 * Numbers each backend as it is made, from one process-wide atomic counter, and supplies a row
 * update that refuses.
 */
#include "platform/ado/Backend.h"

#include "platform/ado/Constants.h"
#include "platform/ado/Error.h"

#include <atomic>

namespace ado::detail {

Backend::Backend() {
    static std::atomic<std::uint64_t> next{1};
    m_serial = next++;
}

long Backend::UpdateRow(const std::string&, const std::vector<ColumnValue>&, std::int64_t) {
    RaiseCode(kErrFeatureNotAvailable);
}

} // namespace ado::detail
