#pragma once

#include "platform/office/Sheet.h"
#include "platform/office/XmlPartStream.h"

#include <optional>
#include <string_view>

namespace office {

// A table part of a sheet (a "表" object over a block of cells): its block and the totals rows at its foot,
// read from its root element only.
class TableStream : public XmlPartStream {
public:
    // The table's totals rows, none when it has none.
    std::optional<CellRange> totals;

    void OnStart(std::string_view name, const XML_Char** attributes) override;
    void OnEnd(std::string_view) override {}
};

} // namespace office
