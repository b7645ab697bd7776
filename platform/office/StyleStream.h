#pragma once

#include "platform/office/NumberFormat.h"
#include "platform/office/WorkbookBudget.h"
#include "platform/office/XmlPartStream.h"

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace office {

// How a cell format shows a number.
struct CellStyle {
    FormatKind kind = FormatKind::General;
    bool seconds = false; // a time with its seconds
    bool elapsed = false; // "[h]" hours past 24
    std::string code;     // for FormatKind::Number
};

// Reads the number formats and the cell formats of the styles part, under the budget.
class StyleStream : public XmlPartStream {
public:
    explicit StyleStream(WorkbookBudget& budget) : m_budget(budget) {}

    std::map<long long, std::string> codes; // numFmtId -> formatCode
    std::vector<long long> cellFormats;     // numFmtId of each cell format
    std::uint64_t charged = 0;

    void OnStart(std::string_view name, const XML_Char** attributes) override;
    void OnEnd(std::string_view name) override;

    // How each cell format, in their order, shows a number.
    std::vector<CellStyle> CellStyles() const;

private:
    bool Charge(std::uint64_t bytes);

    WorkbookBudget& m_budget;
    std::string_view m_in; // "numFmts", "cellXfs" or nothing
    int m_depth = 0;       // below the element m_in names
};

} // namespace office
