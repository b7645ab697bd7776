#pragma once

#include <cstdint>
#include <string>

namespace office {

// What a workbook being read makes the reader hold, against one limit: its list of sheets, its shared
// strings, its styles and the cells of the sheets read. Each part's reader takes what it builds before it
// builds it, and gives back what it lets go.
class WorkbookBudget {
public:
    explicit WorkbookBudget(std::uint64_t limit) : m_limit(limit) {}

    [[nodiscard]] bool Take(std::uint64_t bytes);
    void Give(std::uint64_t bytes);
    std::uint64_t Limit() const { return m_limit; }
    // Why a workbook over the limit is refused, for the user.
    std::string Cause() const;

private:
    std::uint64_t m_limit;
    std::uint64_t m_used = 0;
};

} // namespace office
