# Writes the template data files of INPUT_DIR (*.tpl, in name order) into OUTPUT as a C++ source that
# defines forms::EmbeddedTemplateFiles. Run as: cmake -DINPUT_DIR=... -DOUTPUT=... -P EmbedTemplateData.cmake
file(GLOB files RELATIVE "${INPUT_DIR}" "${INPUT_DIR}/*.tpl")
list(SORT files)
set(body "")
set(table "")
set(index 0)
foreach(name IN LISTS files)
    file(READ "${INPUT_DIR}/${name}" hex HEX)
    string(LENGTH "${hex}" hex_length)
    math(EXPR size "${hex_length} / 2")
    string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," bytes "${hex}")
    string(APPEND body "constexpr char kFile${index}[] = {${bytes} 0};\n")
    string(APPEND table "    {\"${name}\", std::string_view(kFile${index}, ${size})},\n")
    math(EXPR index "${index} + 1")
endforeach()
file(WRITE "${OUTPUT}.new" "// Generated from resources/templates by EmbedTemplateData.cmake; do not edit.
#include \"forms/templates/EmbeddedTemplateData.h\"

#include <iterator>

namespace forms {
namespace {
${body}
constexpr EmbeddedTemplateFile kFiles[] = {
${table}};
} // namespace

const EmbeddedTemplateFile* EmbeddedTemplateFiles(std::size_t& count) {
    count = std::size(kFiles);
    return kFiles;
}

} // namespace forms
")
file(COPY_FILE "${OUTPUT}.new" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.new")
