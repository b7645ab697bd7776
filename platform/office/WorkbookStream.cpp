#include "platform/office/WorkbookStream.h"

#include "platform/office/XlsxReader.h"

namespace office {
namespace {

// What a sheet's entry in the list holds.
constexpr std::uint64_t kEntryCost = sizeof(SheetEntry) + 64;

} // namespace

void WorkbookStream::OnStart(std::string_view name, const XML_Char** attributes) {
    if (name == "workbookPr") {
        const std::string_view flag = Attribute(attributes, "date1904");
        date1904 = flag == "1" || flag == "true";
    } else if (name == "calcPr") {
        // The writer left the results to the program that opens the file: what the file holds for them is
        // a placeholder (0, an empty text), not the result.
        const std::string_view flag = Attribute(attributes, "fullCalcOnLoad");
        fullCalculationOnLoad = flag == "1" || flag == "true";
    } else if (name == "workbookView" && !m_viewRead) {
        m_viewRead = true;
        long long tab = 0;
        if (ParseInt(Attribute(attributes, "activeTab"), tab) && tab > 0) {
            activeTab = static_cast<std::size_t>(tab);
        }
    } else if (name == "sheet") {
        const std::string_view sheetName = Attribute(attributes, "name");
        const std::string_view relationship = Attribute(attributes, "id");
        if (!m_budget.Take(kEntryCost + sheetName.size() + relationship.size())) {
            Refuse("sheet list over the budget", m_budget.Cause());
            return;
        }
        const std::string_view state = Attribute(attributes, "state");
        sheets.push_back(
            {std::string(sheetName), state != "hidden" && state != "veryHidden", std::string(relationship)});
    }
}

} // namespace office
