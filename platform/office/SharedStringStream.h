#pragma once

#include "platform/office/StringItem.h"
#include "platform/office/WorkbookBudget.h"
#include "platform/office/XmlPartStream.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace office {

// The workbook's shared strings, held as one text.
struct SharedStrings {
    std::string blob;                // every item's text, one after the other
    std::vector<std::uint32_t> ends; // where each item ends in the blob
    std::uint64_t charged = 0;

    std::size_t Count() const { return ends.size(); }
    std::string_view At(std::size_t i) const {
        const std::uint32_t begin = i == 0 ? 0 : ends[i - 1];
        return std::string_view(blob).substr(begin, ends[i] - begin);
    }
};

// Reads the shared strings part into the strings, each growth of them taken from the budget.
class SharedStringStream : public XmlPartStream {
public:
    SharedStringStream(SharedStrings& strings, WorkbookBudget& budget) : m_strings(strings), m_budget(budget) {}

    void OnStart(std::string_view name, const XML_Char**) override;
    void OnEnd(std::string_view name) override;
    void OnText(std::string_view text) override;

private:
    SharedStrings& m_strings;
    WorkbookBudget& m_budget;
    StringItem m_item;
    bool m_inItem = false;
};

} // namespace office
