#pragma once

#include "forms/templates/TemplateDefinition.h"

#include <string>
#include <string_view>
#include <vector>

// Reads the template data files (notation: resources/templates/README.md) and checks what they give
// against the rules every built-in layer keeps.
namespace forms {

class TemplateDataParser {
public:
    // Appends the templates of one data file; false with "<source>:<line>: <reason>" on the first fault.
    static bool Parse(std::string_view text, std::string_view source, std::vector<TemplateDefinition>& templates,
                      std::string& error);

    // The rules of the built-in data: at least one key, page and layer; a weight or a fixed height; widths
    // one per column adding up to 100 (or none); cells of a known kind inside their grid, covering every
    // grid position exactly once; captions on caption cells only, choice groups on choice cells only.
    static bool Check(const TemplateDefinition& definition, std::string& error);
};

} // namespace forms
