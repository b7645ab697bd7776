/*
 * Counts bytes against a limit; a refused Take changes nothing, and Give stops at zero.
 */
#include "platform/office/WorkbookBudget.h"

#include <algorithm>

namespace office {

bool WorkbookBudget::Take(std::uint64_t bytes) {
    // m_used stays within m_limit, so this subtraction cannot wrap, as a sum could.
    if (bytes > m_limit - m_used) {
        return false;
    }
    m_used += bytes;
    return true;
}

void WorkbookBudget::Give(std::uint64_t bytes) {
    m_used -= std::min(bytes, m_used);
}

std::string WorkbookBudget::Cause() const {
    return "工作簿的内容超过" + std::to_string(m_limit / (1024 * 1024)) + " MB";
}

} // namespace office
