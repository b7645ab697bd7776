#pragma once

#include "platform/office/WorkbookBudget.h"
#include "platform/office/XmlPartStream.h"

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

namespace office {

// Reads the relationships of a part (the workbook's): where its sheets, shared strings and styles are,
// under the budget.
class RelationshipStream : public XmlPartStream {
public:
    RelationshipStream(WorkbookBudget& budget, std::string base) : m_budget(budget), m_base(std::move(base)) {}

    std::map<std::string, std::string> targets; // relationship id -> part
    std::string sharedStrings;
    std::string styles;
    std::uint64_t charged = 0;

    void OnStart(std::string_view name, const XML_Char** attributes) override;
    void OnEnd(std::string_view) override {}

private:
    WorkbookBudget& m_budget;
    std::string m_base;
};

} // namespace office
