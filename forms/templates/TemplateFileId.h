#pragma once

#include <string>

// The template id that a template file carries in its document property "备注" (Comments), through the
// document properties of platform/office. Our template files are plain form documents, not compound
// documents, so the id lives in the file's extended attribute user.Comments, which copies and archives
// that keep attributes carry along.
namespace forms {

inline constexpr const char* kTemplateIdAttribute = "user.Comments";

// Writes the id into the file's attribute; false with the reason (a missing file, or a file system
// that keeps no user attributes) on failure.
bool WriteTemplateFileId(const std::string& path, const std::string& id, std::string& error);

// The id the file carries; empty when it carries none or cannot be read.
std::string ReadTemplateFileId(const std::string& path);

} // namespace forms
