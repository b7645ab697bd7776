/*
 * Stores and reads back the template id of a file through the office document properties: one
 * function sets the property by its name, the other picks it out of the full value list by
 * position.
 */
#include "forms/templates/TemplateFileId.h"

#include "platform/office/DocumentProperties.h"

#include <vector>

namespace forms {

namespace {

constexpr const char* kCommentsProperty = "备注";
constexpr std::size_t kCommentsIndex = 3;

} // namespace

bool WriteTemplateFileId(const std::string& path, const std::string& id, std::string& error) {
    std::string why;
    if (!office::SetDocumentProperties(path, kCommentsProperty, id, &why)) {
        error = "模板文件ID写入失败：" + path + "：" + why;
        return false;
    }
    return true;
}

// A failed read and a file without the property look the same to the caller: a list of three or
// fewer values gives an empty string.
std::string ReadTemplateFileId(const std::string& path) {
    std::vector<std::string> values;
    office::GetDocumentProperties(path, values);
    return values.size() > kCommentsIndex ? values[kCommentsIndex] : std::string();
}

} // namespace forms
