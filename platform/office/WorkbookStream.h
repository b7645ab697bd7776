#pragma once

#include "platform/office/WorkbookBudget.h"
#include "platform/office/XmlPartStream.h"

#include <string>
#include <string_view>
#include <vector>

namespace office {

// Reads the workbook part: its date system, its list of sheets, the sheet shown when it opens and whether it
// asks for every formula to be calculated again on load, under the budget.
class WorkbookStream : public XmlPartStream {
public:
    explicit WorkbookStream(WorkbookBudget& budget) : m_budget(budget) {}

    bool date1904 = false;
    bool fullCalculationOnLoad = false;
    std::size_t activeTab = 0; // of the sheets as listed, hidden ones counted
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
    bool m_viewRead = false; // the first view is the one the programs open
};

} // namespace office
