#pragma once

#include "platform/office/WorkbookBudget.h"
#include "platform/office/XmlPartStream.h"

#include <string>
#include <string_view>
#include <vector>

namespace office {

// Reads the workbook part: its date system and its list of sheets, under the budget.
class WorkbookStream : public XmlPartStream {
public:
    explicit WorkbookStream(WorkbookBudget& budget) : m_budget(budget) {}

    bool date1904 = false;
    struct Listed {
        std::string name;
        bool visible = true;
        std::string relationship;
    };
    std::vector<Listed> sheets;

    void OnStart(std::string_view name, const XML_Char** attributes) override;
    void OnEnd(std::string_view) override {}

private:
    WorkbookBudget& m_budget;
};

} // namespace office
