#pragma once

#include <string>

class CDataAccess;

// Reading a template file back into AT01 (the main frame's template import): the template's name is the
// file title without ".tmp", its id the one the file carries, else the built-in id of its name.
namespace forms {

// The file title with every ".tmp" removed.
std::string TemplateNameOfFile(const std::string& path);

// The id the file carries (user.Comments), else the built-in template id of the file's name; empty
// when neither gives one.
std::string TemplateIdOfFile(const std::string& path);

// Stores one template file as the form template of its id and name with the order number; false with the cause
// ("文件格式错误，读取文件ID失败", or the store's own).
[[nodiscard]] bool ImportTemplateFile(CDataAccess& db, const std::string& path, int xh, std::string& message);

} // namespace forms
