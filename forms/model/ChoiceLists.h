#pragma once

#include <string>
#include <string_view>
#include <vector>

// The fixed choice lists of choice cells, by group name. An empty first entry lets the clerk clear a value.
namespace forms {

// The list of the group; empty for a group without a list.
std::vector<std::string> ChoiceListOf(std::string_view group);

} // namespace forms
