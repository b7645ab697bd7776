#pragma once

#include <cstddef>
#include <string_view>

// The template data files of resources/templates, compiled into the library at build time.
namespace forms {

struct EmbeddedTemplateFile {
    std::string_view name;
    std::string_view text;
};

// The files in the order of their names.
const EmbeddedTemplateFile* EmbeddedTemplateFiles(std::size_t& count);

} // namespace forms
