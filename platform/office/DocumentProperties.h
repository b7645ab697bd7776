#pragma once

#include <string>
#include <vector>

// The five summary properties of a file (title, subject, keywords, comments, author). Compound
// documents keep them in their summary property set, Office Open XML packages in docProps/core.xml, and
// every other file in its extended attributes user.Title, user.Subject, user.Keywords, user.Comments and
// user.Author.
namespace office {

// Empties the list; for an existing file fills it with the five texts in the order above (empty where
// unset). A file whose properties cannot be read gives five empty texts.
void GetDocumentProperties(const std::string& path, std::vector<std::string>& values);

// Writes one property by its name ("标题", "主题", "关键字", "备注", "作者"); false for another name or
// a missing file (the file is not touched then) and when the write fails (error says why).
[[nodiscard]] bool SetDocumentProperties(const std::string& path, const std::string& name, const std::string& value,
                                         std::string* error = nullptr);

// The index (0..4) of a property name, -1 for another name.
int DocumentPropertyIndex(const std::string& name);

// The properties of an Office Open XML package held in memory (a .docx or .xlsx); false when the bytes
// are no package with readable properties. For the parsers' checks.
[[nodiscard]] bool ReadPackageProperties(const std::string& path, std::vector<std::string>& values, std::string& error);
[[nodiscard]] bool WritePackageProperty(const std::string& path, int index, const std::string& value,
                                        std::string& error);
bool IsPackage(const std::string& path);

} // namespace office
