#pragma once

#include "forms/templates/TemplateDefinition.h"

#include <string>
#include <string_view>
#include <vector>

// The built-in templates as data: read from the embedded data files once, checked, and looked up by
// operation or by the title a name holds.
namespace forms {

class CTemplateLibrary {
public:
    // The library of the embedded data; when the data fails to read or check, it holds no template and
    // its error says why.
    static const CTemplateLibrary& BuiltIn();

    // Reads and checks data files given as (name, text) pairs.
    bool Load(const std::vector<std::pair<std::string, std::string>>& files);

    const TemplateDefinition* FindByOperation(std::string_view operation) const;
    // The template of the first key title (in key order) that the name contains; null when none.
    const TemplateDefinition* FindByTitle(std::string_view name) const;
    // Every key in key order with its template.
    std::vector<std::pair<const TemplateKey*, const TemplateDefinition*>> Keys() const;

    std::vector<TemplateDefinition> m_templates;
    std::string m_strError;
};

} // namespace forms
